#pragma once
// Checks of the link settings the operator types in the settings dialog, done before any of
// them is stored: a port name the serial device cannot open, a host that is no address, or
// a number outside what the link accepts is refused with a message.

#include <QString>

namespace velmor {

// What the settings dialog collects about the link, as typed.
struct TLinkSettingsInput
{
    bool Tcp = false;      // "TCP/IP" rather than "Port szeregowy"
    QString PortName;      // serial port, "Brak", the hub entry, or empty (nothing chosen)
    QString Host;
    QString TcpPortText;   // non-numeric text falls back to kDefaultTcpPort
    QString TimeoutText;   // non-numeric text falls back to kDefaultTimeout
};

inline constexpr int kDefaultTcpPort = 5001;
inline constexpr int kDefaultTimeout = 11000;

// The whole number of text, or fallback when the text is not one.
int NumberOrDefault(const QString &text, int fallback);

// True for a name the serial device can open: a system name (ttyUSB0), COMn or LPTn (n from
// 1), an absolute device path that exists (a stable /dev/serial/by-id name, a
// pseudo-terminal), "Brak", an empty name, and the hub entry or a hub channel
// ("VXTCOMMHUB FARSO") while a hub is present.
bool IsUsablePortName(const QString &name);
// True for an IPv4 or IPv6 address or a host name made of letters, digits, '-' and '.'.
bool IsUsableHost(const QString &host);

// The message refusing the settings, or an empty text when they can be stored. The address
// and the TCP port are checked only for TCP/IP; numbers only when they are numbers.
QString CheckLinkSettings(const TLinkSettingsInput &input);

} // namespace velmor
