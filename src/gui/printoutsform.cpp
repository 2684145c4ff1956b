/*
 * Builds the printouts window: three tab pages over one shared data set, a status line and
 * replaceable file dialogs. Every load and data change runs as a background job. RunDataJob lets
 * only one job or wizard download run at a time, marks all pages busy and forwards the data set's
 * status text. When the job finishes, it refreshes every page from the data set and then reports a
 * failure or runs a follow-up. Closing during a download first asks for cancellation and closes
 * once it ends. The window also acts as a printable form, giving the active page's lines and
 * title, and launches printer checks through the main window.
 */
#include "printoutsform.h"

#include "devicejob.h"
#include "previewform.h"
#include "printcommands.h"
#include "printoutsfilespage.h"
#include "printoutsformhelp.h"
#include "printoutsreportpage.h"
#include "printoutssearchpage.h"
#include "windowplacement.h"

#include "analysis/dailyreportextractor.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "common/messages.h"
#include "document/printoutsdata.h"
#include "reports/dailyreportformatter.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velmor::gui {

QStringList DocumentPreviewLines(const QString &fileName)
{
    // The two true flags go to FilterECopyFile as given; this function serves both as the data
    // set's printout filter and as the files page's preview reader.
    return TDailyReportExtractor::FilterECopyFile(fileName, true, true);
}

namespace {

// The values follow the order in which the constructor adds the tabs and are used as tab indices.
enum TPage { pgFiles, pgReport, pgSearch };

QString defaultSaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &suffix)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    // Cancelling, or accepting with no file selected, yields an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// The print preview in the main window's frame, or a window of its own outside one.
void defaultShowLines(QWidget *from, const QString &title, const QStringList &lines)
{
    // Inside a main window the preview becomes its child; otherwise it is a free 800×900 window
    // that deletes itself when closed.
    if (TQorSBMainForm *main = MainFormOf(from)) {
        OpenPrintPreview(*main, lines, title);
        return;
    }
    TMyPreviewForm *preview = CreatePrintPreview(lines, title);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->resize(800, 900);
    preview->show();
}

// Keys of the view state kept with the window's placement.
const QString kTabKey = QStringLiteral("Tab");
// Splitter keys end with the splitter's object name, e.g. "Splitter.FilesSplitter".
const QString kSplitterKey = QStringLiteral("Splitter.");

} // namespace

TQorSBPrinoutsForm::TQorSBPrinoutsForm(TConfig &config, IOperatorPrompt &prompt, TLogger *log, QWidget *parent)
    : QWidget(parent), m_config(config), m_prompt(prompt), m_log(log),
      m_data(std::make_shared<TPrintoutsData>(config, prompt, log))
{
    setObjectName(QStringLiteral("QorSBPrinoutsForm"));
    setWindowTitle(QStringLiteral("Wydruki"));
    setProperty(kHelpKeywordProperty, QString::fromUtf8(kHelpKeyword));
    setProperty(kPlacementNameProperty, QStringLiteral("QorSBPrinoutsForm"));
    m_data->SetPrintoutFilter(&DocumentPreviewLines);

    // These are the defaults; setDialogs replaces only the ones it is given.
    m_dialogs.saveFileName = &defaultSaveFileName;
    m_dialogs.openDocument = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    m_dialogs.showLines = &defaultShowLines;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    m_filesPage = new TPrintoutsFilesPage(*this);
    m_reportPage = new TPrintoutsReportPage(*this);
    m_searchPage = new TPrintoutsSearchPage(*this);
    m_tabs->addTab(m_filesPage, QStringLiteral("Pliki"));
    m_tabs->addTab(m_reportPage, QStringLiteral("Raport okresowy"));
    m_tabs->addTab(m_searchPage, QStringLiteral("Paragony i Faktury"));
    layout->addWidget(m_tabs);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLB"));
    layout->addWidget(m_status);
    connect(m_filesPage, &TPrintoutsFilesPage::verifyRequested, this, &TQorSBPrinoutsForm::VerifyBTClick);
    connect(m_filesPage, &TPrintoutsFilesPage::fileCheckRequested, this, &TQorSBPrinoutsForm::mnuFileCheckClick);
    connect(m_filesPage, &TPrintoutsFilesPage::dailyReportCheckRequested, this,
            &TQorSBPrinoutsForm::mnuDailyReportCheckClick);
    connect(m_searchPage, &TPrintoutsSearchPage::checkRequested, this, &TQorSBPrinoutsForm::CheckReceiptBTClick);
    // View state is restored only after every page exists, since it looks up their named
    // splitters. With nothing loaded yet, updatePages shows every tab.
    restoreViewState();
    updatePages();
}

