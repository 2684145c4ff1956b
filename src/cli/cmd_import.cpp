// velmor-cli import: what the import wizard's run does (the same core function), from the
// command line. Status texts and progress go to standard error (a progress bar on a
// terminal), the rows the run produced to standard output.
#include "commands.h"
#include "usage.h"
#include "cliprompt.h"
#include "rows.h"
#include "terminal.h"

#include "common/errors.h"
#include "common/logger.h"
#include "common/messages.h"
#include "common/streamprompt.h"
#include "config/config.h"
#include "cashregister/r5device.h"
#include "document/cashconnection.h"
#include "document/downloadflows.h"
#include "document/importchoice.h"
#include "document/printerconnection.h"
#include "document/printoutsdata.h"
#include "printer/fprinter.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace velmor::cli {

namespace {

// Holds what the command line gives: the choices handed unchanged to RunImport, the port settings
// that replace the loaded configuration's, and the target folder.
struct ImportArgs
{
    // Filled field by field by parseArgs; any member no option sets keeps the default that
    // TImportChoices gives it.
    TImportChoices choices;
    // Set by --serial. It cannot be given together with tcpHost. When set, runImport switches the
    // configuration to port type 0 with this name.
    std::optional<QString> serial;
    // Only accepted together with --serial and only when positive; it is applied both to the
    // configuration and to the printer link.
    std::optional<int> baud;
    // The text before the last colon of --tcp; when set, tcpPort holds a port from 1 to 65535.
    std::optional<QString> tcpHost;
    // Stays 0 unless --tcp was given, and is read only when tcpHost is set.
    int tcpPort = 0;
    // An absolute, cleaned path, or empty without --target; runImport stores it in the printouts
    // data as FExternalData.
    QString target;
};

// Passes the text to the shared UsageError with the name "import"; runImport returns the code it
// gives.
int usageError(const QString &text)
{
    return UsageError(text, QStringLiteral("import"));
}

// Every argument must be an option followed by its value, so the loop moves two places per option.
// A repeated option overwrites the earlier value. The first problem found sets error and returns
// nullopt. The rules that join options are checked only after the loop, so the order of options on
// the command line never matters.
std::optional<ImportArgs> parseArgs(const QStringList &args, QString &error)
{
    ImportArgs r;
    bool deviceSet = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        QString v;
        // A bare word is never accepted here; even the target folder has to come through --target.
        if (!a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("Nieznany argument: %1").arg(a);
            return std::nullopt;
        }
        // Every option of this command takes a value, so an option standing last, such as a lone
        // trailing "--device", is an error.
        if (i + 1 >= args.size()) {
            error = QStringLiteral("Brak wartości opcji %1").arg(a);
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like: "--serial --tcp" sets
        // the serial port name to "--tcp" and goes on from the argument after it.
        v = args[++i];
        if (a == QLatin1String("--device")) {
            // Recorded separately because the check after the loop has to tell whether --device
            // was given at all; the default Device in the choices can't show that.
            deviceSet = true;
            if (v == QLatin1String("printer"))
                r.choices.Device = TImportDevice::Printer;
            else if (v == QLatin1String("cash"))
                r.choices.Device = TImportDevice::CashRegister;
            else if (v == QLatin1String("card"))
                r.choices.Device = TImportDevice::CardReader;
            else if (v == QLatin1String("taxi"))
                r.choices.Device = TImportDevice::Taximeter;
            else {
                error = QStringLiteral("Nieznane urządzenie: %1").arg(v);
                return std::nullopt;
            }
        } else if (a == QLatin1String("--data")) {
            // --data is optional; without it Data keeps its default and the cross-check at the end
            // judges that default.
            if (v == QLatin1String("ecopy"))
                r.choices.Data = TImportData::ECopy;
            else if (v == QLatin1String("fm"))
                r.choices.Data = TImportData::FiscalMemory;
            else if (v == QLatin1String("cache"))
                r.choices.Data = TImportData::Cache;
            else if (v == QLatin1String("internal"))
                r.choices.Data = TImportData::InternalCopy;
            else {
                error = QStringLiteral("Nieznany rodzaj danych: %1").arg(v);
                return std::nullopt;
            }
        } else if (a == QLatin1String("--serial")) {
            r.serial = v;
        } else if (a == QLatin1String("--baud")) {
            bool ok = false;
            // "9600" gives 9600. Text that is not a number, "0" and negative values fail the check
            // below.
            const int baud = v.toInt(&ok);
            if (!ok || baud <= 0) {
                error = QStringLiteral("Błędna prędkość: %1").arg(v);
                return std::nullopt;
            }
            r.baud = baud;
        } else if (a == QLatin1String("--tcp")) {
            const int colon = v.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            // With no colon, or a colon in the first position (an empty host, as in ":6001"),
            // toInt is never called, ok stays false and the check below fails.
            const int port = colon > 0 ? v.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || port <= 0 || port > 65535) {
                error = QStringLiteral("Adres ma postać HOST:PORT: %1").arg(v);
                return std::nullopt;
            }
            r.tcpHost = v.left(colon);
            r.tcpPort = port;
        } else if (a == QLatin1String("--range")) {
            const QString iso = QStringLiteral("yyyy-MM-dd");
            if (v == QLatin1String("all")) {
                r.choices.Range = irAll;
            } else if (v == QLatin1String("new")) {
                r.choices.Range = irNewData;
            } else if (v.startsWith(QLatin1String("numbers:"))) {
                // mid(8) drops "numbers:". "numbers:10-25" splits into "10" and "25". A third
                // part, as in "numbers:-5-10", makes the count wrong, so negative bounds are
                // rejected.
                const QStringList p = v.mid(8).split(QLatin1Char('-'));
                bool ok1 = false, ok2 = false;
                if (p.size() == 2) {
                    // Only the ok flags are used; the texts are stored unchanged below, not the
                    // parsed numbers.
                    p[0].toInt(&ok1);
                    p[1].toInt(&ok2);
                }
                if (!ok1 || !ok2) {
                    error = QStringLiteral("Zakres numerów ma postać numbers:A-B");
                    return std::nullopt;
                }
                r.choices.Range = irByNumbers;
                r.choices.FromNoText = p[0];
                r.choices.ToNoText = p[1];
            } else if (v.startsWith(QLatin1String("dates:"))) {
                // mid(6) drops "dates:"; the rest must split at ".." into exactly two yyyy-MM-dd
                // parts. The order of the two dates is not checked here.
                const QStringList p = v.mid(6).split(QStringLiteral(".."));
                const QDate from = p.size() == 2 ? QDate::fromString(p[0], iso) : QDate();
                const QDate to = p.size() == 2 ? QDate::fromString(p[1], iso) : QDate();
                // A wrong part count leaves both QDates default-constructed, and those are
                // invalid, so one check covers bad shape and bad dates alike.
                if (!from.isValid() || !to.isValid()) {
                    error = QStringLiteral("Zakres dat ma postać dates:RRRR-MM-DD..RRRR-MM-DD");
                    return std::nullopt;
                }
                r.choices.Range = irByDates;
                r.choices.FromDate = from;
                r.choices.ToDate = to;
            } else {
                error = QStringLiteral("Nieznany zakres: %1").arg(v);
                return std::nullopt;
            }
        } else if (a == QLatin1String("--unique-no")) {
            // The rule belongs to UniqueNoTextAccepted; the message tells the user that lengths 11
            // and 13 are the accepted ones.
            if (!UniqueNoTextAccepted(v)) {
                error = QStringLiteral("Numer unikatowy ma 11 albo 13 znaków: %1").arg(v);
                return std::nullopt;
            }
            r.choices.OtherUniqueNo = true;
            r.choices.UniqueNo = v;
        } else if (a == QLatin1String("--card-folder")) {
            // A relative folder is resolved against the current directory and cleaned, so the
            // import gets the same absolute path however the command was started.
            r.choices.DeviceFolder = QDir::cleanPath(QFileInfo(v).absoluteFilePath());
        } else if (a == QLatin1String("--target")) {
            r.target = QDir::cleanPath(QFileInfo(v).absoluteFilePath());
        } else {
            error = QStringLiteral("Nieznana opcja: %1").arg(a);
            return std::nullopt;
        }
    }
    // Device is the one choice that has to be named explicitly.
    if (!deviceSet) {
        error = QStringLiteral("Brak opcji --device");
        return std::nullopt;
    }
    // With neither --serial nor --tcp, the port settings from the loaded configuration stay as
    // they are.
    if (r.serial && r.tcpHost) {
        error = QStringLiteral("Podaj port szeregowy albo adres TCP, nie oba");
        return std::nullopt;
    }
    if (r.baud && !r.serial) {
        error = QStringLiteral("Opcja --baud wymaga --serial");
        return std::nullopt;
    }
    const TImportChoices &c = r.choices;
    // The card reader reads from a folder, so it needs --card-folder however the other choices are
    // set.
    if (c.Device == TImportDevice::CardReader && c.DeviceFolder.isEmpty()) {
        error = QStringLiteral("Czytnik kart wymaga opcji --card-folder");
        return std::nullopt;
    }
    // RangeChoiceAllowed decides the combination; the only message it can produce here speaks of
    // fiscal memory needing --range all.
    if (!RangeChoiceAllowed(c.Device, c.Data, c.Range)) {
        error = QStringLiteral("Pamięć fiskalna pobierana jest w całości (--range all)");
        return std::nullopt;
    }
    return r;
}

