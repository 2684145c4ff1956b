/*
 * Runs a work function on a new QThread and reports back through the job's signals. The shared
 * context carries the cancel token and the throttled status and progress reporters. The thread
 * body turns every exception into the result. The thread's finished signal is handled on the job's
 * thread: that handler publishes the result, emits finished(), and deletes both the job and the
 * thread.
 */
#include "devicejob.h"

#include "common/errors.h"

#include <QThread>
#include <exception>

namespace velmor::gui {

void TDeviceJob::TContext::status(const QString &text)
{
    Q_EMIT m_job->statusChanged(text);
}

void TDeviceJob::TContext::progress(qint64 position, qint64 maximum)
{
    {
        // E.g. 512 of 1024 gives 50; a maximum of 0 or less gives -1.
        const int percent = maximum > 0 ? int(position * 100 / maximum) : -1;
        std::lock_guard lock(m_throttleMutex);
        const qint64 now = m_clock();
        const bool due = m_lastProgressMs < 0 || now - m_lastProgressMs >= 100;
        // A report is dropped only when the percent is unchanged, less than 100 ms has passed
        // since the last one sent, and it is not the final position. So the final report always
        // goes out.
        if (percent == m_lastPercent && !due && position != maximum)
            return;
        m_lastPercent = percent;
        m_lastProgressMs = now;
    }
    Q_EMIT m_job->progressChanged(position, maximum);
}

TDeviceJob::TDeviceJob(QObject *parent) : QObject(parent) {}

TDeviceJob *TDeviceJob::Start(TWork work, QObject *parent, TMsClock clock)
{
    auto *job = new TDeviceJob(parent);
    // Shared by the job and the thread body, so the context outlives whichever of them ends first.
    auto context = std::shared_ptr<TContext>(new TContext(job, std::move(clock)));
    job->m_context = context;
    auto result = std::make_shared<TResult>();
    QThread *thread = QThread::create([work = std::move(work), context, result]() {
        try {
            work(*context);
            if (context->m_cancelledByWork)
                result->Outcome = TOutcome::Cancelled;
        } catch (const Exception &e) {
            // An error thrown after Cancel() counts as a cancellation, not a failure.
            result->Outcome = context->cancel().isCancelled() ? TOutcome::Cancelled : TOutcome::Failed;
            result->Message = e.message();
        } catch (const std::exception &e) {
            result->Outcome = TOutcome::Failed;
            result->Message = QString::fromLocal8Bit(e.what());
        } catch (...) {
            result->Outcome = TOutcome::Failed;
            result->Message = QStringLiteral("Nieznany błąd");
        }
    });
    connect(thread, &QThread::finished, job, [job, result]() {
        job->m_result = *result;
        job->m_running = false;
        Q_EMIT job->finished();
        job->deleteLater();
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    job->m_running = true;
    thread->start();
    return job;
}

void TDeviceJob::Cancel()
{
    if (m_context)
        m_context->cancel().cancel();
    if (m_cancelHandler)
        m_cancelHandler();
}

} // namespace velmor::gui