TQorSBPrinoutsForm::~TQorSBPrinoutsForm() = default;

void TQorSBPrinoutsForm::setCheckServices(const TCheckServices &services)
{
    m_check = services;
    // Checks fall back to the window's own prompt when the services bring none.
    if (!m_check.prompt)
        m_check.prompt = &m_prompt;
}

void TQorSBPrinoutsForm::setDialogs(TDocumentDialogs dialogs)
{
    // An empty function leaves the current dialog in place, so a caller can replace just one.
    if (dialogs.saveFileName)
        m_dialogs.saveFileName = std::move(dialogs.saveFileName);
    if (dialogs.openDocument)
        m_dialogs.openDocument = std::move(dialogs.openDocument);
    if (dialogs.showLines)
        m_dialogs.showLines = std::move(dialogs.showLines);
}

// ---------------------------------------------------------------- loads

void TQorSBPrinoutsForm::OpenDataFolder(const QString &folder, TSourceTypes source)
{
    // The folder is normalised before the worker sees it, and the lambda captures copies rather
    // than the caller's string.
    const QString dir = QDir::cleanPath(folder);
    startLoad([dir, source](TPrintoutsData &data) {
        data.DeviceFolder = dir;
        data.FSourceIndex = source;
        data.FullRange = true;
        data.OpenData();
    });
}

void TQorSBPrinoutsForm::OpenFile(const QString &fileName)
{
    // With a single file opened, both optional tabs stay visible whatever the data set reports.
    m_dumpPages = true;
    startLoad([fileName](TPrintoutsData &data) {
        data.OpenFile(fileName);
        // Unlike OpenECBFile, this sets row 0 without checking the row count.
        data.SetCurrentRow(0);
    });
}

void TQorSBPrinoutsForm::OpenECBFile(const QString &fileName)
{
    m_dumpPages = true;
    startLoad([fileName](TPrintoutsData &data) {
        data.OpenECBFile(fileName);
        if (data.RowCount() > 0)
            data.SetCurrentRow(0);
    });
}

void TQorSBPrinoutsForm::startLoad(std::function<void(TPrintoutsData &data)> load)
{
    RunDataJob(std::move(load));
}

void TQorSBPrinoutsForm::RunDataJob(std::function<void(TPrintoutsData &data)> work, std::function<void()> after)
{
    // A second job started while one runs or a download is under way is dropped without any
    // message.
    if (isBusy())
        return;
    setBusy(true);
    // The job keeps the data set alive: a window closed under it frees nothing the worker uses.
    std::shared_ptr<TPrintoutsData> data = m_data;
    m_job = TDeviceJob::Start([data, work = std::move(work)](TDeviceJob::TContext &context) {
        // Status reports from the data set go to the job context, which emits statusChanged. The
        // TCallbacks guard clears the callback when the job body ends, even by an exception, so it
        // never refers to a finished context.
        data->OnUpdateStatus = [&context](const QString &, const QString &text, int) { context.status(text); };
        struct TCallbacks
        {
            TPrintoutsData &data;
            ~TCallbacks() { data.OnUpdateStatus = nullptr; }
        } restore{*data};
        work(*data);
    });
    connect(m_job, &TDeviceJob::statusChanged, this, &TQorSBPrinoutsForm::setStatusText);
    TDeviceJob *job = m_job;
    connect(job, &TDeviceJob::finished, this, [this, job, after = std::move(after)]() {
        // The result is read before setBusy(false) clears m_job; the local job pointer stays valid
        // in this handler.
        const TDeviceJob::TResult result = job->Result();
        setBusy(false);
        // Pages are refreshed on every outcome, failures included, before any error box or
        // follow-up.
        refreshFromData();
        if (result.Outcome == TDeviceJob::TOutcome::Failed)
            ShowError(m_prompt, result.Message);
        else if (after)
            after();
        // A close deferred during a download is carried out now.
        if (m_closeWhenDone)
            close();
    });
}

bool TQorSBPrinoutsForm::isBusy() const
{
    // Busy means that a wizard download is under way or a job pointer is held.
    return m_downloading || m_job;
}

