// velmor-cli export DIR [criteria] --output FILE.csv: the search, then the CSV export of the
// found printouts, written whole or not at all.
#include "commands.h"
#include "searchcriteria.h"

#include "analysis/export.h"

namespace velmor::cli {

int runExport(const GlobalOptions &options, const QStringList &args)
{
    const std::optional<TAnalysisArgs> a = ParseAnalysisArgs(options, args, aoOutputRequired, "export");
    if (!a)
        return ExitUsage;

    TCliSearch search(options, *a);
    if (!search.Open())
        return ExitError;
    TSearchResults results;
    TSearchOutcome outcome = search.Run(results);
    int lines = -1;
    const int code =
        search.FinishWith(outcome, [&] { lines = WriteExportFile(a->Output, results.AllRows(), &search.Token()); });
    if (lines >= 0)
        PrintFileSaved(a->Output, QStringLiteral("dokumenty"), QStringLiteral("Documents"), lines, a->Json);
    return code;
}

} // namespace velmor::cli
