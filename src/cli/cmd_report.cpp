// velmor-cli report: the periodic report of a fiscal-memory folder, as the document window
// builds it into "range.txt".
#include "commands.h"
#include "usage.h"

#include "common/errors.h"
#include "reports/dailyreportformatter.h"
#include "reports/fmfolder.h"
#include "reports/reportrange.h"

#include <QDate>
#include <QFileInfo>
#include <limits>
#include <optional>

namespace velmor::cli {

namespace {

// Options of one report run: the folder is required, and a number range and a date range exclude
// each other, as parseArgs enforces. Without either range the whole folder is reported.
struct ReportArgs
{
    QString dir;
    // Kept as the raw text; parseArgs only checks that it has exactly one '-', so "10-25" passes
    // and "10" or "1-2-3" do not.
    std::optional<QString> numbers; // "A-B"
    std::optional<QString> dates;   // "YYYY-MM-DD..YYYY-MM-DD"
    bool summary = false;
    QString output;
};

int usageError(const QString &text)
{
    return UsageError(text, QStringLiteral("report"));
}

// Option syntax only; the values themselves are checked like the window's edits.
std::optional<ReportArgs> parseArgs(const QStringList &args, QString &error)
{
    ReportArgs r;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next argument as the option's value and advances i past it, so the loop never
        // reads a value as an option; when the option is the last argument it sets the error and
        // yields false.
        auto value = [&](QString &out) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("Brak wartości opcji %1").arg(a);
                return false;
            }
            out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--numbers")) {
            if (!value(v))
                return std::nullopt;
            r.numbers = v;
        } else if (a == QLatin1String("--dates")) {
            if (!value(v))
                return std::nullopt;
            r.dates = v;
        } else if (a == QLatin1String("--output")) {
            if (!value(r.output))
                return std::nullopt;
        } else if (a == QLatin1String("--summary")) {
            r.summary = true;
        } else if (a.startsWith(QLatin1String("--")) || !r.dir.isEmpty()) {
            error = QStringLiteral("Nieznany argument: %1").arg(a);
            return std::nullopt;
        } else {
            r.dir = a;
        }
    }
    if (r.dir.isEmpty()) {
        error = QStringLiteral("Brak katalogu pamięci fiskalnej");
        return std::nullopt;
    }
    if (r.numbers && r.dates) {
        error = QStringLiteral("Podaj zakres numerów albo dat, nie oba");
        return std::nullopt;
    }
    // With exactly one '-', the split in runReport always gives two parts: "10-" gives "10" and
    // "", and both go on to MakeNumberRange as they are.
    if (r.numbers && r.numbers->count(QLatin1Char('-')) != 1) {
        error = QStringLiteral("Zakres numerów ma postać A-B");
        return std::nullopt;
    }
    if (r.dates && r.dates->count(QStringLiteral("..")) != 1) {
        error = QStringLiteral("Zakres dat ma postać RRRR-MM-DD..RRRR-MM-DD");
        return std::nullopt;
    }
    return r;
}

} // namespace

int runReport(const GlobalOptions &, const QStringList &args)
{
    QString error;
    const std::optional<ReportArgs> a = parseArgs(args, error);
    if (!a)
        return usageError(error);

    try {
        std::optional<TReportRange> range;
        if (a->numbers) {
            const QStringList p = a->numbers->split(QLatin1Char('-'));
            range = MakeNumberRange(p[0], p[1]);
        } else if (a->dates) {
            const QStringList p = a->dates->split(QStringLiteral(".."));
            const QString iso = QStringLiteral("yyyy-MM-dd");
            // The two sides are trimmed, so "2024-01-01 .. 2024-01-31" is accepted.
            // QDate::fromString yields an invalid date for text that does not match yyyy-MM-dd,
            // and that date goes to MakeDateRange as it is.
            range = MakeDateRange(QDate::fromString(p[0].trimmed(), iso), QDate::fromString(p[1].trimmed(), iso));
        }

        // The range is built before the folder is checked, so a malformed range is reported even
        // when the folder does not exist.
        if (!QFileInfo(a->dir).isDir())
            return ErrorExit(QStringLiteral("Katalog %1 nie istnieje").arg(a->dir));
        TDailyReportFormatter formatter;
        // FiscalNo is set before LoadFMFolder, which receives this formatter.
        formatter.FiscalNo = QString::fromLatin1(UniqueNoFromFolder(a->dir));
        const TFMFolderContents contents = LoadFMFolder(a->dir, formatter);
        if (contents.Files.isEmpty())
            return ErrorExit(QStringLiteral("Brak plików pamięci fiskalnej w katalogu %1").arg(a->dir));
        // Report only: the folder's own "range.txt" stays as it is.
        formatter.SetReportFileName(QString());
        // --summary turns off full data; the same flag goes to both report paths.
        const bool fullData = !a->summary;
        // Without a range, the default TReportRange is passed straight to PeriodicalReport.
        if (range)
            BuildPeriodicReport(formatter, *range, fullData);
        else
            formatter.PeriodicalReport(TReportRange(), fullData);

        if (!a->output.isEmpty()) {
            SaveReportLines(a->output, formatter.Lines());
        } else {
            // One write of the whole text: a long report has tens of thousands of lines.
            QString text;
            // Each line counts its length plus one for its newline, so the reserve covers the
            // whole text: the lines "ab" and "c" give 3 + 2 = 5.
            qsizetype size = 0;
            for (const QString &line : formatter.Lines())
                size += line.size() + 1;
            text.reserve(size);
            for (const QString &line : formatter.Lines()) {
                text += line;
                text += QLatin1Char('\n');
            }
            QTextStream out(stdout);
            // The output is forced to UTF-8, so Polish characters print the same under any locale.
            out.setEncoding(QStringConverter::Utf8);
            out << text;
        }
        // The report of the rest stands; the files it left out are named and fail the run.
        if (!contents.Skipped.isEmpty())
            return ErrorExit(SkippedRecordFilesText(contents.Skipped, std::numeric_limits<int>::max()));
        // Reached only when the report is written and no file was skipped.
        return ExitOk;
    } catch (const EFMFolderError &e) {
        // Caught before the general Exception so that its Detail is appended as "message: detail".
        return ErrorExit(e.message() + QStringLiteral(": ") + e.Detail());
    } catch (const Exception &e) {
        return ErrorExit(e.message());
    }
}

} // namespace velmor::cli
