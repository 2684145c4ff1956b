// velmor-cli search DIR [criteria] [--show]: the receipt and invoice search of the search
// tab over an electronic-copy folder; one row per hit, as it is found.
#include "commands.h"
#include "searchcriteria.h"

namespace velmor::cli {

int runSearch(const GlobalOptions &options, const QStringList &args)
{
    const std::optional<TAnalysisArgs> a = ParseAnalysisArgs(options, args, aoShow, "search");
    if (!a)
        return ExitUsage;
    const bool json = a->Json;

    TCliSearch search(options, *a);
    if (!search.Open())
        return ExitError;
    QTextStream out(stdout);
    TDocumentTextReader reader;
    std::optional<TSearchResultRow> previous;
    int rows = 0;
    const TSearchOutcome outcome = search.Run([&](const TSearchResultRow &row) {
        ++rows;
        // With --show the text follows the first row of each document.
        const bool newDocument = !previous || previous->File != row.File || previous->StartLine != row.StartLine;
        previous = row;
        QStringList text;
        if (a->Show && (json || newDocument))
            text = reader.View(row).Lines;
        out << SearchRowLine(row, json, a->Show && json ? &text : nullptr) << "\n";
        if (a->Show && !json && newDocument)
            out << text.join(QLatin1Char('\n')) << "\n\n";
        out.flush();
    });
    const int code = search.Finish(outcome);
    if (code == ExitOk && rows == 0)
        QTextStream(stderr) << NotFoundMessage(a->Criteria.DocumentType) << "\n";
    return code;
}

} // namespace velmor::cli
