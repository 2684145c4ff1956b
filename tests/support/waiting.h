#pragma once
// Waiting in tests on the event itself, never for a fixed time. The limits here only keep a
// broken build from hanging: a busy machine may take seconds for what takes milliseconds
// on an idle one, so no test may fail because it was slow.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace velmor::test {

inline constexpr int kHangGuardMs = 30000;

// Polls until cond holds or limitMs passed; the result is cond's last value.
inline bool WaitFor(const std::function<bool()> &cond, int limitMs = kHangGuardMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() >= limitMs)
            return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The kernel's id of the calling thread.
inline pid_t CurrentThreadId()
{
    return pid_t(::syscall(SYS_gettid));
}

// True once thread tid of this process sleeps in the kernel: a blocking call it made is
// waiting for something. Used to act on a thread while it is inside its wait rather than
// before it got there.
inline bool WaitUntilSleeping(pid_t tid, int limitMs = kHangGuardMs)
{
    const QString statPath = QStringLiteral("/proc/self/task/%1/stat").arg(tid);
    return WaitFor(
        [&] {
            QFile f(statPath);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            // "tid (name) S ...": the name may hold anything, the state follows the last ')'.
            const QByteArray line = f.readAll();
            const qsizetype nameEnd = line.lastIndexOf(')');
            return nameEnd > 0 && line.mid(nameEnd + 2, 1) == "S";
        },
        limitMs);
}

// Number of threads this process runs now.
inline int ThreadCount()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// Starts the program and reads its standard output until `ready` matches; returns the match,
// or an empty one (with a failure recorded) when the program ended or the guard ran out.
inline QRegularExpressionMatch StartAndWaitForOutput(QProcess &proc, const QString &program, const QStringList &args,
                                                     const QString &ready, int limitMs = kHangGuardMs)
{
    proc.start(program, args);
    const QRegularExpression re(ready);
    QByteArray seen;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs && proc.state() != QProcess::NotRunning) {
        proc.waitForReadyRead(100);
        seen += proc.readAllStandardOutput();
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(seen));
        if (m.hasMatch())
            return m;
    }
    ADD_FAILURE() << "no ready line; stdout: " << seen.constData()
                  << " stderr: " << proc.readAllStandardError().constData();
    return {};
}

// Sets (or removes) an environment variable for one scope and puts the previous state back
// on leaving it, also when an assertion leaves early.
class ScopedEnv
{
public:
    explicit ScopedEnv(const char *name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
    }
    ScopedEnv(const char *name, const QByteArray &value) : ScopedEnv(name) { set(value); }
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

    void set(const QByteArray &value) { qputenv(m_name, value); }
    void unset() { qunsetenv(m_name); }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

} // namespace velmor::test
