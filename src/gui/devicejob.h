#pragma once
// A long operation (device download, verification, burning) run on its own worker thread.
//
// The window that starts a job keeps a QPointer to it; the job deletes itself once its
// thread has ended and it has reported finished(). The work function gets the job's
// context: the cancel token (set by Esc, "Anuluj" or closing the window) and the status
// and progress reporters, which may be called from the worker and reach the receivers on
// the GUI thread queued. Progress is thrown away unless the shown percentage changed or
// 100 ms passed. Every exception the work raises is caught on the worker and kept as the
// result's message; nothing is read from the job before finished().
//
// The GUI thread never waits for the worker: a question the work asks through the
// operator prompt is shown on the GUI thread while the worker waits for the answer.

#include "common/cancel.h"
#include "common/clock.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace velmor::gui {

class TDeviceJob : public QObject
{
    Q_OBJECT
public:
    enum class TOutcome { Ok, Cancelled, Failed };
    struct TResult
    {
        TOutcome Outcome = TOutcome::Ok;
        QString Message; // the error's text for Failed
    };

    class TContext
    {
    public:
        CancelToken &cancel() { return m_cancel; }
        void status(const QString &text);
        void progress(qint64 position, qint64 maximum);
        // The work marks its own end as cancelled (a confirmed Esc it handled itself).
        void setCancelled() { m_cancelledByWork = true; }

    private:
        friend class TDeviceJob;
        TContext(TDeviceJob *job, TMsClock clock) : m_job(job), m_clock(std::move(clock)) {}
        TDeviceJob *m_job;
        TMsClock m_clock;
        CancelToken m_cancel;
        bool m_cancelledByWork = false;
        std::mutex m_throttleMutex;
        qint64 m_lastProgressMs = -1; // on m_clock; -1: none sent yet
        int m_lastPercent = -1;
    };

    using TWork = std::function<void(TContext &context)>;

    // Starts the work at once; the job belongs to no window. The clock times the progress
    // throttle.
    static TDeviceJob *Start(TWork work, QObject *parent = nullptr, TMsClock clock = SteadyClock());

    // Sets the cancel token; the work stops at its next check (after asking, where it asks).
    void Cancel();
    // Also run by Cancel(), on the GUI thread: for a driver that polls a token of its own.
    void SetCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }
    bool Running() const { return m_running; }
    // Valid after finished().
    const TResult &Result() const { return m_result; }

Q_SIGNALS:
    void statusChanged(const QString &text);
    void progressChanged(qint64 position, qint64 maximum);
    void finished();

private:
    explicit TDeviceJob(QObject *parent);

    std::shared_ptr<TContext> m_context;
    std::function<void()> m_cancelHandler;
    TResult m_result;
    bool m_running = false;
};

} // namespace velmor::gui
