// velmor-cli check-receipt FILE --printout N (--tcp HOST:PORT | --serial PORT [--baud N]):
// the receipt or invoice of that printout number in an electronic-copy file checked by the
// connected printer, the way "Sprawdź" of the search results checks it.
#include "checklink.h"
#include "terminal.h"
#include "usage.h"

#include "common/formatsettings.h"
#include "verify/documentcheck.h"

#include <QDir>

namespace velmor::cli {

namespace {

// printout -1 means the option was not given.
struct CheckReceiptArgs
{
    QString file;
    int printout = -1;
    TCheckLinkArgs link;
};

// The loop stops at the first error. Each argument is offered to TakeCheckLinkOption first, so the
// link options never reach the checks below.
std::optional<CheckReceiptArgs> parseArgs(const QStringList &args, QString &error)
{
    CheckReceiptArgs r;
    for (int i = 0; i < args.size() && error.isEmpty(); ++i) {
        const QString &a = args[i];
        if (TakeCheckLinkOption(args, i, r.link, error))
            continue;
        if (a == QLatin1String("--printout")) {
            bool ok = false;
            // A missing value leaves ok false, so "--printout" at the end gets the same message as
            // a non-number; "--printout 12" gives 12.
            r.printout = i + 1 < args.size() ? args[++i].toInt(&ok) : -1;
            if (!ok || r.printout < 0)
                error = QStringLiteral("Numer wydruku jest liczbą: --printout N");
        } else if (a.startsWith(QLatin1String("--")) || !r.file.isEmpty()) {
            error = QStringLiteral("Nieznany argument: %1").arg(a);
        } else {
            r.file = a;
        }
    }
    // Checks run in order (file, printout, then link), and only the first problem is reported.
    if (error.isEmpty() && r.file.isEmpty())
        error = QStringLiteral("Brak pliku");
    if (error.isEmpty() && r.printout < 0)
        error = QStringLiteral("Brak opcji --printout");
    if (error.isEmpty())
        error = CheckLinkComplete(r.link);
    if (!error.isEmpty())
        return std::nullopt;
    return r;
}

} // namespace

// The document is found and the check request built before the link is opened. A missing printout
// or an unreadable file therefore fails without contacting the printer.
int runCheckReceipt(const GlobalOptions &options, const QStringList &args)
{
    QString error;
    const std::optional<CheckReceiptArgs> a = parseArgs(args, error);
    if (!a)
        return UsageError(error, QStringLiteral("check-receipt"));
    QTextStream err(stderr);
    // The same system format settings are used both to read the file and to build the request.
    const TFormatSettings fs = TFormatSettings::system();
    TCheckRequest request;
    try {
        const std::optional<TReceiptCheckInput> in = FoundDocumentCheck(a->file, a->printout, fs);
        if (!in) {
            err << DocumentNotFoundMessage() << "\n";
            return ExitError;
        }
        request = BuildReceiptCheck(*in, fs);
    } catch (const Exception &e) {
        err << e.message() << "\n";
        return ExitError;
    }
    TCheckLink link(options, a->link);
    if (!link.ok())
        return ExitError;
    // Ctrl-C is tied to the printer's own cancel token for the length of the check.
    TInterruptGuard interrupt(&link.printer().cancelToken());
    TCheckResult r;
    try {
        r = link.printer().CheckText(request.text, request.controlCode, request.id, request.identity);
    } catch (const Exception &e) {
        r.message = e.message();
    }
    const QString name = QDir::toNativeSeparators(a->file);
    PrintVerdict(options, name,
                 {{QStringLiteral("file"), name},
                  {QStringLiteral("printout"), a->printout},
                  {QStringLiteral("kind"), request.id == ckReceipt ? QStringLiteral("receipt") : QStringLiteral("invoice")}},
                 r);
    // Only a confirmed result exits with ExitOk.
    return r.confirmed() ? ExitOk : ExitError;
}

} // namespace velmor::cli
