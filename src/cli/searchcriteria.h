#pragma once
// What search, export and inventory share on the command line: the criteria options that
// mirror the search tab's controls, the listing of an electronic-copy folder, the search
// run with progress and Ctrl-C, and the printing of its rows and problems.

#include "commands.h"
#include "terminal.h"

#include "analysis/search.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

namespace velmor::cli {

extern const char *const kCriteriaUsage;

// Options a command takes besides the folder and the criteria.
enum TAnalysisOption { aoShow = 1, aoOutput = 2, aoOutputRequired = 4 };

struct TAnalysisArgs
{
    QString Dir;
    TSearchCriteria Criteria;
    bool Show = false;
    QString Output;
    bool Json = false; // --json before the command or among its options
};

// Parses the arguments after the command name; on a usage error prints the reason and the
// command's usage to standard error and returns nullopt.
std::optional<TAnalysisArgs> ParseAnalysisArgs(const GlobalOptions &global, const QStringList &args, int options,
                                               const char *command);

// A search of an electronic-copy folder (an archive device folder or a memory card's) as
// the search tab runs it over the listed files.
class TCliSearch
{
public:
    TCliSearch(const GlobalOptions &options, const TAnalysisArgs &args);

    // Lists the folder's printout files; false (message printed) when it cannot be opened.
    bool Open();
    // Walks the files; rows that pass the cancelled filter go to the sink. Ctrl-C stops it
    // between files.
    TSearchOutcome Run(const TReceiptSearch::RowSink &sink);
    TSearchOutcome Run(TSearchResults &results);
    // The token Ctrl-C sets while Run or a later step is under way.
    CancelToken &Token() { return m_token; }
    // Unread files and cut-off documents on standard error, then the exit code: cancelled,
    // error (a file or the listing failed) or success.
    int Finish(const TSearchOutcome &outcome);
    // Runs a step on the search's results (export, inventory) while Ctrl-C still stops it,
    // then finishes: a stopped step counts as cancelled, a failed one prints its message.
    int FinishWith(TSearchOutcome &outcome, const std::function<void()> &step);

private:
    const GlobalOptions &m_options;
    const TAnalysisArgs &m_args;
    QStringList m_files;
    bool m_listingErrors = false;
    CancelToken m_token;
    TStatusView m_view;
    std::optional<TInterruptGuard> m_interrupt;
};

// One result row: aligned columns, or one compact JSON object with the table's field names
// (and the document's text with `text`).
QString SearchRowLine(const TSearchResultRow &row, bool json, const QStringList *text = nullptr);

// The note of a file written: "Zapisano plik F (label: count)", or {"File":F,"<Key>":count}.
void PrintFileSaved(const QString &fileName, const QString &label, const QString &key, int count, bool json);

} // namespace velmor::cli
