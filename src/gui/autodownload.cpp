/*
 * Drives the window program's automatic download. StartAutoDownload arms the timer, and each
 * timeout calls AutoDownloadTimerTimer, which stops the timer and either ends at once as Skipped
 * or starts a run. A run hides a new document window, takes the device link and starts a
 * TDeviceJob that calls RunAutoDownload on the worker. When the job finishes, downloadFinished
 * reports to the window, may show a balloon or close the program, closes the window, releases the
 * link and calls endRun, which re-arms the timer and emits runEnded. m_target and m_targetWidget
 * describe the current run and are cleared by closeRunWindow.
 */
#include "autodownload.h"

#include "devicejob.h"
#include "mainform.h"

#include "common/messages.h"
#include "config/config.h"
#include "document/connection.h"
#include "document/downloadflows.h"
#include "document/printoutsdata.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QSystemTrayIcon>
#include <QTimer>

namespace velmor::gui {

namespace {

// The frame's sub-window around a document window, or the window itself.
QWidget *FrameOf(QWidget *widget)
{
    // A document window inside the main window's MDI area has a QMdiSubWindow parent, and hiding
    // or closing must act on that frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(widget->parentWidget()))
        return sub;
    return widget;
}

} // namespace

TAutoDownload::TAutoDownload(TQorSBMainForm &form, TAutoDownloadServices services)
    : QObject(&form), m_form(form), m_services(std::move(services)), m_timer(new QTimer(this)),
      m_clock([] { return QTime::currentTime(); })
{
    m_timer->setObjectName(QStringLiteral("AutoDownloadTimer"));
    // The timer repeats, but each timeout stops it at once, so the next period is counted from the
    // end of the run, when endRun re-arms it.
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &TAutoDownload::AutoDownloadTimerTimer);
}

TAutoDownload::~TAutoDownload() = default;

void TAutoDownload::StartAutoDownload()
{
    // The settings are read from the configuration at every arming, so a changed period or switch
    // applies from the next one.
    const TAutoDownloadSettings settings = TAutoDownloadSettings::From(m_services.config);
    if (settings.Enabled)
        m_timer->start(settings.PeriodMs());
    else
        m_timer->stop();
}

bool TAutoDownload::Running() const
{
    // The QPointer becomes null once the job object is deleted, which also counts as not running.
    return m_job && m_job->Running();
}

void TAutoDownload::AutoDownloadTimerTimer()
{
    m_timer->stop();
    // Cleared so lastRunEnd() never shows an earlier run's end; only a successful run sets it
    // again.
    m_lastEnd = {};
    const TAutoDownloadSettings settings = TAutoDownloadSettings::From(m_services.config);
    if (!runAllowed(settings)) {
        endRun(TRunOutcome::Skipped);
        return;
    }
    startRun(settings);
}

bool TAutoDownload::runAllowed(const TAutoDownloadSettings &settings) const
{
    if (!AutoDownloadTimeReached(settings, m_clock()))
        return false;
    // An open auto-download window means a run is still closing, and a busy link means another
    // device operation is in progress.
    if (m_form.autoDownloadForm() || Running() || m_form.DeviceLink().Busy())
        return false;
    // The wizard, the burn dialog and the settings are modal and may be using the drivers:
    // one device operation at a time, the next period tries again.
    return QApplication::activeModalWidget() == nullptr;
}

