#pragma once
// What the port lists of the settings dialog and the import wizard offer.

#include <QString>
#include <QStringList>

namespace velmor {

// The serial ports of the system as "COMn - description (COMn)", COMn being the name that
// TQLXCommDevice opens as the n-th serial device; only names beginning with prefix.
void EnumPorts(const QString &prefix, QStringList &list);
// The text before the first blank ("COM3 - USB Serial Port (COM3)" gives "COM3").
QString ExtractPortName(const QString &text);
// The serial ports, followed by "VXTCommHub" when a hub is available.
QStringList PortListEntries();

} // namespace velmor
