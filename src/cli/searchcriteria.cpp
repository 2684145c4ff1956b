/*
 * Turns the arguments after a command name into search criteria and output options, then searches
 * an electronic-copy folder and reports what came of it. ParseArgs makes a bare argument the
 * folder and offers each "--" argument first to ParseFlag, then to IsValueOption and
 * ParseValueOption. TCliSearch is used in order: Open lists the folder's files, Run walks them
 * while the interrupt guard turns Ctrl-C into a cancel, and Finish or FinishWith prints the
 * problems, drops the guard and picks the exit code. SearchRowLine and PrintFileSaved format what
 * the commands print.
 */
#include "searchcriteria.h"
#include "usage.h"
#include "cliprompt.h"

#include "common/errors.h"
#include "config/config.h"
#include "document/printoutsdata.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmor::cli {

// CriteriaLine in usage.cpp prints this text; the --type values listed here must match
// kDocumentTypes and the --type error message.
const char *const kCriteriaUsage =
    "[--printout A-B] [--doc A-B] [--type 1|2|4|8|13|16|18|255] [--text TEKST] [--ptu L] "
    "[--from RRRR-MM-DD[TGG:MM]] [--to RRRR-MM-DD[TGG:MM]] [--item NAZWA[:PTU]]... [--all-items] [--storno] "
    "[--nip] [--hide-cancelled | --only-cancelled]";