void TQorSBPrinoutsForm::setBusy(bool busy)
{
    // m_job is cleared before the pages are told, so isBusy already reports idle when they react;
    // when idle, the status line is cleared as well.
    if (!busy)
        m_job = nullptr;
    m_filesPage->SetBusy(busy);
    m_reportPage->SetBusy(busy);
    m_searchPage->SetBusy(busy);
    if (!busy)
        setStatusText(QString());
}

void TQorSBPrinoutsForm::setStatusText(const QString &text)
{
    // Paths in the status text are shown with the platform's separators.
    m_status->setText(QDir::toNativeSeparators(text));
}

QString TQorSBPrinoutsForm::statusText() const
{
    return m_status->text();
}

void TQorSBPrinoutsForm::refreshFromData()
{
    // The caption comes from the data set, and tab visibility is worked out again before the pages
    // refresh.
    setWindowTitle(m_data->Caption());
    updatePages();
    m_filesPage->Refresh();
    m_reportPage->Refresh();
    m_searchPage->Refresh();
    Q_EMIT refreshed();
}

void TQorSBPrinoutsForm::updatePages()
{
    // Until a data set is loaded every page is there; then the data set decides.
    const bool loaded = m_data->RowCount() > 0 || !m_data->FiscalNo().isEmpty();
    // E.g. a loaded data set with SearchPageVisible false, and no single file opened, hides the
    // search tab.
    const bool search = !loaded || m_dumpPages || m_data->SearchPageVisible();
    const bool report = !loaded || m_dumpPages || m_data->RangeReportPageVisible();
    m_tabs->setTabVisible(pgSearch, search);
    m_tabs->setTabVisible(pgReport, report);
    // If the current tab has just been hidden, the files tab is shown instead.
    if (loaded && !m_tabs->isTabVisible(m_tabs->currentIndex()))
        m_tabs->setCurrentIndex(pgFiles);
}

// ---------------------------------------------------------------- download by the wizard

void TQorSBPrinoutsForm::DownloadStarted(std::function<void()> requestCancel)
{
    // A download counts as busy without any job, so RunDataJob refuses work until
    // DownloadFinished.
    m_downloading = true;
    m_requestCancel = std::move(requestCancel);
    setBusy(true);
}

void TQorSBPrinoutsForm::DownloadFinished(bool)
{
    // Whatever the outcome, the window shows what arrived.
    m_downloading = false;
    m_requestCancel = nullptr;
    setBusy(false);
    refreshFromData();
    if (m_closeWhenDone)
        close();
}

void TQorSBPrinoutsForm::closeEvent(QCloseEvent *event)
{
    if (m_downloading) {
        // The operator must see how the device was left: stop first, close afterwards.
        m_closeWhenDone = true;
        setStatusText(QStringLiteral("Przerywanie…"));
        // The cancel callback may be empty; the close is deferred all the same.
        if (m_requestCancel)
            m_requestCancel();
        event->ignore();
        return;
    }
    // A read-only load ends on its own; its result dies with the window. A window the
    // operator never saw (the automatic download's) keeps nobody's layout.
    if (isVisible())
        saveViewState();
    QWidget::closeEvent(event);
}

// The named splitters of the pages are kept; unnamed ones are a page's own business.
void TQorSBPrinoutsForm::restoreViewState()
{
    const QString name = property(kPlacementNameProperty).toString();
    const QVariant tab = ReadWindowState(name, kTabKey);
    if (tab.isValid())
        m_tabs->setCurrentIndex(qBound(0, tab.toInt(), m_tabs->count() - 1));
    for (QSplitter *splitter : findChildren<QSplitter *>()) {
        if (splitter->objectName().isEmpty())
            continue;
        const QVariant state = ReadWindowState(name, kSplitterKey + splitter->objectName());
        // A splitter with no saved state keeps its built-in sizes.
        if (state.isValid())
            splitter->restoreState(state.toByteArray());
    }
}

void TQorSBPrinoutsForm::saveViewState() const
{
    const QString name = property(kPlacementNameProperty).toString();
    WriteWindowState(name, kTabKey, m_tabs->currentIndex());
    for (const QSplitter *splitter : findChildren<QSplitter *>()) {
        if (!splitter->objectName().isEmpty())
            WriteWindowState(name, kSplitterKey + splitter->objectName(), splitter->saveState());
    }
}

// ---------------------------------------------------------------- checks with the printer

