/*
 * Opens a pseudo-terminal pair with the POSIX calls, keeps both sides open in raw mode and can
 * point a symlink at the slave. open() closes any earlier pair first, and every failure closes
 * again and leaves the reason in m_error. The master is non-blocking, so writeAll() and readSome()
 * loop on write and read, wait in short poll slices and stop at a time-out measured by
 * QElapsedTimer. readExactly() is built from readSome().
 */
#include "pty.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <cstdlib>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace velmor::sim {

namespace {

bool makeRaw(int fd)
{
    // Raw mode with VMIN 1 and VTIME 0: a blocking read returns as soon as one byte is there, and
    // no byte is translated or echoed.
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

QString sysError(const char *what)
{
    // Reads errno, so it must be called straight after the call that failed.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PtyPair::~PtyPair()
{
    close();
}

bool PtyPair::open(const QString &link)
{
    // Reopening releases the previous pair and its link first.
    close();
    // POSIX calls rather than openpty(): <pty.h> is shadowed by this header on our include path.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // A name that does not fit the 256 bytes makes ptsname_r fail, and the open fails with it.
    char name[256] = {};
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0
        || ::ptsname_r(m_master, name, sizeof name) != 0) {
        m_error = sysError("posix_openpt");
        close();
        return false;
    }
    // O_NOCTTY keeps the slave from becoming this process's controlling terminal.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        m_error = sysError("open slave");
        close();
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Only the master is non-blocking. readSome() and writeAll() depend on it returning EAGAIN.
    if (!makeRaw(m_slave) || !makeRaw(m_master)) {
        m_error = sysError("tcsetattr");
        close();
        return false;
    }
    if (!link.isEmpty()) {
        const QFileInfo fi(link);
        // exists() follows the link and is false for a dangling one, so isSymLink() is checked as
        // well.
        if (fi.exists() || fi.isSymLink()) {
            if (!fi.isSymLink()) {
                m_error = QStringLiteral("%1 exists and is not a symbolic link").arg(link);
                close();
                return false;
            }
            // The result is not checked; a link that could not be removed makes QFile::link fail
            // below.
            QFile::remove(link);
        }
        if (!QFile::link(m_slavePath, link)) {
            m_error = QStringLiteral("cannot create the link %1").arg(link);
            close();
            return false;
        }
        m_link = link;
    }
    m_error.clear();
    return true;
}

void PtyPair::close()
{
    // Only our own link is removed: another simulator may have replaced it meanwhile.
    if (!m_link.isEmpty() && QFileInfo(m_link).symLinkTarget() == m_slavePath)
        QFile::remove(m_link);
    m_link.clear();
    // The link check above reads m_slavePath, so it must run before the path is cleared here.
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_master = m_slave = -1;
    m_slavePath.clear();
}

bool PtyPair::writeAll(const QByteArray &data, int timeoutMs)
{
    if (m_master < 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    // Partial writes advance done. For 100 bytes, a write of 60 and then EAGAIN polls, and the
    // next pass writes the remaining 40. Empty data returns true without a write.
    while (done < data.size()) {
        const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // With a time-out of 0, the first EAGAIN already returns false.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p{m_master, POLLOUT, 0};
        ::poll(&p, 1, int(qMin<qint64>(left, 50)));
    }
    return true;
}

QByteArray PtyPair::readSome(int maxLen, int timeoutMs)
{
    QByteArray out;
    if (m_master < 0 || maxLen <= 0)
        return out;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The buffer is sized to maxLen for the read, then cut to what arrived.
        out.resize(maxLen);
        const ssize_t n = ::read(m_master, out.data(), size_t(maxLen));
        if (n > 0) {
            out.resize(n);
            return out;
        }
        out.clear();
        // EIO means no slave is open at the moment; wait like for an empty queue.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
            return out;
        const qint64 left = timeoutMs - clock.elapsed();
        // A zero read and EAGAIN both end up here and poll in 20 ms slices until the time-out.
        if (left <= 0)
            return out;
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, int(qMin<qint64>(left, 20)));
    }
}

QByteArray PtyPair::readExactly(int len, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (out.size() < len) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        // Each pass asks only for the bytes still missing, with the time still left. A len of 10
        // might come as 4 and then 6. On time-out the result is shorter than len.
        out += readSome(len - int(out.size()), int(left));
    }
    return out;
}

int PtyPair::pendingFromSlave() const
{
    int n = 0;
    // 0 when closed or when FIONREAD fails.
    if (m_master < 0 || ::ioctl(m_master, FIONREAD, &n) != 0)
        return 0;
    return n;
}

} // namespace velmor::sim
