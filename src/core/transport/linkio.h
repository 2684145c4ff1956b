#pragma once
// The thread behind one link. The device object (serial port, socket) lives on a thread of its
// own and feeds an input queue; callers on any thread block on that queue in short steps, so
// a link opened on one thread may be used from another and every wait can see a cancel.

#include "transport/transport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>

class QObject;
class QThread;

namespace velmor {

class LinkIo
{
public:
    // Longest single sleep of a waiting caller; cancel tokens are looked at this often.
    static constexpr int kWaitStepMs = 50;

    enum class WaitResult { Done, Timeout, Cancelled, Failed };

    struct Failure
    {
        TQLXCommErrorType type = TQLXCommErrorType::cetNone;
        int code = 0;
        QString text;
    };

    LinkIo();
    ~LinkIo();
    LinkIo(const LinkIo &) = delete;
    LinkIo &operator=(const LinkIo &) = delete;

    // Runs fn on the I/O thread (started on first use) and waits for it to return.
    void call(const std::function<void()> &fn);
    // Parent for objects made inside call(); they must be deleted inside call() too.
    QObject *context() const { return m_context; }

    // I/O-thread side.
    void pushInput(const QByteArray &bytes);
    // Bytes that came with a failure: a waiting reader sees both at once.
    void pushInputFailed(const QByteArray &bytes, const Failure &failure);
    void setOutputPending(qint64 bytes);
    void setFailure(TQLXCommErrorType type, int code, const QString &text);
    void wake();

    // Caller side.
    int available() const;
    qint64 outputPending() const;
    void discardInput();
    void clearFailure();
    bool failed() const;
    Failure failure() const;
    // Takes one byte when one is waiting, without blocking.
    bool takeByte(char &byte);

    // Collects into buffer until len bytes, or until buffer contains eof (when not empty).
    // Bytes waiting are taken before a failure is reported.
    WaitResult read(QByteArray &buffer, int len, const QByteArray &eof, QDeadlineTimer deadline,
                    const std::function<bool()> &cancel);
    // Until the output queue is empty.
    WaitResult drain(QDeadlineTimer deadline, const std::function<bool()> &cancel);
    // Until ready() (called under the lock) holds.
    WaitResult waitUntil(const std::function<bool()> &ready, QDeadlineTimer deadline,
                         const std::function<bool()> &cancel);

private:
    bool takeLocked(QByteArray &buffer, int len, const QByteArray &eof);

    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QByteArray m_input;
    qsizetype m_head = 0; // bytes of m_input already taken
    qint64 m_outPending = 0;
    Failure m_failure;
};

} // namespace velmor
