// velmor-cli watch: the window program's automatic download without a window. The same
// configuration keys and the same core run; one line per run on standard output. With
// --once it runs once and ends, for a system timer; otherwise it waits the period between
// runs until Ctrl-C (or until CloseAfterDownload / CloseIfNoData end it, as in the window).
#include "checklink.h"
#include "cliprompt.h"
#include "commands.h"
#include "terminal.h"
#include "usage.h"

#include "cashregister/r5device.h"
#include "common/errors.h"
#include "common/logger.h"
#include "common/streamprompt.h"
#include "config/config.h"
#include "document/autodownload.h"
#include "document/cashconnection.h"
#include "document/downloadflows.h"
#include "document/printerconnection.h"
#include "document/printoutsdata.h"
#include "printer/fprinter.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <optional>

namespace velmor::cli {

namespace {

// Each optional field overrides its configuration key only when the option was given.
struct WatchArgs
{
    TCheckLinkArgs link;
    std::optional<int> interval;
    std::optional<QTime> after;
    std::optional<bool> cashRegister;
    std::optional<QString> target;
    bool once = false;
};

int usageError(const QString &text)
{
    return UsageError(text, QStringLiteral("watch"));
}

// Takes one watch option (with its value) at args[i]; false with an error text otherwise.
bool takeOption(const QStringList &args, int &i, WatchArgs &r, QString &error)
{
    const QString &a = args[i];
    // Watch takes no bare arguments; everything must be an option.
    if (!a.startsWith(QLatin1String("--"))) {
        error = QStringLiteral("Nieznany argument: %1").arg(a);
        return false;
    }
    if (a == QLatin1String("--once")) {
        r.once = true;
        return true;
    }
    // TakeCheckLinkOption returns true for a link option it recognised, but it may still have set
    // an error, for example for a bad value, so the error decides.
    if (TakeCheckLinkOption(args, i, r.link, error))
        return error.isEmpty();
    // Every option left from here takes a value.
    if (i + 1 >= args.size()) {
        error = QStringLiteral("Brak wartości opcji %1").arg(a);
        return false;
    }
    const QString v = args[++i];
    if (a == QLatin1String("--interval")) {
        bool ok = false;
        const int seconds = v.toInt(&ok);
        // "0", "-5" and "abc" are all rejected; the period is a whole positive number of seconds.
        if (!ok || seconds <= 0) {
            error = QStringLiteral("Okres podaje się w sekundach: %1").arg(v);
            return false;
        }
        r.interval = seconds;
    } else if (a == QLatin1String("--after")) {
        // "H:mm" accepts "7:05" as well as "07:05".
        const QTime time = QTime::fromString(v, QStringLiteral("H:mm"));
        if (!time.isValid()) {
            error = QStringLiteral("Godzina ma postać GG:MM: %1").arg(v);
            return false;
        }
        r.after = time;
    } else if (a == QLatin1String("--device")) {
        if (v != QLatin1String("printer") && v != QLatin1String("cash")) {
            error = QStringLiteral("Nieznane urządzenie: %1").arg(v);
            return false;
        }
        // Only "cash" selects the cash register; "printer" sets false, so the configuration's
        // choice is overridden either way.
        r.cashRegister = v == QLatin1String("cash");
    } else if (a == QLatin1String("--target")) {
        // Made absolute against the current directory and cleaned, so a relative --target does not
        // depend on where later code resolves it.
        r.target = QDir::cleanPath(QFileInfo(v).absoluteFilePath());
    } else {
        error = QStringLiteral("Nieznana opcja: %1").arg(a);
        return false;
    }
    return true;
}

std::optional<WatchArgs> parseArgs(const QStringList &args, QString &error)
{
    WatchArgs r;
    for (int i = 0; i < args.size(); ++i)
        if (!takeOption(args, i, r, error))
            return std::nullopt;
    // Completeness is checked only when some link option was given; otherwise the link from the
    // configuration is used as it stands.
    if (r.link.serial || r.link.tcpHost || r.link.baud) {
        error = CheckLinkComplete(r.link);
        if (!error.isEmpty())
            return std::nullopt;
    }
    return r;
}

// The window program's configuration file: beside the programs, else in the configuration
// folder. Read only: the options of one watch never change it.
QString ProgramConfigFile()
{
    // The file beside the executable wins when it exists.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config.xml"));
    return QFileInfo::exists(beside) ? beside : TConfig().GetConfigPath() + QStringLiteral("config.xml");
}

TAutoDownloadSettings SettingsFor(const TConfig &config, const WatchArgs &a)
{
    // Starts from the configuration, and each option the user gave overlays its one setting.
    TAutoDownloadSettings s = TAutoDownloadSettings::From(config);
    if (a.interval)
        s.IntervalSeconds = *a.interval;
    if (a.after) {
        // Giving --after also switches the time gate on, even when the configuration has it off.
        s.AfterEnabled = true;
        s.AfterTime = *a.after;
    }
    if (a.cashRegister)
        s.CashRegister = *a.cashRegister;
    if (a.target)
        s.Directory = *a.target;
    return s;
}

enum class TRunResult { Skipped, NewData, NoData, Failed, Cancelled };

// result starts as NoData; run overwrites it on every path.
struct TRunReport
{
    QDateTime time;
    TRunResult result = TRunResult::NoData;
    TAutoRunEnd end;
    QString folder;
    QString message;
};

// The drivers and flows of the whole watch; each run gets a data set of its own.
class TWatcher
{
public:
    // Members are built in declaration order, which matches this list: each one receives
    // references to members declared above it, so reordering the fields would hand out objects
    // that are not yet constructed.
    TWatcher(TConfig &config, const GlobalOptions &options, const WatchArgs &a)
        : m_config(config), m_streamPrompt(PolicyFor(options)), m_prompt(m_streamPrompt),
          m_printer(m_log, m_prompt, {}, TFPrinterConfig::from(config)), m_printerLink(m_printer),
          m_cashDevice(m_log, m_prompt), m_cashRegister(m_cashDevice),
          m_connection(config, m_printerLink, m_cashRegister), m_flows(m_printer, m_cashDevice)
    {
        // The log is started only when --log was given.
        if (!options.logDir.isEmpty())
            m_log.Start(options.logDir);
        // The configuration is applied first so that a --baud given on the command line overrides
        // its baud rate.
        m_connection.ApplyConfig();
        if (a.link.baud)
            m_printerLink.SetBaudRate(*a.link.baud);
        // Ports the printer opens go through m_connection, with the name converted to Latin-1.
        m_printer.SetOpenPortHandler([this](const QString &name, bool forPrinter) {
            return m_connection.OpenPort(name.toLatin1(), forPrinter);
        });
    }

