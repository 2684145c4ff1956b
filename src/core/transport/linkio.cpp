/*
 * Runs one link's device object on a thread of its own and hands data across under one mutex. The
 * I/O thread pushes input, output counts and failures and wakes the condition. Callers take bytes
 * or block in waitUntil, which sleeps at most kWaitStepMs at a time so deadlines and cancel
 * callbacks are seen. The thread starts on the first call() and stops in the destructor.
 */
#include "transport/linkio.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace velmor {

LinkIo::LinkIo() : m_thread(new QThread), m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("link-io"));
    m_context->moveToThread(m_thread);
}

LinkIo::~LinkIo()
{
    m_thread->quit();
    // The thread must have stopped before the context is deleted, so no queued call can run on a
    // deleted object.
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void LinkIo::call(const std::function<void()> &fn)
{
    // A blocking queued call to its own thread would wait on itself forever, so the function runs
    // directly.
    if (QThread::currentThread() == m_thread) {
        fn();
        return;
    }
    if (!m_thread->isRunning())
        m_thread->start();
    // Capturing fn by reference holds because the caller blocks until it has run.
    QMetaObject::invokeMethod(m_context, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void LinkIo::pushInput(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    m_input.append(bytes);
    m_changed.wakeAll();
}

void LinkIo::pushInputFailed(const QByteArray &bytes, const Failure &failure)
{
    QMutexLocker lock(&m_mutex);
    m_input.append(bytes);
    m_failure = failure;
    m_changed.wakeAll();
}

void LinkIo::setOutputPending(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_outPending = bytes;
    m_changed.wakeAll();
}

void LinkIo::setFailure(TQLXCommErrorType type, int code, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_failure = Failure{type, code, text};
    m_changed.wakeAll();
}

void LinkIo::wake()
{
    QMutexLocker lock(&m_mutex);
    m_changed.wakeAll();
}

int LinkIo::available() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_input.size() - m_head);
}

qint64 LinkIo::outputPending() const
{
    QMutexLocker lock(&m_mutex);
    return m_outPending;
}

void LinkIo::discardInput()
{
    QMutexLocker lock(&m_mutex);
    m_input.clear();
    m_head = 0;
}

void LinkIo::clearFailure()
{
    QMutexLocker lock(&m_mutex);
    m_failure = Failure{};
}

bool LinkIo::failed() const
{
    QMutexLocker lock(&m_mutex);
    return m_failure.type != TQLXCommErrorType::cetNone;
}

LinkIo::Failure LinkIo::failure() const
{
    QMutexLocker lock(&m_mutex);
    return m_failure;
}

bool LinkIo::takeByte(char &byte)
{
    QMutexLocker lock(&m_mutex);
    if (m_head >= m_input.size())
        return false;
    byte = m_input.at(m_head++);
    if (m_head == m_input.size()) {
        m_input.clear();
        m_head = 0;
    }
    return true;
}

bool LinkIo::takeLocked(QByteArray &buffer, int len, const QByteArray &eof)
{
    const qsizetype want = len - buffer.size();
    if (want <= 0)
        return true;
    // The amount taken is never more than is wanted, nor more than is waiting.
    qsizetype take = qMin(want, m_input.size() - m_head);
    bool complete = take == want;
    if (!eof.isEmpty() && take > 0) {
        // The terminator may straddle what was collected before and what arrives now.
        const qsizetype keep = qMin(buffer.size(), eof.size() - 1);
        // keep is the last eof.size()-1 bytes already collected. With eof "\r\n", a buffer ending
        // in "\r" and input "\nXY", the window is "\r\nXY" and at is 0, so take = 0+2-1 = 1: only
        // "\n" is taken and "XY" stays queued.
        const QByteArray window = buffer.right(keep) + QByteArray::fromRawData(m_input.constData() + m_head, take);
        const qsizetype at = window.indexOf(eof);
        if (at >= 0) {
            take = at + eof.size() - keep;
            complete = true;
        }
    }
    buffer.append(m_input.constData() + m_head, take);
    m_head += take;
    if (m_head == m_input.size()) {
        m_input.clear();
        m_head = 0;
    } else if (m_head > 65536 && m_head * 2 > m_input.size()) {
        m_input.remove(0, m_head);
        m_head = 0;
    }
    return complete;
}

LinkIo::WaitResult LinkIo::waitUntil(const std::function<bool()> &ready, QDeadlineTimer deadline,
                                     const std::function<bool()> &cancel)
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        // ready is checked before the failure, so queued bytes are handed out first.
        if (ready())
            return WaitResult::Done;
        if (m_failure.type != TQLXCommErrorType::cetNone)
            return WaitResult::Failed;
        if (deadline.hasExpired())
            return WaitResult::Timeout;
        if (cancel) {
            // Handlers behind cancel may ask the operator or throw: never under the lock.
            lock.unlock();
            const bool stop = cancel();
            lock.relock();
            if (stop)
                return WaitResult::Cancelled;
            // The lock was released during cancel(), so input may have arrived in the meantime.
            if (ready())
                return WaitResult::Done;
        }
        qint64 step = kWaitStepMs;
        if (!deadline.isForever())
            step = qBound(qint64(0), deadline.remainingTime(), qint64(kWaitStepMs));
        m_changed.wait(&m_mutex, QDeadlineTimer(step));
    }
}

LinkIo::WaitResult LinkIo::read(QByteArray &buffer, int len, const QByteArray &eof, QDeadlineTimer deadline,
                                const std::function<bool()> &cancel)
{
    // buffer keeps what earlier passes took, so each pass adds only the part still missing.
    return waitUntil([&] { return takeLocked(buffer, len, eof); }, deadline, cancel);
}

LinkIo::WaitResult LinkIo::drain(QDeadlineTimer deadline, const std::function<bool()> &cancel)
{
    // Done once the I/O thread reports no output pending; a failure or the deadline ends the wait
    // first.
    return waitUntil([&] { return m_outPending <= 0; }, deadline, cancel);
}

} // namespace velmor
