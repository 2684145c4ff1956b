/*
 * Finds serial ports through the sys and dev trees given by TPortRoots. Each tty class entry with
 * a system name and hardware behind it becomes a TSerialPortInfo with a product description and
 * its first by-id path. EnumPorts and PortListEntries turn these into port-list entries, adding
 * the hub entry when a hub is configured. PortNameOf and ExtractPortName take the name back out of
 * such an entry, and DevicePathFor maps a name to a device path.
 */
#include "transport/portlist.h"

#include "transport/hub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace velmor {

namespace {

const QRegularExpression &systemNamePattern()
{
    // Matches names such as "ttyUSB0", "ttyS10" or "rfcomm1": letters after "tty", or "rfcomm",
    // then one to four digits.
    static const QRegularExpression pattern(QStringLiteral("^(tty[A-Za-z]+|rfcomm)([0-9]{1,4})$"));
    return pattern;
}

QString readSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // At most 256 bytes are read, and surrounding blanks and the line end are trimmed.
    return QString::fromUtf8(f.read(256)).trimmed();
}

// A built-in UART the kernel reserved a name for but found no chip behind reports type 0.
bool hasHardware(const QString &ttyDir)
{
    if (!QFileInfo::exists(ttyDir + QStringLiteral("/device")))
        return false; // virtual consoles, pseudo-terminals
    const QString type = readSmallFile(ttyDir + QStringLiteral("/type"));
    return type.isEmpty() || type != QLatin1String("0");
}

// The product name of the USB device the port belongs to: the "product" file a few levels
// above the port's device (the port itself, its interface, the device).
QString describe(const QString &ttyDir)
{
    QDir dir(QFileInfo(ttyDir + QStringLiteral("/device")).canonicalFilePath());
    // Looks at four levels at most: the device and up to three parents above it.
    for (int level = 0; level < 4 && !dir.path().isEmpty(); ++level) {
        const QString product = readSmallFile(dir.filePath(QStringLiteral("product")));
        if (!product.isEmpty())
            return product;
        if (!dir.cdUp())
            break;
    }
    return QStringLiteral("Port szeregowy");
}

// System name -> its first path under serial/by-id.
QHash<QString, QString> stablePaths(const TPortRoots &roots)
{
    QHash<QString, QString> paths;
    const QString byId = roots.Dev + QStringLiteral("/serial/by-id");
    const QStringList links = QDir(byId).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &link : links) {
        const QString path = byId + QLatin1Char('/') + link;
        const QString target = QFileInfo(QFileInfo(path).symLinkTarget()).fileName();
        // Links come in name order and only the first is kept, so when two links point to one port
        // the one first by name wins.
        if (!target.isEmpty() && !paths.contains(target))
            paths.insert(target, path);
    }
    return paths;
}

} // namespace

int PortNumber(QStringView digits)
{
    // Only digits pass, so a sign, a blank or an empty view gives 0; so does a number too large
    // for int.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

bool IsSystemPortName(const QString &name)
{
    return systemNamePattern().match(name).hasMatch();
}

QList<TSerialPortInfo> ListSerialPorts(const TPortRoots &roots)
{
    const QString ttyClass = roots.Sys + QStringLiteral("/class/tty");
    const QStringList names =
        QDir(ttyClass).entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QHash<QString, QString> stable = stablePaths(roots);
    QList<TSerialPortInfo> ports;
    for (const QString &name : names) {
        const QString dir = ttyClass + QLatin1Char('/') + name;
        if (IsSystemPortName(name) && hasHardware(dir))
            ports.append({name, describe(dir), stable.value(name)});
    }
    // By kind, then by number: ttyS2 before ttyS10.
    std::sort(ports.begin(), ports.end(), [](const TSerialPortInfo &a, const TSerialPortInfo &b) {
        // Compares the name part as text, then the number part as an integer, so ttyS2 sorts
        // before ttyS10 and ttyACM before ttyS.
        const auto ma = systemNamePattern().match(a.Name);
        const auto mb = systemNamePattern().match(b.Name);
        if (ma.captured(1) != mb.captured(1))
            return ma.captured(1) < mb.captured(1);
        return ma.captured(2).toInt() < mb.captured(2).toInt();
    });
    return ports;
}

void EnumPorts(const QString &prefix, QStringList &list, const TPortRoots &roots)
{
    const auto entry = [](const QString &name, const QString &description) {
        // An entry looks like "ttyUSB0 - <product> (ttyUSB0)"; the name comes first so that
        // ExtractPortName can cut it back out at the first blank.
        return name + QStringLiteral(" - ") + description + QStringLiteral(" (") + name + QLatin1Char(')');
    };
    for (const TSerialPortInfo &p : ListSerialPorts(roots)) {
        if (p.Name.startsWith(prefix, Qt::CaseInsensitive))
            list << entry(p.Name, p.Description);
        // A port with a by-id path gets a second entry led by that path, and its description adds
        // the system name.
        if (!p.StablePath.isEmpty() && p.StablePath.startsWith(prefix, Qt::CaseInsensitive))
            list << entry(p.StablePath, p.Description + QStringLiteral(", ") + p.Name);
    }
}

QString ExtractPortName(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

QString PortNameOf(const QString &text)
{
    const QString t = text.trimmed();
    // Hub channel names hold a blank, so they are kept whole instead of being cut at it.
    if (t.startsWith(kHubPortEntry + QLatin1Char(' '), Qt::CaseInsensitive))
        return t;
    return ExtractPortName(t);
}

QStringList PortListEntries(const TPortRoots &roots)
{
    QStringList list;
    EnumPorts(QString(), list, roots);
    if (IsHubAvailable())
        list << kHubPortEntry;
    return list;
}

QString DevicePathFor(const QString &portName, const TPortRoots &roots)
{
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    if (IsSystemPortName(portName))
        return roots.Dev + QLatin1Char('/') + portName;
    // Takes the digits after the first three characters. A name without them, or with 0, gives no
    // path.
    const int n = PortNumber(QStringView(portName).mid(3));
    if (n <= 0)
        return QString();
    // COM1 maps to ttyS0 and LPT3 to lp2, because the device numbers count from 0.
    if (portName.startsWith(QLatin1String("COM")))
        return roots.Dev + QStringLiteral("/ttyS%1").arg(n - 1);
    if (portName.startsWith(QLatin1String("LPT")))
        return roots.Dev + QStringLiteral("/lp%1").arg(n - 1);
    return QString();
}

QString MissingPortText(const QString &portName, const TPortRoots &roots)
{
    const QString path = DevicePathFor(portName, roots);
    QString shown = path.isEmpty() ? portName : path;
    // A COM or LPT name shows both, so "COM1" gives "COM1 (<dev>/ttyS0)". A path or a system name
    // shows the path alone, and a name with no path shows as typed.
    if (!path.isEmpty() && !portName.startsWith(QLatin1Char('/')) && !IsSystemPortName(portName))
        shown = portName + QStringLiteral(" (") + path + QLatin1Char(')');
    return QStringLiteral("Port %1 nie istnieje").arg(shown);
}

} // namespace velmor
