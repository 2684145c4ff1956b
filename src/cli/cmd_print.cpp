// velmor-cli print: a printout file, the periodic report of a fiscal-memory folder or the
// found documents of a search laid out in report pages as the preview window shows them,
// written to a PDF file or printed on a queue of the system's print service. Runs without a
// display (the offscreen platform).
#include "commands.h"
#include "searchcriteria.h"
#include "usage.h"

#include "printqueue.h"
#include "reportprint.h"

#include "analysis/dailyreportextractor.h"
#include "analysis/searchtitle.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "document/printoutsdata.h"
#include "reports/dailyreportformatter.h"
#include "reports/fmfolder.h"
#include "reports/reportrange.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <limits>
#include <optional>

namespace velmor::cli {

namespace {

// Holds the parsed options of print. kind starts as pkAuto; parseArgs turns it into pkReport when
// a report range or --summary is given, and otherwise runPrint picks by the source: a folder gives
// the periodic report and a file its preview.
struct TPrintArgs
{
    // Where the pages go: exactly one of a PDF file, a named queue or the default queue.
    QString pdf;
    QString printer;
    // When set, printer stays empty and that empty name is what PrintOnQueue receives.
    bool defaultPrinter = false;
    // Allowed only when printing to a queue, from 1 to kMaxCopies; left unset, it means 1 copy.
    std::optional<int> copies;
    bool listPrinters = false;
    // Replaces the title that the report, the search or the file name would give.
    std::optional<QString> title;
    // Passed to ChoosePageLayout together with the prepared lines.
    bool direct = false;
    enum { pkAuto, pkReport, pkSearch } kind = pkAuto;
    // Report: the folder and the range; search: everything left for the criteria parser.
    QStringList rest;
    // The raw "A-B" and "FROM..TO" texts; reportLines checks their shape.
    std::optional<QString> numbers;
    std::optional<QString> dates;
    // The report receives !summary, so --summary asks for the report without its detail.
    bool summary = false;
};

constexpr int kMaxCopies = 999;

int usageError(const QString &text)
{
    return UsageError(text, QStringLiteral("print"));
}

// One queue a line: its name, its description when it has one, and the mark of the default.
int listPrinters()
{
    const QList<print::TPrintQueue> queues = print::PrintQueues();
    // No queue is not an error: the notice goes to standard error and the command still returns
    // ExitOk.
    if (queues.isEmpty())
        QTextStream(stderr) << QStringLiteral("Brak drukarek w systemie druku\n");
    QTextStream out(stdout);
    for (const print::TPrintQueue &q : queues) {
        out << q.Name;
        // The description is printed only when it adds something, that is, when it is not empty
        // and differs from the name.
        if (!q.Description.isEmpty() && q.Description != q.Name)
            out << "  " << q.Description;
        if (q.IsDefault)
            out << QStringLiteral("  (domyślna)");
        out << "\n";
    }
    return ExitOk;
}

// copies is assigned before the check, so a rejected "0" or "1000" leaves the bad value in it; the
// caller drops the whole result whenever this returns false.
bool parseCopies(const QString &text, std::optional<int> &copies, QString &error)
{
    bool ok = false;
    copies = text.toInt(&ok);
    if (ok && *copies >= 1 && *copies <= kMaxCopies)
        return true;
    error = QStringLiteral("Liczba kopii od 1 do %1").arg(kMaxCopies);
    return false;
}

bool checkDestination(const TPrintArgs &r, QString &error)
{
    // Counts the destinations given: --pdf with --default-printer counts 2 and gets the second
    // message, while no destination counts 0 and gets the first. The result depends on error being
    // empty on entry, which parseArgs ensures because every earlier failure returns before this
    // call.
    const int destinations = int(!r.pdf.isEmpty()) + int(!r.printer.isEmpty()) + int(r.defaultPrinter);
    if (destinations != 1)
        error = destinations == 0 ? QStringLiteral("Podaj --pdf, --printer albo --default-printer")
                                  : QStringLiteral("Podaj tylko jedno z --pdf, --printer, --default-printer");
    else if (!r.pdf.isEmpty() && r.copies)
        error = QStringLiteral("Opcja --copies tylko z --printer albo --default-printer");
    return error.isEmpty();
}

// Takes the options of this command; the rest is left for the source.
std::optional<TPrintArgs> parseArgs(const QStringList &args, QString &error)
{
    TPrintArgs r;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the value by moving the loop index, which it captures by reference, past it, so
        // the loop goes on after the value.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("Brak wartości opcji %1").arg(a);
                return std::nullopt;
            }
            return args[++i];
        };
        std::optional<QString> v;
        // These six options take a value; the other options known here are switches.
        if (a == QLatin1String("--pdf") || a == QLatin1String("--title") || a == QLatin1String("--numbers")
            || a == QLatin1String("--dates") || a == QLatin1String("--printer") || a == QLatin1String("--copies")) {
            if (!(v = value()))
                return std::nullopt;
            if (a == QLatin1String("--pdf"))
                r.pdf = *v;
            else if (a == QLatin1String("--printer"))
                r.printer = *v;
            else if (a == QLatin1String("--copies")) {
                if (!parseCopies(*v, r.copies, error))
                    return std::nullopt;
            } else if (a == QLatin1String("--title"))
                r.title = *v;
            else if (a == QLatin1String("--numbers"))
                r.numbers = *v;
            else if (a == QLatin1String("--dates"))
                r.dates = *v;
        } else if (a == QLatin1String("--default-printer")) {
            r.defaultPrinter = true;
        } else if (a == QLatin1String("--list-printers")) {
            r.listPrinters = true;
        } else if (a == QLatin1String("--direct")) {
            r.direct = true;
        } else if (a == QLatin1String("--summary")) {
            r.summary = true;
        } else if (a == QLatin1String("--report") || a == QLatin1String("--search")) {
            const auto kind = a == QLatin1String("--report") ? TPrintArgs::pkReport : TPrintArgs::pkSearch;
            if (r.kind != TPrintArgs::pkAuto && r.kind != kind) {
                error = QStringLiteral("Podaj --report albo --search, nie oba");
                return std::nullopt;
            }
            r.kind = kind;
        } else {
            // Unknown options go here as well: a search hands them to its criteria parser, while a
            // report or a file source then has more than the one argument it accepts and fails.
            r.rest << a;
        }
    }
    // Any other argument at all makes this an error. The check runs before the destination rule,
    // so listing needs no --pdf or --printer.
    if (r.listPrinters) {
        if (args.size() > 1)
            error = QStringLiteral("Opcja --list-printers nie łączy się z innymi");
        return error.isEmpty() ? std::optional(r) : std::nullopt;
    }
    if (!checkDestination(r, error))
        return std::nullopt;
    // A report range or --summary cannot go with --search, and when --report was not given they
    // imply it.
    if ((r.numbers || r.dates || r.summary) && r.kind == TPrintArgs::pkSearch) {
        error = QStringLiteral("Zakres raportu tylko z --report");
        return std::nullopt;
    }
    if (r.numbers || r.dates || r.summary)
        r.kind = TPrintArgs::pkReport;
    return r;
}

