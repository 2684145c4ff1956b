#pragma once
// The rules behind the main window's open and save commands, kept free of widgets so that
// they can be checked without a window.

#include <QList>
#include <QString>
#include <QStringList>

namespace velmor::gui {

// What "Otwórz" opens for a file.
enum class TOpenKind {
    okPrintPreview,     // ".fp3" prepared report
    okReceiptCheck,     // ".rcp"
    okDailyReportCheck, // ".drp"
    okDumpFile,         // ".dmp", document window OpenFile
    okECBFile,          // ".ecb", document window OpenECBFile
    okTextView,         // anything else
};

struct TOpenRoute
{
    QString extension; // lower case, with the dot
    TOpenKind kind;
};

// The extension table; files not listed open in the text view.
const QList<TOpenRoute> &OpenRoutes();
// Compares the file's extension in lower case (".DMP" opens like ".dmp").
TOpenKind OpenKindForFile(const QString &fileName);

// Filter list of the "Otwórz" file dialog and the entry preselected in it.
QStringList OpenFileFilters();
int OpenFileDefaultFilterIndex();

// The two archived data sets a folder dialog can open.
enum class TDataFolderKind { dfECopy, dfFiscalMemory };

// The folder dialog's title for the kind.
QString DataFolderDialogTitle(TDataFolderKind kind);
// The message refusing the folder, or an empty text when it may be opened: an electronic-copy
// open refuses a path containing "FMDATA", a fiscal-memory open one containing "CDDATA",
// compared upper-cased.
QString DataFolderRefusal(const QString &folder, TDataFolderKind kind);

// What a child window saves, which decides the save dialog's filter.
enum class TSaveKind { skReceipt, skDailyReport, skText };

struct TSaveFilter
{
    QString filter;        // as the file dialog takes it
    QString defaultSuffix; // without the dot
};
TSaveFilter SaveFilterFor(TSaveKind kind);

} // namespace velmor::gui
