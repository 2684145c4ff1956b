#pragma once
// One import at a time into a device folder, also between processes (the window, velmor-cli,
// the automatic download): a run holds the lock file ".NAME.lock" beside the folder while it
// writes there. Listings and the burn pass over such names (IsArchiveWorkName). The lock of
// a process that no longer runs on this computer is taken over; one held on another
// computer stays until that program ends (or the file is removed by hand).

#include <QLockFile>
#include <QString>

#include <functional>

namespace velmor {

// ".ABC12345678.lock" in the parent of the device folder.
QString ImportLockPath(const QString &deviceDir);

// How long a second import waits for the first one before it gives up.
inline constexpr int kImportLockWaitMs = 30000;
// kImportLockWaitMs, or VELMOR_LOCK_WAIT seconds when that is set (0: no wait at all).
int ImportLockWaitMs();

class TImportLock
{
public:
    enum class TResult { Taken, Busy, Stopped, Failed };

    explicit TImportLock(const QString &deviceDir);
    TImportLock(const TImportLock &) = delete;
    TImportLock &operator=(const TImportLock &) = delete;

    QString lockFile() const { return m_path; }
    // Takes the lock, trying again for up to waitMs while another run holds it. `waiting` is
    // called once when the wait begins; `stop` is asked between tries and ends it (Stopped).
    // Failed: the lock file cannot be written at all.
    TResult acquire(int waitMs, const std::function<void()> &waiting, const std::function<bool()> &stop);
    // Why the last try failed: QLockFile's kind and, for a write that failed, the system's
    // error number (0 when none was left).
    QLockFile::LockError error() const { return m_lock.error(); }
    int systemError() const { return m_systemError; }
    // Who holds it, as far as the lock file tells: "proces 1234 (velmor-cli, komputer host)".
    QString holder() const;

private:
    QString m_path;
    QLockFile m_lock; // unlocked (and the file removed) when the lock goes
    int m_systemError = 0;
};

} // namespace velmor