QString TQorSBPrinoutsForm::fileToCheck(TQorSBMainForm *&main)
{
    main = MainFormOf(this);
    const int row = m_filesPage->currentRow();
    // Each of these gives an empty name, and the callers then do nothing: no main window, no
    // printer service, a running job, or no current row.
    if (!main || !m_check.printer || isBusy() || row < 0)
        return QString();
    return m_filesPage->model()->row(row).File;
}

void TQorSBPrinoutsForm::VerifyBTClick()
{
    TQorSBMainForm *main = nullptr;
    const QString file = fileToCheck(main);
    if (!file.isEmpty())
        RunFileVerification(*main, m_check, file);
}

void TQorSBPrinoutsForm::mnuFileCheckClick()
{
    TQorSBMainForm *main = nullptr;
    const QString file = fileToCheck(main);
    if (!file.isEmpty())
        VerifyFile(*main, m_check, file);
}

void TQorSBPrinoutsForm::mnuDailyReportCheckClick()
{
    TQorSBMainForm *main = nullptr;
    const QString file = fileToCheck(main);
    // The data set's electronic-copy flag is passed along with the request.
    if (!file.isEmpty())
        VerifyDailyReport(*main, m_check, file, false, m_data->ECopy());
}

QWidget *TQorSBPrinoutsForm::CheckReceiptBTClick()
{
    TQorSBMainForm *main = MainFormOf(this);
    const TSearchResultRow *row = m_searchPage->currentResult();
    // Returns the opened check window, or nullptr when there is no main window, no printer service
    // or no chosen result.
    if (!main || !m_check.printer || !row)
        return nullptr;
    return OpenReceiptCheck(*main, m_check, row->File, row->PrintoutNo);
}

// ---------------------------------------------------------------- printing and saving

QStringList TQorSBPrinoutsForm::GetPrintoutLines()
{
    // While a job or download runs, nothing is offered for printing.
    if (isBusy())
        return {};
    switch (m_tabs->currentIndex()) {
    case pgFiles: {
        const QString text = m_filesPage->previewText();
        // An empty text gives an empty list rather than one empty line, which the print commands
        // treat as nothing to print.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    case pgReport: {
        const QString text = m_reportPage->reportText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    case pgSearch:
        return m_searchPage->PrintLines();
    default:
        return {};
    }
}

QString TQorSBPrinoutsForm::GetReportTitle() const
{
    // The fiscal number is read as Latin-1 and appears in every title.
    const QString fiscalNo = QString::fromLatin1(m_data->FiscalNo());
    switch (m_tabs->currentIndex()) {
    case pgFiles: {
        const int row = m_filesPage->currentRow();
        if (row < 0)
            return QString();
        const auto &r = m_filesPage->model()->row(row);
        // A row with no printout number shows 0, e.g. "Raport dobowy nr 0 (…)".
        return QStringLiteral("Raport dobowy nr %1 (%2)").arg(r.PrintoutNo.value_or(0)).arg(fiscalNo);
    }
    case pgReport: {
        // The title spans two lines separated by CR LF; the second line names the kind of range.
        QString title = QStringLiteral("Raport okresowy (%1)\r\nZakres wg ").arg(fiscalNo);
        if (m_data->RangeType == rtFromNumber)
            return title + QStringLiteral("numerów: %1 - %2").arg(m_data->FromNo).arg(m_data->ToNo);
        // Dates use the system's short date format.
        const QString format = TFormatSettings::system().ShortDateFormat;
        return title + QStringLiteral("dat: %1 - %2")
                           .arg(m_data->FromDate.date().toString(format), m_data->ToDate.date().toString(format));
    }
    case pgSearch:
        return m_searchPage->ReportTitle(fiscalNo);
    default:
        return QString();
    }
}

void TQorSBPrinoutsForm::SaveToFile(const QString &fileName)
{
    QString text;
    switch (m_tabs->currentIndex()) {
    case pgFiles:
        text = m_filesPage->previewText();
        break;
    case pgReport:
        text = m_reportPage->reportText();
        break;
    default:
        return; // the search page saves nothing
    }
    try {
        // Errors from SaveReportLines are shown to the operator rather than passed on. Unlike
        // GetPrintoutLines, an empty text is still saved, as one empty line.
        SaveReportLines(fileName, text.split(QLatin1Char('\n')));
    } catch (const Exception &e) {
        ShowError(m_prompt, e.message());
    }
}

} // namespace velmor::gui
