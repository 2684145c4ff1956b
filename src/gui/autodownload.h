#pragma once
// The window program's automatic download: the main window's timer and one run per timer
// event. A run makes a document window that the operator does not see, downloads into it on
// a worker thread (the notification area stays alive meanwhile), tells about new data by a
// balloon, may end the program, closes the window and arms the timer again. Every decision
// is the core's (document/autodownload.h), shared with the command line's "watch".

#include "importtarget.h"

#include "document/autodownload.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <functional>
#include <memory>

class QTimer;

namespace velmor {
class IOperatorPrompt;
class TConfig;
class TConnection;
class TDownloadFlows;
} // namespace velmor

namespace velmor::gui {

class TDeviceJob;
class TQorSBMainForm;

struct TAutoDownloadServices
{
    TConfig &config;
    TConnection &connection;
    TDownloadFlows &flows;
    IOperatorPrompt &prompt;        // errors of a run
    TImportTargetFactory makeTarget; // the run's document window
};

class TAutoDownload : public QObject
{
    Q_OBJECT
public:
    using TClock = std::function<QTime()>;
    enum class TRunOutcome { None, Skipped, Done, Cancelled, Failed };

    TAutoDownload(TQorSBMainForm &form, TAutoDownloadServices services);
    ~TAutoDownload() override;

    // Arms the timer with the configured period when automatic download is on, otherwise
    // disarms it at once.
    void StartAutoDownload();
    // One run, as each timer event runs it.
    void AutoDownloadTimerTimer();

    // The time of day the "download after" setting is compared with.
    void setClock(TClock clock) { m_clock = std::move(clock); }
    QTimer *timer() const { return m_timer; }
    bool Running() const;
    // The last run, valid once runEnded() was emitted.
    TRunOutcome lastOutcome() const { return m_lastOutcome; }
    const TAutoRunEnd &lastRunEnd() const { return m_lastEnd; }

Q_SIGNALS:
    void balloonShown(const QString &title, const QString &text);
    void runEnded();

private:
    bool runAllowed(const TAutoDownloadSettings &settings) const;
    void startRun(const TAutoDownloadSettings &settings);
    void downloadFinished(const std::shared_ptr<TAutoRunEnd> &end);
    void closeRunWindow();
    void endRun(TRunOutcome outcome, const QString &error = QString());

    TQorSBMainForm &m_form;
    TAutoDownloadServices m_services;
    QTimer *m_timer;
    TClock m_clock;
    IImportTarget *m_target = nullptr;
    QPointer<QWidget> m_targetWidget;
    QPointer<TDeviceJob> m_job;
    TRunOutcome m_lastOutcome = TRunOutcome::None;
    TAutoRunEnd m_lastEnd;
};

// Makes the automatic download (owned by the main window), installs its startAutoDownload
// hook and, as the main window was made before its hooks, arms the timer when automatic
// download is on: the start-up step.
TAutoDownload *InstallAutoDownload(TQorSBMainForm &form, TAutoDownloadServices services);

} // namespace velmor::gui
