#include "archive/importlock.h"

#include <cerrno>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace velmor {

namespace {

constexpr int kRetryMs = 100;
// A lock file that does not name its owner (its writer failed, on a full disk say) never
// turns stale by itself; after this long it is taken over unless a live process holds it.
constexpr qint64 kUnreadableLockMs = 10000;

} // namespace

QString ImportLockPath(const QString &deviceDir)
{
    QString dir = deviceDir;
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    const QFileInfo fi(dir);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".lock");
}

int ImportLockWaitMs()
{
    bool ok = false;
    const int seconds = qEnvironmentVariable("VELMOR_LOCK_WAIT").trimmed().toInt(&ok);
    if (!ok || seconds < 0)
        return kImportLockWaitMs;
    return seconds > 24 * 3600 ? 24 * 3600 * 1000 : seconds * 1000;
}

TImportLock::TImportLock(const QString &deviceDir) : m_path(ImportLockPath(deviceDir)), m_lock(m_path)
{
    // A run may take hours: only a lock whose process is gone counts as stale, never an old one.
    m_lock.setStaleLockTime(0);
}

TImportLock::TResult TImportLock::acquire(int waitMs, const std::function<void()> &waiting,
                                          const std::function<bool()> &stop)
{
    const QDeadlineTimer deadline(qMax(0, waitMs));
    bool announced = false;
    for (;;) {
        errno = 0;
        if (m_lock.tryLock(0))
            return TResult::Taken;
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_systemError = errno; // a full disk leaves ENOSPC from writing the lock's content
            return TResult::Failed;
        }
        if (!m_lock.getLockInfo(nullptr, nullptr, nullptr) &&
            QFileInfo(m_path).lastModified().msecsTo(QDateTime::currentDateTime()) > kUnreadableLockMs &&
            m_lock.removeStaleLockFile())
            continue;
        if (!announced) {
            announced = true;
            if (waiting)
                waiting();
        }
        if (stop && stop())
            return TResult::Stopped;
        if (deadline.hasExpired())
            return TResult::Busy;
        QThread::msleep(qMin<qint64>(kRetryMs, qMax<qint64>(1, deadline.remainingTime())));
    }
}

QString TImportLock::holder() const
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (!m_lock.getLockInfo(&pid, &host, &app))
        return QString();
    return QStringLiteral("proces %1 (%2, komputer %3)").arg(pid).arg(app, host);
}

} // namespace velmor