// Builds one compact JSON line; "rows" is always present, while "message" and "folder" appear only
// when they are not empty. For example: {"result":"ok","rows":12}.
QString resultJson(const QString &result, const QString &message, int rows, const QString &folder)
{
    QJsonObject o;
    o.insert(QStringLiteral("result"), result);
    if (!message.isEmpty())
        o.insert(QStringLiteral("message"), message);
    o.insert(QStringLiteral("rows"), rows);
    if (!folder.isEmpty())
        o.insert(QStringLiteral("folder"), QDir::toNativeSeparators(folder));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// Runs in a fixed order: parse, load the configuration, apply the port overrides, build the device
// objects, run the import, then write every row and, with JSON, a closing summary line. Rows are
// written after a failure or a cancel too, so a partial import still shows what it got.
int runImport(const GlobalOptions &options, const QStringList &args)
{
    QString error;
    const std::optional<ImportArgs> a = parseArgs(args, error);
    if (!a)
        return usageError(error);

    QTextStream err(stderr);
    QTextStream out(stdout);
    TConfig config;
    // Exits before anything is opened; the configuration object is local, so the overrides below
    // change only this run's copy.
    if (!LoadConfiguration(options, config))
        return ExitError;
    if (a->serial) {
        // Port type 0 goes with the serial port name and speed, type 1 with the host and port; the
        // pair of fields set here has to match the type.
        config.PortTypeID = 0;
        config.PortName = *a->serial;
        if (a->baud)
            config.PortSpeed = *a->baud;
    } else if (a->tcpHost) {
        config.PortTypeID = 1;
        config.TCPHost = *a->tcpHost;
        config.TCPPort = a->tcpPort;
    }

    TLogger log;
    // Logging starts only when a log directory is given in the global options.
    if (!options.logDir.isEmpty())
        log.Start(options.logDir);

    // The stream prompt answers questions according to the policy taken from the global options;
    // the download prompt wrapped around it records whether an error was shown, which later turns
    // a finished run into ExitError.
    TStreamPrompt streamPrompt(PolicyFor(options));
    TDownloadPrompt prompt(streamPrompt);
    // Each object here is built from the ones declared before it, so the order of these
    // declarations has to stay as it is; they are destroyed in reverse order.
    TFPrinter printer(log, prompt, {}, TFPrinterConfig::from(config));
    TPrinterConnection printerLink(printer);
    TR5Device cashDevice(log, prompt);
    TCashRegisterConnection cashRegister(cashDevice);
    TConnection connection(config, printerLink, cashRegister);
    // Runs after the overrides above, so the connection is set up with the command-line port.
    connection.ApplyConfig();
    // Called after ApplyConfig, so --baud is the last speed set on the printer link.
    if (a->baud)
        printerLink.SetBaudRate(*a->baud);
    // The printer opens ports through the shared connection; the port name goes over as Latin-1
    // bytes.
    printer.SetOpenPortHandler([&connection](const QString &name, bool forPrinter) {
        return connection.OpenPort(name.toLatin1(), forPrinter);
    });

    TDownloadFlows flows(printer, cashDevice);
    TPrintoutsData data(config, prompt, &log);
    // The second argument is true only when the device is the cash register.
    flows.RegisterOn(data, a->choices.Device == TImportDevice::CashRegister);
    data.FExternalData = a->target;

    TStatusView view;
    // The first status argument is ignored; only the text reaches the view.
    data.OnUpdateStatus = [&view](const QString &, const QString &text, int) { view.status(text); };
    data.OnProgress = [&view](qint64 position, qint64 maximum) { view.progress(position, maximum); };

    // Ties an interrupt from the user to the flows' cancel token for the time of the run;
    // restore() below ends that before the output is written.
    TInterruptGuard interrupt(&flows.cancelToken());

    int code = ExitOk;
    QString message;
    try {
        // The taximeter talks over the printer's link, which the wizard finds open already.
        if (a->choices.Device == TImportDevice::Taximeter)
            connection.OpenPort(config.PortName.toLatin1(), true);
        RunImport(a->choices, data,
                  [&](bool forPrinter) { connection.OpenPort(config.PortName.toLatin1(), forPrinter); });
        // Cancellation is checked first, so a cancelled run reports ExitCancelled even if an error
        // was shown along the way.
        if (flows.Cancelled())
            code = ExitCancelled;
        else if (prompt.errorShown())
            code = ExitError;
    } catch (const r5::ECommError &e) {
        // The driver has shown its message already.
        code = TInterruptGuard::interrupted() ? ExitCancelled : ExitError;
        // Kept only for the JSON summary; nothing more is printed on standard error in this
        // branch.
        message = e.message();
    } catch (const printer::ECommError &e) {
        // The driver has shown its message already.
        code = printer.UserCancel() ? ExitCancelled : ExitError;
        message = e.message();
    } catch (const Exception &e) {
        // A cancel from the printer or an interrupt wins over the error. The message goes to
        // standard error only when the result is an error; a cancel is reported with the short
        // notice at the end instead.
        code = printer.UserCancel() || TInterruptGuard::interrupted() ? ExitCancelled : ExitError;
        message = e.message();
        if (code == ExitError)
            err << e.message() << "\n";
    }
    interrupt.restore();
    view.finish();
    // Runs after every outcome, since the exceptions above are all caught.
    connection.CheckConnection();

    // The rows come from the data object, whatever the code, so rows read before a failure are
    // still printed.
    for (const TPrintoutRow &row : data.Rows())
        out << RowLine(row, options.json) << "\n";
    if (options.json) {
        const QString result = code == ExitOk ? QStringLiteral("ok")
                               : code == ExitCancelled ? QStringLiteral("cancelled")
                                                       : QStringLiteral("error");
        // For these three sources the summary names DeviceFolder as the folder, for every other
        // source SaveFilePath().
        const bool fmSet = data.FSourceIndex == PrinterFiscalMemory || data.FSourceIndex == CashFiscalMemory ||
                           data.FSourceIndex == CorvaTaxiTransmission;
        const QString folder = fmSet ? data.DeviceFolder : data.SaveFilePath();
        out << resultJson(result, message, data.RowCount(), folder) << "\n";
    }
    // "Przerwano." (interrupted) goes to standard error, after the rows and the summary.
    if (code == ExitCancelled)
        err << QStringLiteral("Przerwano.") << "\n";
    out.flush();
    err.flush();
    return code;
}

} // namespace velmor::cli