// The lines the document window's file preview shows.
QStringList fileLines(const QString &fileName)
{
    // The preview shows a file through the same filter that the document window uses for
    // electronic-copy files.
    const TPrintoutFilter preview = [](const QString &name) {
        return TDailyReportExtractor::FilterECopyFile(name, true, true);
    };
    QString text = PreviewFileText(fileName, QString(), preview);
    // Line ends are unified before splitting, so no "\r" is left at line ends. "a\r\nb\r\n"
    // becomes "a" and "b"; the empty piece after the last newline is dropped.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The periodic report as "velmor-cli report" prints it, and its title as the document
// window gives it.
int reportLines(const TPrintArgs &a, const QString &dir, QStringList &lines, QString &title, QString &skipped)
{
    // Exactly one '-' guarantees two parts for the split below, which indexes p[0] and p[1]
    // directly: "5-9" passes, while "5" and "5-9-12" do not.
    if (a.numbers && a.numbers->count(QLatin1Char('-')) != 1)
        return usageError(QStringLiteral("Zakres numerów ma postać A-B"));
    // In the same way, exactly one ".." makes the date split below give two parts.
    if (a.dates && a.dates->count(QStringLiteral("..")) != 1)
        return usageError(QStringLiteral("Zakres dat ma postać RRRR-MM-DD..RRRR-MM-DD"));
    std::optional<TReportRange> range;
    QString rangeText;
    if (a.numbers) {
        const QStringList p = a.numbers->split(QLatin1Char('-'));
        // The range is built from the parts as given; only the title text trims them.
        range = MakeNumberRange(p[0], p[1]);
        rangeText = QStringLiteral("numerów: %1 - %2").arg(p[0].trimmed(), p[1].trimmed());
    } else if (a.dates) {
        const QStringList p = a.dates->split(QStringLiteral(".."));
        const QString iso = QStringLiteral("yyyy-MM-dd");
        const QDate from = QDate::fromString(p[0].trimmed(), iso);
        const QDate to = QDate::fromString(p[1].trimmed(), iso);
        range = MakeDateRange(from, to);
        // The title shows the dates in the system's short date format, not in the ISO form they
        // were typed in.
        const QString form = TFormatSettings::system().ShortDateFormat;
        rangeText = QStringLiteral("dat: %1 - %2").arg(from.toString(form), to.toString(form));
    }
    TDailyReportFormatter formatter;
    formatter.FiscalNo = QString::fromLatin1(UniqueNoFromFolder(dir));
    // LoadFMFolder feeds the records to the formatter; a folder with no fiscal-memory files ends
    // the command before any report is built.
    const TFMFolderContents contents = LoadFMFolder(dir, formatter);
    if (contents.Files.isEmpty())
        return ErrorExit(QStringLiteral("Brak plików pamięci fiskalnej w katalogu %1").arg(dir));
    formatter.SetReportFileName(QString());
    // With a range the report is built by BuildPeriodicReport; without one, PeriodicalReport gets
    // a default-constructed range. Both get !summary.
    if (range)
        BuildPeriodicReport(formatter, *range, !a.summary);
    else
        formatter.PeriodicalReport(TReportRange(), !a.summary);
    lines = formatter.Lines();
    // Skipped files do not stop the report: runPrint produces the pages first and then exits
    // through ErrorExit with this text.
    if (!contents.Skipped.isEmpty())
        skipped = SkippedRecordFilesText(contents.Skipped, std::numeric_limits<int>::max());
    // "\r\n" puts the range on a second line of the title.
    title = QStringLiteral("Raport okresowy (%1)").arg(formatter.FiscalNo);
    if (!rangeText.isEmpty())
        title += QStringLiteral("\r\nZakres wg ") + rangeText;
    return ExitOk;
}

// Every found document once, each followed by an empty line, as "Wszystkie dokumenty" prints.
int searchLines(const GlobalOptions &options, const QStringList &rest, QStringList &lines, QString &title)
{
    // rest holds every argument parseArgs did not take, so the folder and the criteria are parsed
    // only here.
    const std::optional<TAnalysisArgs> a = ParseAnalysisArgs(options, rest, 0, "print");
    if (!a)
        return ExitUsage;
    TCliSearch search(options, *a);
    if (!search.Open())
        return ExitError;
    TSearchResults results;
    TSearchOutcome outcome = search.Run(results);
    // The lines are filled only inside the FinishWith callback, and any code other than ExitOk
    // returns before a title is built.
    const int code = search.FinishWith(outcome, [&] { lines = GetAllSearchResults(results); });
    if (code != ExitOk)
        return code;
    // The title the document window gives the same search.
    title = SearchReportTitle(QString::fromLatin1(UniqueNoFromFolder(a->Dir)), a->Criteria, TFormatSettings::system());
    return ExitOk;
}

} // namespace