    CancelToken &cancelToken(bool cashRegister)
    {
        // Ctrl-C must cancel the device that the settings actually use.
        return cashRegister ? m_cashDevice.cancelToken() : m_printer.cancelToken();
    }

    TRunReport run(const TAutoDownloadSettings &settings)
    {
        TRunReport r;
        r.time = QDateTime::currentDateTime();
        // Before the --after time, a run does nothing and opens no port.
        if (!AutoDownloadTimeReached(settings, r.time.time())) {
            r.result = TRunResult::Skipped;
            return r;
        }
        // Cleared so that an error shown in an earlier run does not mark this one as failed.
        m_prompt.clearErrorShown();
        // A fresh data set per run; only the drivers and flows persist between runs.
        TPrintoutsData data(m_config, m_prompt, &m_log);
        m_flows.RegisterOn(data, settings.CashRegister);
        try {
            r.end = RunAutoDownload(settings, data, [this](bool forPrinter) {
                m_connection.OpenPort(m_config.PortName.toLatin1(), forPrinter);
            });
            // A run counts as new data exactly when the core asks for the balloon.
            r.result = r.end.ShowBalloon ? TRunResult::NewData : TRunResult::NoData;
        } catch (const Exception &e) {
            r.result = TRunResult::Failed;
            r.message = e.message();
            // Files that arrived whole before the failure stay in the archive.
            r.end.NewFiles = data.NewFileCount();
        }
        // Cancellation overrides every other outcome; otherwise an error shown through the prompt
        // turns a run that returned normally into a failure.
        if (m_flows.Cancelled() || TInterruptGuard::interrupted())
            r.result = TRunResult::Cancelled;
        else if (r.result != TRunResult::Failed && m_prompt.errorShown())
            r.result = TRunResult::Failed;
        // Taken on every path, including failure, so the printed line can name the folder.
        r.folder = data.SaveFilePath();
        // The connection is checked after every run, whatever its result.
        m_connection.CheckConnection();
        return r;
    }

private:
    TConfig &m_config;
    TLogger m_log;
    TStreamPrompt m_streamPrompt;
    TDownloadPrompt m_prompt;
    TFPrinter m_printer;
    TPrinterConnection m_printerLink;
    TR5Device m_cashDevice;
    TCashRegisterConnection m_cashRegister;
    TConnection m_connection;
    TDownloadFlows m_flows;
};

// Stable keys for the JSON "result" field, apart from the Polish text lines.
QString ResultKey(TRunResult result)
{
    switch (result) {
    case TRunResult::Skipped: return QStringLiteral("skipped");
    case TRunResult::NewData: return QStringLiteral("new");
    case TRunResult::NoData: return QStringLiteral("none");
    case TRunResult::Failed: return QStringLiteral("error");
    case TRunResult::Cancelled: return QStringLiteral("cancelled");
    }
    return QString();
}

QString ResultText(const TRunReport &r, const TAutoDownloadSettings &settings)
{
    switch (r.result) {
    case TRunResult::Skipped:
        // A skipped run names the hour from which downloading starts.
        return QStringLiteral("Pominięto (pobieranie od %1)")
            .arg(settings.AfterTime.toString(QStringLiteral("HH:mm")));
    case TRunResult::NewData: return QString::fromUtf8(kNewDataBalloon);
    case TRunResult::NoData: return QStringLiteral("Brak nowych danych");
    case TRunResult::Failed:
        return r.message.isEmpty() ? QStringLiteral("Błąd") : QStringLiteral("Błąd: ") + r.message;
    case TRunResult::Cancelled: return QStringLiteral("Przerwano");
    }
    return QString();
}

// "2024-05-01 20:00:03  Pobrano nowe dane  nowych plików: 3", or the same as one JSON object.
void PrintRun(const GlobalOptions &options, const TRunReport &r, const TAutoDownloadSettings &settings)
{
    QTextStream out(stdout);
    if (options.json) {
        QJsonObject o;
        // JSON time is ISO 8601; the text line uses "yyyy-MM-dd HH:mm:ss".
        o.insert(QStringLiteral("time"), r.time.toString(Qt::ISODate));
        o.insert(QStringLiteral("result"), ResultKey(r.result));
        o.insert(QStringLiteral("newFiles"), r.end.NewFiles);
        if (!r.folder.isEmpty())
            o.insert(QStringLiteral("folder"), QDir::toNativeSeparators(r.folder));
        if (!r.message.isEmpty())
            o.insert(QStringLiteral("message"), r.message);
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << "\n";
    } else {
        out << r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << QStringLiteral("  ") << ResultText(r, settings)
            << QStringLiteral("  nowych plików: ") << r.end.NewFiles << "\n";
    }
    // Flushed per run, so a pipe reader sees each line as soon as its run ends.
    out.flush();
}

// Sleeps one period; false when Ctrl-C came first.
bool WaitPeriod(int periodMs)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms, so Ctrl-C ends the wait within about 50 ms; a 60-second period takes
    // about 1200 polls.
    while (clock.elapsed() < periodMs) {
        if (TInterruptGuard::interrupted())
            return false;
        QThread::msleep(50);
    }
    // Catches an interrupt that came during the last sleep.
    return !TInterruptGuard::interrupted();
}

// Skipped, NewData and NoData all give 0.
int ExitCodeOf(TRunResult result)
{
    switch (result) {
    case TRunResult::Failed: return ExitError;
    case TRunResult::Cancelled: return ExitCancelled;
    default: return ExitOk;
    }
}

} // namespace