namespace {

// The only values --type accepts; the list is used just for a membership test.
const QList<int> kDocumentTypes = {DOC_TYPE_RECEIPT,          DOC_TYPE_INVOICE,          DOC_TYPE_PHARMACY_RECEIPT,
                                   DOC_TYPE_TICKET_RECEIPT,   DOC_TYPE_ALL_RECEIPTS_,    DOC_TYPE_PHARMACY_INVOICE,
                                   DOC_TYPE_ALL_INVOICES,     DOC_TYPE_ANY};

bool IsNumberOrEmpty(const QString &text)
{
    // An empty edge of a range is allowed here; a negative result from EditNumber counts as not a
    // number.
    return text.isEmpty() || EditNumber(text) >= 0;
}

// "A-B" as the two edit texts; either may be empty. A single number stands for both.
bool ParseRange(const QString &value, QString &from, QString &to)
{
    // The text is split at the first dash. "5" gives from = to = "5", "5-" gives from "5" with an
    // open end, "-7" gives an open start with to "7", and "-" is rejected because both edges are
    // empty.
    const qsizetype dash = value.indexOf(QLatin1Char('-'));
    from = dash < 0 ? value : value.left(dash);
    to = dash < 0 ? value : value.mid(dash + 1);
    return IsNumberOrEmpty(from) && IsNumberOrEmpty(to) && !(from.isEmpty() && to.isEmpty());
}

// "RRRR-MM-DD" or "RRRR-MM-DDTGG:MM": the date box, and the time box only when given.
bool ParseDateBound(const QString &value, std::optional<QDate> &date, std::optional<QTime> &time)
{
    // A single 'T' separates the date from the time; more than one 'T' is rejected.
    const QStringList parts = value.split(QLatin1Char('T'));
    const QDate d = QDate::fromString(parts.first(), QStringLiteral("yyyy-MM-dd"));
    // The date is written before the time is checked, so a bad time leaves the date set; this is
    // harmless because the caller aborts the whole parse.
    if (!d.isValid() || parts.size() > 2)
        return false;
    date = d;
    if (parts.size() == 2) {
        const QTime t = QTime::fromString(parts.at(1), QStringLiteral("HH:mm"));
        if (!t.isValid())
            return false;
        time = t;
    }
    return true;
}

// "NAZWA" or "NAZWA:PTU" (the symbol after the last ":"), upper-cased as the goods grid does.
TItem ParseItem(const QString &value)
{
    // The last colon splits, so a name may itself contain colons: "A:B:C" gives name "A:B" and PTU
    // "C". An input of ":C" gives an empty name, which the caller rejects.
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return {value.trimmed().toUpper(), QString()};
    return {value.left(colon).trimmed().toUpper(), value.mid(colon + 1).trimmed().toUpper()};
}

// --output takes a value only for commands that allow it; for the others it falls through to
// "Nieznana opcja".
bool IsValueOption(const QString &option, int options)
{
    static const QStringList criteria = {QStringLiteral("--printout"), QStringLiteral("--doc"), QStringLiteral("--type"),
                                         QStringLiteral("--text"),     QStringLiteral("--ptu"), QStringLiteral("--from"),
                                         QStringLiteral("--to"),       QStringLiteral("--item")};
    return criteria.contains(option) ||
           (option == QLatin1String("--output") && (options & (aoOutput | aoOutputRequired)));
}

// Takes the option's value; the reason it cannot be taken goes to `error`.
void ParseValueOption(const QString &option, const QString &value, TAnalysisArgs &r, QString &error)
{
    // A repeated option overwrites the earlier value, except --item, which adds another item each
    // time.
    TSearchCriteria &c = r.Criteria;
    if (option == QLatin1String("--printout")) {
        if (!ParseRange(value, c.PrintoutNoFrom, c.PrintoutNoTo))
            error = QStringLiteral("Zakres numerów ma postać A-B: %1").arg(value);
    } else if (option == QLatin1String("--doc")) {
        if (!ParseRange(value, c.DocNoFrom, c.DocNoTo))
            error = QStringLiteral("Zakres numerów ma postać A-B: %1").arg(value);
    } else if (option == QLatin1String("--type")) {
        bool ok = false;
        // The field is set even when the number is rejected; the error stops the parse, so the
        // value is never used.
        c.DocumentType = value.toInt(&ok);
        if (!ok || !kDocumentTypes.contains(c.DocumentType))
            error = QStringLiteral("Nieznany typ dokumentu: %1 (1, 2, 4, 8, 13, 16, 18 albo 255)").arg(value);
    } else if (option == QLatin1String("--text")) {
        c.Text = value;
    } else if (option == QLatin1String("--ptu")) {
        c.PTU = value;
    } else if (option == QLatin1String("--from") || option == QLatin1String("--to")) {
        const bool from = option == QLatin1String("--from");
        if (!ParseDateBound(value, from ? c.DateFrom : c.DateTo, from ? c.TimeFrom : c.TimeTo))
            error = QStringLiteral("Data ma postać RRRR-MM-DD albo RRRR-MM-DDTGG:MM: %1").arg(value);
    } else if (option == QLatin1String("--item")) {
        const TItem item = ParseItem(value);
        if (item.Name.isEmpty())
            error = QStringLiteral("Brak nazwy towaru: %1").arg(value);
        c.Items.append(item);
    } else if (option == QLatin1String("--output")) {
        r.Output = value;
    }
}

// Anything that is not a flag for this command returns false, including --show without aoShow, so
// ParseArgs then tries it as a value option.
bool ParseFlag(const QString &option, int options, TAnalysisArgs &r)
{
    TSearchCriteria &c = r.Criteria;
    if (option == QLatin1String("--all-items"))
        c.AllItems = true;
    else if (option == QLatin1String("--storno"))
        c.OnlyStorno = true;
    else if (option == QLatin1String("--nip"))
        c.TaxPayerId = true;
    else if (option == QLatin1String("--hide-cancelled"))
        c.CancelledFilter = TCancelledFilter::HideCancelled;
    else if (option == QLatin1String("--only-cancelled"))
        c.CancelledFilter = TCancelledFilter::OnlyCancelled;
    else if (option == QLatin1String("--json"))
        r.Json = true;
    else if (option == QLatin1String("--show") && (options & aoShow))
        r.Show = true;
    else
        return false;
    return true;
}

std::optional<TAnalysisArgs> ParseArgs(const QStringList &args, int options, QString &error)
{
    TAnalysisArgs r;
    // ParseFlag simply overwrites CancelledFilter, so the last of the two options would win
    // silently; both are tracked here so the conflict can be reported after the loop.
    bool hide = false, only = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Any argument not starting with "--", including a single-dash one such as "-x", is taken
        // as the folder; a second such argument is an error.
        if (!a.startsWith(QLatin1String("--"))) {
            if (!r.Dir.isEmpty()) {
                error = QStringLiteral("Zbędny argument: %1").arg(a);
                return std::nullopt;
            }
            r.Dir = a;
            continue;
        }
        hide = hide || a == QLatin1String("--hide-cancelled");
        only = only || a == QLatin1String("--only-cancelled");
        if (ParseFlag(a, options, r))
            continue;
        if (IsValueOption(a, options)) {
            // A value option given as the last argument has no value to take.
            if (i + 1 >= args.size()) {
                error = QStringLiteral("Brak wartości opcji %1").arg(a);
                return std::nullopt;
            }
            // ++i consumes the value, which may itself start with "--".
            ParseValueOption(a, args.at(++i), r, error);
            if (!error.isEmpty())
                return std::nullopt;
            continue;
        }
        error = QStringLiteral("Nieznana opcja: %1").arg(a);
        return std::nullopt;
    }
    // Only the first missing piece is reported: the folder, then a required --output, then the
    // cancelled-filter conflict.
    if (r.Dir.isEmpty())
        error = QStringLiteral("Brak katalogu.");
    else if ((options & aoOutputRequired) && r.Output.isEmpty())
        error = QStringLiteral("Brak opcji --output");
    else if (hide && only)
        error = QStringLiteral("Opcje --hide-cancelled i --only-cancelled wykluczają się.");
    if (!error.isEmpty())
        return std::nullopt;
    return r;
}

} // namespace

