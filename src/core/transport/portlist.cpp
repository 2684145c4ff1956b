#include "transport/portlist.h"

#include "transport/hub.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace velmor {

void EnumPorts(const QString &prefix, QStringList &list)
{
    // Same order as TQLXCommDevice::DevicePathFor, so an entry opens the device it names.
    auto ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(), [](const QSerialPortInfo &a, const QSerialPortInfo &b) {
        return a.systemLocation() < b.systemLocation();
    });
    for (int i = 0; i < ports.size(); ++i) {
        const QString name = QStringLiteral("COM%1").arg(i + 1);
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QSerialPortInfo &p = ports.at(i);
        const QString friendly = p.description().isEmpty() ? p.systemLocation()
                                                            : p.description() + QStringLiteral(", ") + p.systemLocation();
        list << name + QStringLiteral(" - ") + friendly + QStringLiteral(" (") + name + QLatin1Char(')');
    }
}

QString ExtractPortName(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

QStringList PortListEntries()
{
    QStringList list;
    EnumPorts(QStringLiteral("COM"), list);
    if (IsHubAvailable())
        list << kHubPortEntry;
    return list;
}

} // namespace velmor
