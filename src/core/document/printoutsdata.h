#pragma once
// The data set behind a document window: what it was opened from, the files it lists, the
// card list and the preview text. OpenData is the one entry point that loads it, whatever
// the source; the window (or the command line) only shows the result.
//
// OpenData and the listing operations may run on a worker thread: they report through the
// OnUpdateStatus/OnProgress callbacks, ask every question through the operator prompt and
// stop on the cancel token (after the operator confirms). The table is a plain list; the
// window shows a copy of it through TPrintoutsModel.

#include "archive/fmrecord.h"
#include "archive/idfile.h"
#include "common/cancel.h"
#include "common/datetime.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "document/cardlist.h"
#include "document/printoutstable.h"
#include "document/sourcetypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmor {

class IDownloadFlow;
class TConfig;
class TImportLock;
class TDailyReportFormatter;
struct TReportFileHeader;

// Turns a file into printout lines for the preview (the electronic-copy extractor); raises
// when the file cannot be filtered, and the preview then shows the plain file.
using TPrintoutFilter = std::function<QStringList(const QString &fileName)>;

// The plain text of a file, decoded from Windows-1250, CR LF made LF; empty when it cannot
// be read (ReadWholeFile, MaxDocumentFileSize).
QString ReadPlainFileText(const QString &fileName);

// The preview text of a file: the filtered printout lines without the "42000000" and
// "40000000" control lines, or the plain file for a taximeter ("CorvaTaxiE"), without a
// filter or when the filter fails. Raises velmor::Exception, naming the file, when it cannot
// be read at all: missing, not a regular file, too large (common/filereading.h).
QString PreviewFileText(const QString &fileName, const QString &deviceName, const TPrintoutFilter &filter);

// The daily-report number of a listed file: its first four characters as a positive
// number; -1 when they are not a number.
int FileNumberOf(const QString &fileName);

class TPrintoutsData
{
public:
    using StatusCallback = std::function<void(const QString &fileName, const QString &text, int retryCount)>;
    using ProgressCallback = std::function<void(qint64 position, qint64 maximum)>;

    TPrintoutsData(TConfig &config, IOperatorPrompt &prompt, TLogger *log = nullptr);
    ~TPrintoutsData();
    TPrintoutsData(const TPrintoutsData &) = delete;
    TPrintoutsData &operator=(const TPrintoutsData &) = delete;

    // ---- set by the opener before OpenData ----
    QString DeviceFolder;             // folder to open, a typed unique number, or empty
    TSourceTypes FSourceIndex = SDCard;
    eRangeType RangeType = rtFromNumber;
    TDateTime FromDate;
    TDateTime ToDate;
    int FromNo = 0;
    int ToNo = MaxReportNumber;
    bool FullRange = false;
    bool OnlyNew = false;
    QString FExternalData;            // external target folder of the automatic download
    StatusCallback OnUpdateStatus;
    ProgressCallback OnProgress;

    void SetCancelToken(CancelToken *token) { m_cancel = token; }
    CancelToken *cancelToken() const { return m_cancel; }
    // Flows are not owned; the first one that serves the source is used.
    void AddDownloadFlow(IDownloadFlow *flow);
    // The preview's printout filter (the electronic-copy extractor once it exists).
    void SetPrintoutFilter(TPrintoutFilter filter) { m_filter = std::move(filter); }

    // ---- operations ----
    // Loads the data set from its source. Errors propagate to the opener; FLoading is
    // cleared in every case.
    void OpenData();
    void ReadFiscalNo();
    void OpenDataFromFiles();
    void CopyDataFromFiles();
    void ExtractDataFromFiles();
    void OpenDataFromFMFiles();
    void OpenFile(const QString &fileName);
    void OpenECBFile(const QString &fileName);
    // Lists the archived files of the device numbered fromNo..toNo; returns the highest number
    // of a file that reads whole (an empty or cut file does not count). Deletes nothing.
    int AddExistingFiles(int fromNo, int toNo, const QByteArray &uniqueNo);
    void SetNewRangeOnly();
    // Every report number, the table listed anew: a whole download. A fiscal-memory "Nowe
    // dane" run that cannot continue the archived set falls back on it.
    void SetWholeRange();
    // The archive device folder (with a trailing "/"), created when missing. While OpenData
    // runs, the folder's import lock is taken too and held until OpenData ends: another run
    // into the folder is waited for (ImportLockWaitMs, with a status line), then the run
    // ends with "Trwa inny import do tego urządzenia".
    QString CreateDataDir(const QByteArray &fiscalNo, bool eCopy, bool fiscal);
    // True when the operator asked to stop (the cancel token is set) and confirms it.
    bool UserCancel();

    // ---- the card list ----
    QStringList CardList() const { return m_cardList; }
    int GetCardIndex() const { return m_cardIndex; }
    // Back to the single entry "Wszystkie".
    void ResetCardList();
    // "Wszystkie" and one entry per entry of the ID-file reader; "Wszystkie" selected.
    void RebuildCardList();
    TNumberRange GetNumberRangeForCard(int cardIndex) const;
    // Lists the archived files of the chosen card and prepares their analysis.
    void SelectCard(int cardIndex);