// JSON output is on when either the global --json or the command's own --json is given.
std::optional<TAnalysisArgs> ParseAnalysisArgs(const GlobalOptions &global, const QStringList &args, int options,
                                               const char *command)
{
    QString error;
    std::optional<TAnalysisArgs> r = ParseArgs(args, options, error);
    if (!r) {
        // UsageError prints the reason and this command's usage; the exit code it returns is
        // dropped here.
        UsageError(error, QString::fromLatin1(command));
        return std::nullopt;
    }
    r->Json = r->Json || global.json;
    return r;
}

// ---- the search run ----

TCliSearch::TCliSearch(const GlobalOptions &options, const TAnalysisArgs &args) : m_options(options), m_args(args) {}

bool TCliSearch::Open()
{
    QTextStream err(stderr);
    // The folder is checked before the configuration is loaded, so a missing folder is reported on
    // its own.
    if (!QFileInfo(m_args.Dir).isDir()) {
        err << QStringLiteral("Katalog %1 nie istnieje.").arg(QDir::toNativeSeparators(m_args.Dir)) << "\n";
        return false;
    }
    TConfig config;
    if (!LoadConfiguration(m_options, config))
        return false;
    // The prompt answers as --yes or --no asks. The wrapper records whether an error was shown
    // while listing, which is read after OpenData.
    TStreamPrompt streamPrompt(PolicyFor(m_options));
    TErrorWatchPrompt prompt(streamPrompt);
    TPrintoutsData data(config, prompt);
    data.FSourceIndex = SDCard;
    // An absolute, cleaned path, so a relative folder or a trailing separator gives the same
    // device folder.
    data.DeviceFolder = QDir::cleanPath(QFileInfo(m_args.Dir).absoluteFilePath());
    data.FullRange = true;
    try {
        data.OpenData();
    } catch (const Exception &e) {
        err << e.message() << "\n";
        return false;
    }
    // Listing errors do not stop the search, but they make Finish return the error code.
    m_listingErrors = prompt.errorShown();
    for (const TPrintoutRow &row : data.Rows())
        m_files << row.File;
    return true;
}

TSearchOutcome TCliSearch::Run(const TReceiptSearch::RowSink &sink)
{
    // The guard lives from here until Finish resets it, so a step run by FinishWith after Run can
    // still be stopped by Ctrl-C; emplace replaces a guard left by an earlier Run.
    m_interrupt.emplace(&m_token);
    TReceiptSearch search;
    search.SetCancelToken(&m_token);
    // Per-file progress is shown only on a terminal.
    if (m_view.isTerminal())
        search.SetProgress([this](int position, int maximum, const QString &fileName) {
            m_view.status(QDir::toNativeSeparators(fileName));
            m_view.progress(position, maximum);
        });
    const TCancelledFilter filter = m_args.Criteria.CancelledFilter;
    return search.Run(m_files, BuildSearchRec(m_args.Criteria), [&](const TSearchResultRow &row) {
        // The cancelled filter is applied here, to each row the search yields, before the row
        // reaches the sink.
        if (!PassesCancelledFilter(row, filter))
            return;
        // The progress line is wiped before the sink prints, so a row never lands in the middle of
        // the bar.
        m_view.clear();
        sink(row);
    });
}

