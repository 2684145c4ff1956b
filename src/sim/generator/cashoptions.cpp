/*
 * Stores the register's own options as the [cash] group of device.ini in the device folder.
 * writeDeviceIni clears the whole file before writing its [device] group, so this has to run after
 * the device is generated or its group is lost.
 */
#include "cashoptions.h"

#include <QSettings>

namespace velmor::sim {

void WriteCashOptions(const GeneratedDevice &device, const TCashOptions &o)
{
    QSettings s(device.dir + QStringLiteral("device.ini"), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("cash"));
    s.setValue(QStringLiteral("Model"), QString::fromLatin1(o.model));
    s.setValue(QStringLiteral("ApplVersion"), QString::fromLatin1(o.applVersion));
    s.setValue(QStringLiteral("NIPEx"), o.nipEx);
    s.setValue(QStringLiteral("ShortUniqueNo"), o.shortUniqueNo);
    // FiscalStart is the first fiscal-memory record's date as a raw day count, which is the
    // fiscalisation rate record that DeviceWriter::run writes first; it is 0.0 when there are no
    // records.
    const double start = device.records.isEmpty() ? 0.0 : device.records.first().Date.value();
    s.setValue(QStringLiteral("FiscalStart"), start);
    s.endGroup();
    s.sync();
}

} // namespace velmor::sim
