#pragma once
// The document window: one data set, shown on three pages ("Pliki", "Raport okresowy",
// "Paragony i Faktury") over the core's TPrintoutsData.
//
// The data set is shared with the worker threads that load it: a load (folder, card,
// periodic report) runs as a job on the data set while the window leaves it alone, and a
// window closed meanwhile simply lets the job end on its own copy of the pointer. A device
// download (IImportTarget) is run by the wizard; the window then refuses to close and asks
// the download to stop instead.

#include "devicejob.h"
#include "importtarget.h"
#include "mainform.h"
#include "printable.h"
#include "verifycommands.h"

#include "document/sourcetypes.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QTabWidget;

namespace velmor {
class IOperatorPrompt;
class TConfig;
class TLogger;
} // namespace velmor

namespace velmor::gui {

class TPrintoutsFilesPage;
class TPrintoutsReportPage;
class TPrintoutsSearchPage;

// The file dialogs and the desktop's viewer of the window, replaceable where no operator is
// present.
struct TDocumentDialogs
{
    // Empty when cancelled.
    std::function<QString(QWidget *parent, const QString &title, const QString &filter, const QString &suffix)>
        saveFileName;
    std::function<bool(const QString &path)> openDocument;
    // The print preview of lines under a title (the search results, the inventory list): a
    // child of the main window, or a window of its own outside one.
    std::function<void(QWidget *from, const QString &title, const QStringList &lines)> showLines;
};

class TQorSBPrinoutsForm : public QWidget, public IImportTarget, public IPrintableForm, public ISaveableForm
{
    Q_OBJECT
public:
    TQorSBPrinoutsForm(TConfig &config, IOperatorPrompt &prompt, TLogger *log = nullptr, QWidget *parent = nullptr);
    ~TQorSBPrinoutsForm() override;

    static constexpr const char *kHelpKeyword = "Generowanie raportów";

    // ---- openers: each starts a load on a worker and returns at once ----
    // An archived electronic-copy (SDCard) or fiscal-memory (FMData) folder.
    void OpenDataFolder(const QString &folder, TSourceTypes source);
    // A ".dmp" file or a cache file: one row.
    void OpenFile(const QString &fileName);
    // A binary ".ecb" file, converted to text first.
    void OpenECBFile(const QString &fileName);

    // A load or a download is running: the data set is not the window's to touch.
    bool isBusy() const;

    // ---- IImportTarget ----
    QWidget *Widget() override { return this; }
    TPrintoutsData &Data() override { return *m_data; }
    void DownloadStarted(std::function<void()> requestCancel) override;
    void DownloadFinished(bool success) override;

    // ---- IPrintableForm ----
    QStringList GetPrintoutLines() override;
    QString GetReportTitle() const override;

    // ---- ISaveableForm ("Zapisz" of the main window) ----
    TSaveKind SaveKind() const override { return TSaveKind::skText; }
    // The preview ("Pliki") or the periodic report ("Raport okresowy"); nothing on the
    // search page. A failure is shown to the operator.
    void SaveToFile(const QString &fileName) override;

    // ---- for the pages ----
    const TPrintoutsData &data() const { return *m_data; }
    TConfig &config() { return m_config; }
    IOperatorPrompt &prompt() { return m_prompt; }
    TLogger *log() { return m_log; }
    const TDocumentDialogs &dialogs() const { return m_dialogs; }
    void setDialogs(TDocumentDialogs dialogs);
    // The printer and boxes of "Weryfikacja" and "Sprawdź"; without a printer both do nothing.
    void setCheckServices(const TCheckServices &services);
    const TCheckServices &checkServices() const { return m_check; }

    // "Weryfikacja": the file of the current row, checked by the printer.
    void VerifyBTClick();
    // The file list's menu: "Weryfikacja pliku" (the whole file) and "Weryfikacja" (the
    // daily report check window in record mode).
    void mnuFileCheckClick();
    void mnuDailyReportCheckClick();
    // "Sprawdź": the receipt check window filled from the found document shown.
    QWidget *CheckReceiptBTClick();
    // Runs work on the data set on a worker; `after` runs on the GUI thread when it ended
    // well. A failure is shown, and the pages show the data set as the work left it. Ignored
    // while something else runs.
    void RunDataJob(std::function<void(TPrintoutsData &data)> work, std::function<void()> after = {});
    void setStatusText(const QString &text);

    QTabWidget *tabs() const { return m_tabs; }
    TPrintoutsFilesPage *filesPage() const { return m_filesPage; }
    TPrintoutsReportPage *reportPage() const { return m_reportPage; }
    TPrintoutsSearchPage *searchPage() const { return m_searchPage; }
    QString statusText() const;

Q_SIGNALS:
    // The pages show the data set again (after a load, a card choice, a report, a download).
    void refreshed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The current row's file when a check may start (a printer, nothing running); else empty.
    QString fileToCheck(TQorSBMainForm *&main);
    void startLoad(std::function<void(TPrintoutsData &data)> load);
    void setBusy(bool busy);
    void refreshFromData();
    void updatePages();
    void restoreViewState();
    void saveViewState() const;

    TConfig &m_config;
    IOperatorPrompt &m_prompt;
    TLogger *m_log = nullptr;
    std::shared_ptr<TPrintoutsData> m_data;
    TDocumentDialogs m_dialogs;
    TCheckServices m_check;

    QTabWidget *m_tabs = nullptr;
    TPrintoutsFilesPage *m_filesPage = nullptr;
    TPrintoutsReportPage *m_reportPage = nullptr;
    TPrintoutsSearchPage *m_searchPage = nullptr;
    QLabel *m_status = nullptr;

    QPointer<TDeviceJob> m_job;
    bool m_downloading = false;
    bool m_closeWhenDone = false;
    bool m_dumpPages = false; // a single file: search and periodic page both shown
    std::function<void()> m_requestCancel;
};

// The preview's printout filter of the data sets the window opens.
QStringList DocumentPreviewLines(const QString &fileName);

} // namespace velmor::gui
