#pragma once
// What the port lists of the settings dialog and the import wizard offer, and which device a
// stored port name opens. Ports are named as the system names them ("ttyS0", "ttyUSB0",
// "ttyACM0") or by their stable path under /dev/serial/by-id, never by their position in a
// list: plugging in an adapter must not make a stored name open another device.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmor {

// Where devices and their descriptions are looked up: the device folder and the kernel's
// device tree. Tests give folders of their own.
struct TPortRoots
{
    QString Dev = QStringLiteral("/dev");
    QString Sys = QStringLiteral("/sys");
};

struct TSerialPortInfo
{
    QString Name;        // system name, "ttyUSB0"
    QString Description; // "FT232R USB UART", "Port szeregowy"
    QString StablePath;  // "/dev/serial/by-id/usb-FTDI_…-if00-port0", or empty
};

// The serial ports present, by kind and number (ttyACM…, ttyS…, ttyUSB…). Built-in UARTs
// without hardware behind them are left out.
QList<TSerialPortInfo> ListSerialPorts(const TPortRoots &roots = {});

// One entry per port, "ttyUSB0 - FT232R USB UART (ttyUSB0)", followed by an entry for its
// stable path when it has one, "/dev/serial/by-id/… - FT232R USB UART, ttyUSB0 (/dev/serial/by-id/…)";
// only names beginning with prefix (any case; empty: all).
void EnumPorts(const QString &prefix, QStringList &list, const TPortRoots &roots = {});
// The text before the first blank ("ttyS0 - Port szeregowy (ttyS0)" gives "ttyS0").
QString ExtractPortName(const QString &text);
// The number after "COM"/"LPT": a positive decimal with nothing else around it, else 0.
int PortNumber(QStringView digits);
// The port an entry or a stored name stands for: ExtractPortName, except that a hub channel
// ("VXTCOMMHUB AUX 1", chosen in the hub dialog) is named whole.
QString PortNameOf(const QString &text);
// The serial ports, followed by "VXTCommHub" when a hub is available.
QStringList PortListEntries(const TPortRoots &roots = {});

// A system name as the lists give it: "tty" and letters followed by a number ("ttyS0",
// "ttyUSB12", "ttyAMA0"), or "rfcomm" and a number.
bool IsSystemPortName(const QString &name);
// The device a port name opens: an absolute path as it is, a system name in the device
// folder, COMn the fixed port ttyS(n-1) (a name stored on Windows), LPTn the printer port
// lp(n-1); empty for any other name.
QString DevicePathFor(const QString &portName, const TPortRoots &roots = {});
// "Port /dev/ttyUSB3 nie istnieje"; a COMn name is shown with the device it stands for,
// "Port COM3 (/dev/ttyS2) nie istnieje".
QString MissingPortText(const QString &portName, const TPortRoots &roots = {});

} // namespace velmor
