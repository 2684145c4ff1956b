// velmor-cli inventory DIR [criteria] [--output FILE.csv]: the goods sold in the found
// documents, as the CSV list in a file or as the printed list on standard output.
#include "commands.h"
#include "searchcriteria.h"

#include "analysis/export.h"
#include "archive/archivelayout.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmor::cli {

namespace {

void PrintList(const TPLUList &list, bool json)
{
    QTextStream out(stdout);
    if (!json) {
        QStringList lines;
        list.FillList(lines);
        for (const QString &line : lines)
            out << line << "\n";
        return;
    }
    for (const TPluItem &item : list.Items()) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), item.Name);
        o.insert(QStringLiteral("Quantity"), item.Quantity.toDouble());
        o.insert(QStringLiteral("Total"), item.Total.toDouble());
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << "\n";
    }
}

} // namespace

// The goods list is filled inside the FinishWith callback, so it stays empty when that callback
// does not run. A CSV file is written only when the list has items and --output was given.
// Otherwise the list is printed on standard output.
int runInventory(const GlobalOptions &options, const QStringList &args)
{
    const std::optional<TAnalysisArgs> a = ParseAnalysisArgs(options, args, aoOutput, "inventory");
    if (!a)
        return ExitUsage;
    const bool json = a->Json;

    TCliSearch search(options, *a);
    if (!search.Open())
        return ExitError;
    TSearchResults results;
    TSearchOutcome outcome = search.Run(results);
    TPLUList list;
    bool saved = false;
    const int code = search.FinishWith(outcome, [&] {
        FillInventory(results.AllRows(), list, &search.Token());
        // An empty list writes no file even when --output was given; the "Brak danych" (no data)
        // notice below covers that case.
        if (list.Count() > 0 && !a->Output.isEmpty()) {
            QStringList lines;
            list.FillCSVList(lines);
            WriteArchiveFile(a->Output, CsvFileBytes(lines));
            saved = true;
        }
    });
    // A cancelled search returns before any notice or list is printed.
    if (code == ExitCancelled)
        return code;
    // An empty list is reported on standard error, but the exit code is still the one FinishWith
    // returned.
    if (list.Count() == 0)
        QTextStream(stderr) << QStringLiteral("Brak danych") << "\n";
    else if (saved)
        PrintFileSaved(a->Output, QStringLiteral("towary"), QStringLiteral("Goods"), list.Count(), json);
    else if (a->Output.isEmpty())
        PrintList(list, json);
    return code;
}

} // namespace velmor::cli