void TAutoDownload::startRun(const TAutoDownloadSettings &settings)
{
    // An empty factory, or one returning null, ends the run as Failed with a message.
    m_target = m_services.makeTarget ? m_services.makeTarget() : nullptr;
    if (!m_target) {
        endRun(TRunOutcome::Failed, QStringLiteral("Brak okna dokumentu"));
        return;
    }
    m_targetWidget = m_target->Widget();
    FrameOf(m_targetWidget)->hide(); // the run works unseen
    m_form.setAutoDownloadForm(m_targetWidget);

    m_form.DeviceLink().TryTake(); // free: runAllowed saw to it

    TPrintoutsData &data = m_target->Data();
    TDownloadFlows &flows = m_services.flows;
    // The flows are registered on the data set with the cash-register setting before the worker
    // starts.
    flows.RegisterOn(data, settings.CashRegister);
    TConnection &connection = m_services.connection;
    // The port name is copied into the worker's closure; the connection itself is captured by
    // reference.
    const QByteArray portName = connection.printer().PortName();
    // The shared end record outlives startRun: the worker fills it and the finished handler reads
    // it.
    auto end = std::make_shared<TAutoRunEnd>();
    // The data set belongs to the worker until the job has finished.
    m_job = TDeviceJob::Start([&data, &connection, settings, portName, end](TDeviceJob::TContext &) {
        *end = RunAutoDownload(settings, data,
                               [&](bool forPrinter) { connection.OpenPort(portName, forPrinter); });
    });
    // Cancelling the job cancels the flows' token, which downloadFinished later reads back through
    // Cancelled().
    m_job->SetCancelHandler([&flows]() { flows.cancelToken().cancel(); });
    connect(m_job, &TDeviceJob::finished, this, [this, end]() { downloadFinished(end); });
    // The lambda holds its own QPointer to the job, so cancelling after the job object is gone
    // does nothing.
    m_target->DownloadStarted([job = m_job]() {
        if (job)
            job->Cancel();
    });
}

void TAutoDownload::downloadFinished(const std::shared_ptr<TAutoRunEnd> &end)
{
    const TDeviceJob::TResult result = m_job ? m_job->Result() : TDeviceJob::TResult{};
    // A job that ends Ok after a cancellation counts as Cancelled, not Done.
    const bool success = result.Outcome == TDeviceJob::TOutcome::Ok && !m_services.flows.Cancelled();
    // If the run's window has already been destroyed, the target is not told.
    if (m_targetWidget)
        m_target->DownloadFinished(success);
    if (success) {
        m_lastEnd = *end;
        if (end->ShowBalloon) {
            const QString title = m_form.windowTitle();
            const QString text = QString::fromUtf8(kNewDataBalloon);
            m_form.trayIcon()->showMessage(title, text, QSystemTrayIcon::Information);
            Q_EMIT balloonShown(title, text);
        }
        // The program ends once control is back in the event loop, after this run's end.
        if (end->EndProgram)
            QTimer::singleShot(0, &m_form, [form = &m_form]() { form->close(); });
    }
    // The window is closed and the link released for every outcome before endRun re-arms, so the
    // next run finds the link free.
    closeRunWindow();
    m_form.DeviceLink().Release();
    if (result.Outcome == TDeviceJob::TOutcome::Failed)
        endRun(TRunOutcome::Failed, result.Message);
    else
        endRun(success ? TRunOutcome::Done : TRunOutcome::Cancelled);
}

void TAutoDownload::closeRunWindow()
{
    // The fields are cleared before the frame closes, so the form no longer names it as the run's
    // window during the close.
    QWidget *widget = m_targetWidget;
    m_form.setAutoDownloadForm(nullptr);
    m_target = nullptr;
    m_targetWidget = nullptr;
    if (widget)
        FrameOf(widget)->close();
}

void TAutoDownload::endRun(TRunOutcome outcome, const QString &error)
{
    // The outcome is stored before the runEnded signal, so listeners read this run's outcome.
    m_lastOutcome = outcome;
    // Armed again whenever automatic download is (still) on, also after an error, which is
    // then shown (a box over the hidden window too).
    if (m_services.config.AutoDownload)
        StartAutoDownload();
    if (!error.isEmpty())
        ShowError(m_services.prompt, error);
    Q_EMIT runEnded();
}

TAutoDownload *InstallAutoDownload(TQorSBMainForm &form, TAutoDownloadServices services)
{
    // Read before the services are moved into the new object.
    const bool on = services.config.AutoDownload;
    auto *autoDownload = new TAutoDownload(form, std::move(services));
    TQorSBMainForm::THooks hooks = form.hooks();
    // The hook keeps a raw pointer; the object is a child of the form and lives as long as it.
    hooks.startAutoDownload = [autoDownload](TQorSBMainForm &) { autoDownload->StartAutoDownload(); };
    form.setHooks(std::move(hooks));
    if (on)
        autoDownload->StartAutoDownload();
    return autoDownload;
}

} // namespace velmor::gui
