// velmor-cli export DIR [criteria] --output FILE.csv: the search, then the CSV export of the
// found printouts, written whole or not at all.
#include "commands.h"
#include "searchcriteria.h"

#include "analysis/export.h"

namespace velmor::cli {

namespace {

const char *const kUsage = "export KATALOG [kryteria] --output PLIK.csv";

} // namespace

int runExport(const GlobalOptions &options, const QStringList &args)
{
    QString error;
    const std::optional<TAnalysisArgs> a = ParseAnalysisArgs(args, aoOutput, error);
    if (!a)
        return AnalysisUsageError(error, kUsage);
    if (a->Output.isEmpty())
        return AnalysisUsageError(QStringLiteral("Brak opcji --output"), kUsage);

    TCliSearch search(options, *a);
    if (!search.Open())
        return ExitError;
    TSearchResults results;
    TSearchOutcome outcome = search.Run([&](const TSearchResultRow &row) { results.Append(row); });
    int lines = -1;
    const int code =
        search.FinishWith(outcome, [&] { lines = WriteExportFile(a->Output, results.AllRows(), &search.Token()); });
    if (lines >= 0)
        PrintFileSaved(a->Output, QStringLiteral("dokumenty"), QStringLiteral("Documents"), lines,
                       options.json || a->Json);
    return code;
}

} // namespace velmor::cli
