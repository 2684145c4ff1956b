#pragma once
// The printer link of the checking commands (verify, check-receipt): "--tcp HOST:PORT" or
// "--serial PORT [--baud N]", opened the way the main window opens the configured port.

#include "commands.h"

#include "common/logger.h"
#include "common/streamprompt.h"
#include "config/config.h"
#include "document/printerconnection.h"
#include "printer/fprinter.h"

#include <QJsonObject>
#include <memory>
#include <optional>

namespace velmor::cli {

struct TCheckLinkArgs
{
    std::optional<QString> serial;
    std::optional<int> baud;
    std::optional<QString> tcpHost;
    int tcpPort = 0;
};

// Takes the link option at args[i] (with its value at i + 1). Returns false when args[i] is
// no link option; an error text when its value is wrong.
bool TakeCheckLinkOption(const QStringList &args, int &i, TCheckLinkArgs &link, QString &error);
// After parsing: exactly one link given. An error text otherwise.
QString CheckLinkComplete(const TCheckLinkArgs &link);

// The chosen link into the configuration: PortTypeID with the port name and speed, or the
// TCP address. Nothing changes when no link was given.
void ApplyLinkArgs(TConfig &config, const TCheckLinkArgs &link);

// The driver on the chosen link, for one command run.
class TCheckLink
{
public:
    TCheckLink(const GlobalOptions &options, const TCheckLinkArgs &link);
    ~TCheckLink();
    TFPrinter &printer() { return *m_printer; }
    // False with a message on standard error when the configuration cannot be read.
    bool ok() const { return m_ok; }

private:
    TConfig m_config;
    TLogger m_log;
    TStreamPrompt m_prompt;
    std::unique_ptr<TFPrinter> m_printer;
    std::unique_ptr<TPrinterConnection> m_printerLink;
    TUnwiredCashRegisterConnection m_cashRegister;
    std::unique_ptr<TConnection> m_connection;
    bool m_ok = true;
};

// "confirmed", "refused" or "not-verified".
QString VerdictKey(TCheckVerdict verdict);
// One verdict on standard output: "NAME: verdict text", or with --json the row with the
// verdict key (and the reason) added. The reason of an unconfirmed one goes to stderr.
void PrintVerdict(const GlobalOptions &options, const QString &name, QJsonObject row, const TCheckResult &result);

} // namespace velmor::cli
