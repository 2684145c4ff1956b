/*
 * Decides what the open command does with a file and supplies the texts and filters that the open,
 * folder and save dialogs show. A file is routed by its lower-cased extension, and any extension
 * missing from the table falls back to the text view. An archived data folder is refused when its
 * path names the other data set, and each save kind has its own filter and default suffix.
 */
#include "openrules.h"

#include <QFileInfo>

namespace velmor::gui {

const QList<TOpenRoute> &OpenRoutes()
{
    // The table is built once, on the first call, as a function-local static; its extensions are
    // stored lower case with the dot, so they compare directly with what OpenKindForFile derives.
    static const QList<TOpenRoute> routes{
        {QStringLiteral(".fp3"), TOpenKind::okPrintPreview},
        {QStringLiteral(".rcp"), TOpenKind::okReceiptCheck},
        {QStringLiteral(".drp"), TOpenKind::okDailyReportCheck},
        {QStringLiteral(".dmp"), TOpenKind::okDumpFile},
        {QStringLiteral(".ecb"), TOpenKind::okECBFile},
    };
    return routes;
}

TOpenKind OpenKindForFile(const QString &fileName)
{
    // The extension is what follows the last dot of the name, not of the folder path.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name with no dot, such as "README", opens as text.
    if (dot < 0)
        return TOpenKind::okTextView;
    // mid(dot) keeps the dot: "Z.Report.DMP" gives ".dmp", which routes to okDumpFile, while "x."
    // gives ".", which matches no route and falls to text.
    const QString ext = name.mid(dot).toLower();
    for (const auto &route : OpenRoutes())
        if (route.extension == ext)
            return route.kind;
    return TOpenKind::okTextView;
}

QStringList OpenFileFilters()
{
    return {
        QStringLiteral("Pliki raportów (*.fp3)"),
        QStringLiteral("Pliki paragonów (*.rcp)"),
        QStringLiteral("Pliki raportów dobowych (*.drp)"),
        QStringLiteral("Plik tekstowy (*.txt)"),
        QStringLiteral("Wszystkie Pliki (*)"),
    };
}

int OpenFileDefaultFilterIndex()
{
    // The index is zero-based into OpenFileFilters, so the receipt filter "*.rcp" is preselected.
    return 1;
}

QString DataFolderDialogTitle(TDataFolderKind kind)
{
    return kind == TDataFolderKind::dfECopy ? QStringLiteral("Wybór katalogu kopii Elektronicznej")
                                            : QStringLiteral("Wybór katalogu pamięci fiskalnej");
}

QString DataFolderRefusal(const QString &folder, TDataFolderKind kind)
{
    // Upper-casing makes the test ignore case: a path such as "c:/fmdata/x" is refused for an
    // electronic-copy open.
    const QString upper = folder.toUpper();
    if (kind == TDataFolderKind::dfECopy) {
        if (upper.contains(QLatin1String("FMDATA")))
            return QStringLiteral("To jest katalog z danymi z pamięci fiskalnej");
    } else {
        if (upper.contains(QLatin1String("CDDATA")))
            return QStringLiteral("To jest katalog z danymi kopii elektronicznej");
    }
    return {};
}

TSaveFilter SaveFilterFor(TSaveKind kind)
{
    switch (kind) {
    case TSaveKind::skReceipt:
        return {QStringLiteral("Pliki paragonów (*.rcp)"), QStringLiteral("rcp")};
    case TSaveKind::skDailyReport:
        return {QStringLiteral("Pliki raportów dobowych (*.drp)"), QStringLiteral("drp")};
    case TSaveKind::skText:
        // Breaks out of the switch to the text filter, which is also what any value outside the
        // three cases gets.
        break;
    }
    return {QStringLiteral("Pliki tekstowe (*.txt)"), QStringLiteral("txt")};
}

} // namespace velmor::gui
