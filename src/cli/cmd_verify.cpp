// velmor-cli verify FILE... [--daily-report] (--tcp HOST:PORT | --serial PORT [--baud N]):
// each electronic-copy file (or its daily report) checked by the connected printer. One
// line per file with the verdict; exit 0 only when the printer confirmed every one.
#include "checklink.h"
#include "terminal.h"
#include "usage.h"

#include "common/formatsettings.h"
#include "verify/documentcheck.h"
#include "verify/filecheck.h"

#include <QDir>

namespace velmor::cli {

namespace {

struct VerifyArgs
{
    QStringList files;
    bool dailyReport = false;
    // Serial or TCP settings for the printer, filled by TakeCheckLinkOption and checked by
    // CheckLinkComplete.
    TCheckLinkArgs link;
};

std::optional<VerifyArgs> parseArgs(const QStringList &args, QString &error)
{
    VerifyArgs r;
    // The loop stops at the first error. Link options are offered to TakeCheckLinkOption first,
    // and it may move i past their values.
    for (int i = 0; i < args.size() && error.isEmpty(); ++i) {
        const QString &a = args[i];
        if (TakeCheckLinkOption(args, i, r.link, error))
            continue;
        if (a == QLatin1String("--daily-report"))
            r.dailyReport = true;
        else if (a.startsWith(QLatin1String("--")))
            error = QStringLiteral("Nieznana opcja: %1").arg(a);
        else
            r.files << a;
    }
    // Errors are reported in order: the bad option, then no files, then an incomplete link.
    if (error.isEmpty() && r.files.isEmpty())
        error = QStringLiteral("Brak plików do weryfikacji");
    if (error.isEmpty())
        error = CheckLinkComplete(r.link);
    if (!error.isEmpty())
        return std::nullopt;
    return r;
}

// A bad file and a device that is not a printer are reasons, never verdicts.
TCheckResult verifyOne(TFPrinter &printer, const QString &file, bool dailyReport)
{
    // Left default-constructed unless the printer returns a result; on an exception only its
    // message is filled in.
    TCheckResult result;
    try {
        // Cache files are rejected before they are read.
        if (IsCacheFile(file))
            throw Exception(CacheFileMessage());
        const TFileCheckData d = ReadFileCheckData(file);
        // A plain file goes to the printer as stored data with its control code, under the file's
        // unique number.
        if (!dailyReport)
            return printer.CheckFileResult(d.data, d.controlCode, ckFile, d.header.UniqueNo);
        // For a daily report the check text is built from the file using the system format
        // settings, then checked as text.
        const TFormatSettings fs = TFormatSettings::system();
        const TCheckRequest r =
            BuildReportCheck(DailyReportCheck(file, DailyReportCheckedAsText(d.header.ECopyVersion), fs), fs);
        return printer.CheckText(r.text, r.controlCode, r.id, r.identity);
    } catch (const Exception &e) {
        result.message = e.message();
    }
    return result;
}

} // namespace

int runVerify(const GlobalOptions &options, const QStringList &args)
{
    QString error;
    const std::optional<VerifyArgs> a = parseArgs(args, error);
    if (!a)
        return UsageError(error, QStringLiteral("verify"));
    TCheckLink link(options, a->link);
    if (!link.ok())
        return ExitError;
    TInterruptGuard interrupt(&link.printer().cancelToken());
    // One unconfirmed file makes the exit code 1, but the loop still verifies and prints every
    // remaining file.
    bool allConfirmed = true;
    for (const QString &file : a->files) {
        const TCheckResult r = verifyOne(link.printer(), file, a->dailyReport);
        allConfirmed = allConfirmed && r.confirmed();
        const QString name = QDir::toNativeSeparators(file);
        PrintVerdict(options, name,
                     {{QStringLiteral("file"), name},
                      {QStringLiteral("kind"), a->dailyReport ? QStringLiteral("daily-report") : QStringLiteral("file")}},
                     r);
        // Checked after the verdict is printed, so the file in progress still gets its line before
        // the exit with code 3.
        if (TInterruptGuard::interrupted())
            return ExitCancelled;
    }
    return allConfirmed ? ExitOk : ExitError;
}

} // namespace velmor::cli
