/*
 * Handles the printer link of the checking commands, from parsing to an open port. During parsing,
 * TakeCheckLinkOption is called for each argument, and CheckLinkComplete is called once parsing
 * ends. TCheckLink then loads the configuration, lays the chosen link over it with ApplyLinkArgs
 * and builds the driver chain on that configuration. PrintVerdict reports one check result: on
 * standard output, and also on standard error when the result is not confirmed.
 */
#include "checklink.h"

#include "cliprompt.h"

#include <QJsonDocument>

namespace velmor::cli {

// Returns true for any of the three options, even when its value is missing or wrong, so the
// caller does not treat it as a positional argument and reads the error instead. On a value, i is
// moved onto it.
bool TakeCheckLinkOption(const QStringList &args, int &i, TCheckLinkArgs &link, QString &error)
{
    const QString &a = args[i];
    if (a != QLatin1String("--tcp") && a != QLatin1String("--serial") && a != QLatin1String("--baud"))
        return false;
    if (i + 1 >= args.size()) {
        error = QStringLiteral("Brak wartości opcji %1").arg(a);
        return true;
    }
    const QString v = args[++i];
    if (a == QLatin1String("--serial")) {
        link.serial = v;
    } else if (a == QLatin1String("--baud")) {
        bool ok = false;
        const int baud = v.toInt(&ok);
        // The parsed value is stored even when wrong; the error text alone makes the parse fail.
        if (!ok || baud <= 0)
            error = QStringLiteral("Błędna prędkość: %1").arg(v);
        link.baud = baud;
    } else {
        const int colon = v.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? v.mid(colon + 1).toInt(&ok) : 0;
        if (!ok || port <= 0 || port > 65535)
            error = QStringLiteral("Adres ma postać HOST:PORT: %1").arg(v);
        link.tcpHost = v.left(colon);
        link.tcpPort = port;
    }
    return true;
}

QString CheckLinkComplete(const TCheckLinkArgs &link)
{
    // The optionals are tested for presence, so an option given with an empty value still counts
    // as given.
    if (link.serial && link.tcpHost)
        return QStringLiteral("Podaj port szeregowy albo adres TCP, nie oba");
    if (!link.serial && !link.tcpHost)
        return QStringLiteral("Brak opcji --tcp albo --serial");
    if (link.baud && !link.serial)
        return QStringLiteral("Opcja --baud wymaga --serial");
    return QString();
}

void ApplyLinkArgs(TConfig &config, const TCheckLinkArgs &link)
{
    // Serial is tested first, so it wins if both are set. Type 0 goes with the port name and
    // speed, and type 1 goes with the TCP host and port.
    if (link.serial) {
        config.PortTypeID = 0;
        config.PortName = *link.serial;
        if (link.baud)
            config.PortSpeed = *link.baud;
    } else if (link.tcpHost) {
        config.PortTypeID = 1;
        config.TCPHost = *link.tcpHost;
        config.TCPPort = link.tcpPort;
    }
}

// A failed configuration load only clears m_ok and construction goes on, so callers must check
// ok() before using the printer. The link is applied after the load so the command line overrides
// the file. The objects are built in dependency order: printer, then its connection wrapper, then
// the connection over both.
TCheckLink::TCheckLink(const GlobalOptions &options, const TCheckLinkArgs &link) : m_prompt(PolicyFor(options))
{
    if (!LoadConfiguration(options, m_config))
        m_ok = false;
    if (!options.logDir.isEmpty())
        m_log.Start(options.logDir);
    ApplyLinkArgs(m_config, link);
    m_printer = std::make_unique<TFPrinter>(m_log, m_prompt, TPrinterLinkFactory{}, TFPrinterConfig::from(m_config));
    m_printerLink = std::make_unique<TPrinterConnection>(*m_printer);
    m_connection = std::make_unique<TConnection>(m_config, *m_printerLink, m_cashRegister);
    m_connection->ApplyConfig();
    // The command-line speed is set after ApplyConfig, so it is the last speed applied here.
    if (link.baud)
        m_printerLink->SetBaudRate(*link.baud);
    // The handler captures this, so the printer can reopen ports through this object's connection
    // only while the TCheckLink exists.
    m_printer->SetOpenPortHandler([this](const QString &name, bool forPrinter) {
        return m_connection->OpenPort(name.toLatin1(), forPrinter);
    });
    m_connection->OpenPort(m_config.PortName.toLatin1(), true);
}

TCheckLink::~TCheckLink()
{
    // Runs before the members are destroyed, while the connection and the printer are still alive.
    m_connection->CheckConnection();
}

QString VerdictKey(TCheckVerdict verdict)
{
    switch (verdict) {
    case TCheckVerdict::cvConfirmed: return QStringLiteral("confirmed");
    case TCheckVerdict::cvRefused: return QStringLiteral("refused");
    // Every verdict other than the two named ones maps to "not-verified".
    default: return QStringLiteral("not-verified");
    }
}

// The row is taken by value so the verdict and message keys can be added without touching the
// caller's object. In JSON mode each verdict is one compact line.
void PrintVerdict(const GlobalOptions &options, const QString &name, QJsonObject row, const TCheckResult &result)
{
    QTextStream out(stdout);
    if (options.json) {
        row.insert(QStringLiteral("verdict"), VerdictKey(result.verdict));
        if (!result.message.isEmpty())
            row.insert(QStringLiteral("message"), result.message);
        out << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)) << "\n";
    } else {
        out << name << QStringLiteral(": ") << VerdictText(result.verdict) << "\n";
    }
    // Standard output is flushed before writing to standard error, so on a shared terminal the
    // verdict line comes before the reason.
    out.flush();
    // Prints the result's message if there is one, otherwise the verdict text.
    if (!result.confirmed())
        QTextStream(stderr) << name << QStringLiteral(": ")
                            << (result.message.isEmpty() ? VerdictText(result.verdict) : result.message) << "\n";
}

} // namespace velmor::cli