int runWatch(const GlobalOptions &options, const QStringList &args)
{
    QString error;
    const std::optional<WatchArgs> a = parseArgs(args, error);
    if (!a)
        return usageError(error);

    TConfig config;
    const QString configFile = options.configFile.isEmpty() ? ProgramConfigFile() : options.configFile;
    QString why;
    // A load failure is fatal only for an explicit --config; when the default file cannot be read,
    // the run continues with config as TConfig built it.
    if (!config.LoadFromFile(configFile, &why) && !options.configFile.isEmpty()) {
        QTextStream(stderr) << ConfigFileError(configFile, why) << "\n";
        return ExitError;
    }
    // --archive and the link options are applied before the settings are derived, so they reach
    // SettingsFor.
    if (!options.archiveDir.isEmpty())
        config.SaveDirectory = options.archiveDir;
    ApplyLinkArgs(config, a->link);
    const TAutoDownloadSettings settings = SettingsFor(config, *a);

    TWatcher watcher(config, options, *a);
    // The guard is tied to the token of the chosen device, so Ctrl-C stops a download in progress.
    TInterruptGuard interrupt(&watcher.cancelToken(settings.CashRegister));
    for (;;) {
        const TRunReport report = watcher.run(settings);
        PrintRun(options, report, settings);
        // With --once, the exit code is that of the single run; a cancelled run always ends the
        // loop with code 3.
        if (a->once || report.result == TRunResult::Cancelled)
            return ExitCodeOf(report.result);
        // A request to end the program is honoured only after a run that did not fail.
        if (report.result != TRunResult::Failed && report.end.EndProgram)
            return ExitOk;
        // Ctrl-C during the wait ends with code 0, not 3, because no run was interrupted.
        if (!WaitPeriod(settings.PeriodMs()))
            return ExitOk;
    }
}

} // namespace velmor::cli