TSearchOutcome TCliSearch::Run(TSearchResults &results)
{
    // Cleared first, so the results hold only this run's rows.
    results.Clear();
    return Run([&results](const TSearchResultRow &row) { results.Append(row); });
}

int TCliSearch::Finish(const TSearchOutcome &outcome)
{
    // The bar is wiped and the earlier SIGINT handler restored before any message is printed.
    m_view.clear();
    m_interrupt.reset();
    QTextStream err(stderr);
    for (const TSearchFileError &e : outcome.Errors)
        err << QDir::toNativeSeparators(e.File) << ": " << e.Message << "\n";
    for (const TIncompleteDocument &d : outcome.Incomplete)
        err << QStringLiteral("%1: niepełny dokument na końcu pliku (wydruk %2, linia %3)")
                   .arg(QDir::toNativeSeparators(d.File))
                   .arg(d.PrintoutNo)
                   .arg(d.FirstLine)
            << "\n";
    if (!outcome.Errors.isEmpty() || outcome.Cancelled)
        err << SearchStatusText(outcome) << "\n";
    // interrupted() also catches a Ctrl-C that came after the search itself ended, during a later
    // step. Cancellation wins over errors in the exit code.
    if (outcome.Cancelled || TInterruptGuard::interrupted()) {
        err << QStringLiteral("Przerwano.") << "\n";
        return ExitCancelled;
    }
    return m_listingErrors || !outcome.Errors.isEmpty() ? ExitError : ExitOk;
}

int TCliSearch::FinishWith(TSearchOutcome &outcome, const std::function<void()> &step)
{
    // A search that was already cancelled skips the step entirely.
    if (outcome.Cancelled)
        return Finish(outcome);
    try {
        step();
    } catch (const EAbort &) {
        outcome.Cancelled = true;
        return Finish(outcome);
    } catch (const Exception &e) {
        // Finish runs first so file problems print before the step's message; its exit code is
        // replaced by the error code.
        Finish(outcome);
        QTextStream(stderr) << e.message() << "\n";
        return ExitError;
    }
    return Finish(outcome);
}

QString SearchRowLine(const TSearchResultRow &row, bool json, const QStringList *text)
{
    const QString file = QDir::toNativeSeparators(row.File);
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("PrintoutNo"), row.PrintoutNo);
        o.insert(QStringLiteral("RCPNo"), row.RCPNo);
        o.insert(QStringLiteral("DocumentType"), row.DocumentType);
        o.insert(QStringLiteral("Type"), row.Type);
        o.insert(QStringLiteral("Date"), row.Date.isNull() ? QString() : row.Date.toQDateTime().toString(Qt::ISODate));
        o.insert(QStringLiteral("File"), file);
        o.insert(QStringLiteral("StartLine"), row.StartLine);
        o.insert(QStringLiteral("EndLine"), row.EndLine);
        o.insert(QStringLiteral("Line"), row.Line);
        if (text)
            o.insert(QStringLiteral("Text"), text->join(QLatin1Char('\n')));
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    // Sixteen spaces match "dd-MM-yyyy HH:mm". The numbers are right-aligned in widths 6, 6 and 3,
    // and Type is padded to 16 characters but never cut.
    const QString date = row.Date.isNull() ? QString(16, QLatin1Char(' '))
                                           : row.Date.toQDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
    // Built by concatenation: a file name may hold "%1".
    return QStringLiteral("%1 %2 %3 ").arg(row.PrintoutNo, 6).arg(row.RCPNo, 6).arg(row.DocumentType, 3) +
           row.Type.leftJustified(16) + QLatin1Char(' ') + date + QStringLiteral("  ") + file +
           QStringLiteral("  %1 %2 %3").arg(row.StartLine).arg(row.EndLine).arg(row.Line);
}

// The caller picks both the text label and the JSON key for the count.
void PrintFileSaved(const QString &fileName, const QString &label, const QString &key, int count, bool json)
{
    QTextStream out(stdout);
    const QString file = QDir::toNativeSeparators(fileName);
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("File"), file);
        o.insert(key, count);
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << "\n";
    } else {
        out << QStringLiteral("Zapisano plik %1 (%2: %3)").arg(file, label).arg(count) << "\n";
    }
}

} // namespace velmor::cli