// Runs before any application object exists, so it reads argv by itself. It skips the values of
// --config, --archive and --log; for "velmor-cli --config x.ini print", "x.ini" is skipped and
// "print" is found.
std::unique_ptr<QCoreApplication> CreateCliApplication(int &argc, char **argv)
{
    // The command is the first argument that is neither an option nor an option's value.
    QString command;
    for (int i = 1; i < argc && command.isEmpty(); ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--config") || arg == QLatin1String("--archive") || arg == QLatin1String("--log"))
            ++i;
        else if (!arg.startsWith(QLatin1Char('-')))
            command = arg;
    }
    // Only print needs the GUI library; every other command gets a plain core application.
    if (command != QLatin1String("print"))
        return std::make_unique<QCoreApplication>(argc, argv);
    // Fonts and PDF need the GUI library, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

int runPrint(const GlobalOptions &options, const QStringList &args)
{
    QString error;
    const std::optional<TPrintArgs> a = parseArgs(args, error);
    if (!a)
        return usageError(error);
    // Guards against an application object that was not created by CreateCliApplication for this
    // command.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return ErrorExit(QStringLiteral("Drukowanie wymaga biblioteki graficznej"));

    try {
        if (a->listPrinters)
            return listPrinters();
        QStringList lines;
        QString title;
        QString skipped; // record files the report left out
        int code = ExitOk;
        if (a->kind == TPrintArgs::pkSearch) {
            code = searchLines(options, a->rest, lines, title);
        } else {
            // A report or a file source takes exactly one path. An empty rest names nothing, and
            // otherwise the last extra argument is the one reported.
            if (a->rest.size() != 1)
                return usageError(a->rest.isEmpty() ? QStringLiteral("Brak pliku lub katalogu")
                                                    : QStringLiteral("Nieznany argument: %1").arg(a->rest.last()));
            const QString source = a->rest.first();
            const QFileInfo info(source);
            if (!info.exists())
                return ErrorExit(QStringLiteral("Nie można otworzyć pliku %1.").arg(QDir::toNativeSeparators(source)));
            // A folder gives the periodic report. A file given with --report is a usage error, and
            // any other file is shown as its preview, titled with its file name.
            if (info.isDir()) {
                code = reportLines(*a, source, lines, title, skipped);
            } else if (a->kind == TPrintArgs::pkReport) {
                return usageError(QStringLiteral("Raport okresowy wymaga katalogu pamięci fiskalnej"));
            } else {
                lines = fileLines(source);
                title = info.fileName();
            }
        }
        if (code != ExitOk)
            return code;
        // An empty result is an error, whatever the source.
        if (lines.isEmpty())
            return ErrorExit(QStringLiteral("Brak danych"));

        print::TReportJob job;
        job.Lines = print::PreparePrintLines(lines);
        // --title, when given, replaces the computed title.
        job.Title = a->title.value_or(title);
        job.Date = QDate::currentDate();
        // The layout is chosen from the lines after they were prepared, so it sees what will
        // actually be printed.
        job.Layout = ChoosePageLayout(job.Lines, a->direct);
        if (!a->pdf.isEmpty())
            print::WriteReportPdf(a->pdf, job);
        else
            print::PrintOnQueue(a->printer, job, a->copies.value_or(1));
        // Even with skipped record files the pages are already written or printed; the exit code
        // is what reports the files left out.
        return skipped.isEmpty() ? ExitOk : ErrorExit(skipped);
    } catch (const EFMFolderError &e) {
        return ErrorExit(e.message() + QStringLiteral(": ") + e.Detail());
    } catch (const Exception &e) {
        return ErrorExit(e.message());
    }
}

} // namespace velmor::cli