    // ---- the printouts table ----
    const QList<TPrintoutRow> &Rows() const { return m_rows; }
    int RowCount() const { return int(m_rows.size()); }
    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row);
    void ClearRows();
    void AddRow(int printoutNo, const QString &file, TDateTime date);
    void RemoveLastRow();

    // ---- preview ----
    // Shows a file in the preview (the text is kept in PreviewText).
    void ShowFile(const QString &fileName);
    QString PreviewText() const { return m_previewText; }
    // The periodic report view's text ("range.txt" of a fiscal-memory folder).
    QString RangeReportText() const { return m_rangeReportText; }
    void SetRangeReportText(const QString &text) { m_rangeReportText = text; }
    // 0 "Pełne dane", 1 "Podsumowanie".
    int ViewType() const { return m_viewType; }
    void SetViewType(int viewType) { m_viewType = viewType; }

    // Where the preview's caret goes for a row with a StartLine (45 characters a line).
    static std::optional<int> PreviewCaretPosition(const TPrintoutRow &row);

    // The pages of the document window, for SaveToFile.
    enum TDocumentPage { dpFiles, dpRangeReport, dpSearch };
    // Writes the preview's text ("Pliki") or the periodic report's ("Raport okresowy") as a
    // Windows-1250 file, whole or not at all; the search page saves nothing. Raises
    // velmor::Exception when the file cannot be written.
    void SaveToFile(const QString &fileName, TDocumentPage page) const;

    // Callback for the electronic-copy text extractor: every record goes to the formatter,
    // a tax-rate change through AddTaxChange first.
    void AddRecord(RFMRecord record);

    // ---- state for the window and the flows ----
    QString Caption() const { return m_caption; }
    // The search page's list caption: "  Zakres nr wydruku (first - last)".
    QString SearchRangeCaption() const { return m_searchRangeCaption; }
    bool Loading() const { return FLoading; }
    bool ClearData() const { return FClearData; }
    void SetClearData(bool on) { FClearData = on; }
    bool ECopy() const { return FECopy; }
    QByteArray FiscalNo() const { return FFiscalNo; }
    bool IsFiscal() const { return FIsFiscal; }
    void SetIsFiscal(bool on) { FIsFiscal = on; }
    bool IsClosed() const { return FIsClosed; }
    void SetIsClosed(bool on) { FIsClosed = on; }
    QString DeviceName() const { return FDeviceName; }
    void SetDeviceName(const QString &name) { FDeviceName = name; }
    bool NewData() const { return FNewData; }
    // A download marks every file it adds; NewFileCount() counts the marks since OpenData.
    void SetNewData(bool on)
    {
        FNewData = on;
        m_newFileCount = on ? m_newFileCount + 1 : 0;
    }
    int NewFileCount() const { return m_newFileCount; }
    bool DumpFile() const { return FDumpFile; }
    void SetDumpFile(bool on) { FDumpFile = on; }
    QString SaveFilePath() const { return FSaveFilePath; }
    void SetSaveFilePath(const QString &path) { FSaveFilePath = path; }
    bool NewCalcTax() const { return FNewCalcTax; }
    void SetNewCalcTax(bool on) { FNewCalcTax = on; }
    int DailyReportVersion() const { return FDailyReportVersion; }
    void SetDailyReportVersion(int v) { FDailyReportVersion = v; }
    bool FirstTaxRate() const { return FFirstTaxRate; }
    // Pages: the receipt search with an electronic copy, the periodic report without it
    // (and for a fiscal-memory folder).
    bool SearchPageVisible() const { return FECopy; }
    bool RangeReportPageVisible() const { return m_rangeReportPageVisible; }

    TIDFileReader &IDFileReader() { return FIDFileReader; }
    const TIDFileReader &IDFileReader() const { return FIDFileReader; }
    TDailyReportFormatter &DailyReportFormatter() { return *FDailyReportFormatter; }
    TConfig &Config() { return m_config; }
    IOperatorPrompt &Prompt() { return m_prompt; }
    TLogger *Log() { return m_log; }

    // Events out.
    void UpdateStatus(const QString &fileName, const QString &text, int retryCount = -1);
    void UpdateProgress(qint64 position, qint64 maximum);

private:
    IDownloadFlow *flowFor(TSourceTypes source) const;
    IDownloadFlow &requireFlow(TSourceTypes source) const;
    void runFlowDownload();
    void extractDataFromFilesImpl();
    void openDataFromFMFilesImpl();
    void log(const QString &label, const QString &text);
    void lockDeviceFolder(const QString &dir);

    TConfig &m_config;
    IOperatorPrompt &m_prompt;
    TLogger *m_log = nullptr;
    CancelToken *m_cancel = nullptr;
    QList<IDownloadFlow *> m_flows;
    TPrintoutFilter m_filter;

    bool FLoading = false;
    bool FClearData = true;
    bool FECopy = false;
    QByteArray FFiscalNo;
    bool FIsFiscal = false;
    bool FIsClosed = false;
    QString FDeviceName;
    bool FNewData = false;
    int m_newFileCount = 0;
    bool FDumpFile = false;
    QString FSaveFilePath;
    bool FNewCalcTax = false;
    int FDailyReportVersion = 0;
    bool FFirstTaxRate = false;
    TIDFileReader FIDFileReader;
    std::unique_ptr<TDailyReportFormatter> FDailyReportFormatter;

    QList<TPrintoutRow> m_rows;
    int m_currentRow = -1;
    QStringList m_cardList;
    int m_cardIndex = 0;
    QString m_caption = QStringLiteral("Wydruki");
    QString m_searchRangeCaption;
    QString m_previewText;
    QString m_rangeReportText;
    int m_viewType = 0;
    bool m_rangeReportPageVisible = false;
    bool m_lockFolders = false; // OpenData runs: device folders it creates are locked
    std::vector<std::unique_ptr<TImportLock>> m_importLocks;
};

} // namespace velmor
