/*
 * Validates the link settings typed in the dialog. CheckLinkSettings runs the port, host, TCP port
 * and timeout checks in that order and returns the first refusal message, or an empty text.
 */
#include "transport/linksettings.h"

#include "transport/hub.h"
#include "transport/portlist.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

namespace velmor {

int NumberOrDefault(const QString &text, int fallback)
{
    bool ok = false;
    // Leading and trailing blanks are ignored, and only base 10 is read, so "0x10" is no number.
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? n : fallback;
}

bool IsUsablePortName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QLatin1String("Brak"))
        return true;
    // Matches the hub entry itself, or in any case the entry followed by a blank and a channel
    // name; either is usable only while a hub is configured.
    if (n == kHubPortEntry || n.toUpper().startsWith(kHubPortEntry.toUpper() + QLatin1Char(' ')))
        return IsHubAvailable();
    if (n.startsWith(QLatin1Char('/')))
        return !n.contains(QLatin1Char(' ')) && QFileInfo::exists(n);
    if (IsSystemPortName(n))
        return true;
    static const QRegularExpression numbered(QStringLiteral("^(COM|LPT)([1-9][0-9]{0,2})$"));
    // Upper case only: "COM1" and "LPT999" pass, "com1" and "COM0" do not.
    return numbered.match(n).hasMatch();
}

bool IsUsableHost(const QString &host)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || h.size() > 253)
        return false;
    if (QHostAddress().setAddress(h))
        return true;
    // Dotted numbers that are no IPv4 address ("300.1.1.1") are not a host name either.
    static const QRegularExpression numbers(QStringLiteral("^[0-9.]+$"));
    if (numbers.match(h).hasMatch())
        return false;
    // Each dot-separated label has 1 to 63 characters and neither begins nor ends with '-'.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return name.match(h).hasMatch();
}

namespace {

bool isNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toInt(&ok, 10);
    return ok;
}

} // namespace

QString CheckLinkSettings(const TLinkSettingsInput &input)
{
    if (!IsUsablePortName(input.PortName))
        return QStringLiteral("Nieprawidłowy port: %1").arg(input.PortName.trimmed());
    if (input.Tcp && !IsUsableHost(input.Host))
        return QStringLiteral("Nieprawidłowy adres TCP/IP: %1").arg(input.Host.trimmed());
    // Non-numeric port text is not refused; only numbers outside 1..65535 are.
    if (input.Tcp && isNumber(input.TcpPortText)) {
        const int port = NumberOrDefault(input.TcpPortText, kDefaultTcpPort);
        if (port < 1 || port > 65535)
            return QStringLiteral("Nieprawidłowy numer portu TCP/IP: %1 (dozwolone od 1 do 65535)").arg(port);
    }
    // A numeric timeout of zero or below is refused.
    if (isNumber(input.TimeoutText) && NumberOrDefault(input.TimeoutText, kDefaultTimeout) <= 0)
        return QStringLiteral("Nieprawidłowy timeout: %1").arg(input.TimeoutText.trimmed());
    return QString();
}

} // namespace velmor
