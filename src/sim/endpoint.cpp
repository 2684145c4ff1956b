/*
 * Provides the byte channel a simulator talks through: either a listening IPv4 TCP socket that
 * serves one client at a time, or a pseudo-terminal pair. Instances come only from listenTcp or
 * openPty, which return null and fill in the error text on failure. read() polls a wake pipe, the
 * listener and the data descriptor together; a new connection replaces the current client. When a
 * baud rate is set, reads and writes are held back to real line time using the receive and
 * transmit free timestamps. interrupt() sets a flag and writes to the wake pipe, so any wait in
 * read, sleepUntil or writeRaw returns promptly.
 */
#include "endpoint.h"

#include <QHostAddress>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmor::sim {

namespace {

// errno is read here, so this must be called right after the failing system call.
QString sysError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Also marks the descriptor close-on-exec; F_SETFD replaces the descriptor flags rather than
// adding to them.
void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Milliseconds left until t, clamped at 0 so a deadline already past gives a poll that does not
// block.
int msUntil(std::chrono::steady_clock::time_point t)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
    return int(std::max<long long>(0, left.count()));
}

} // namespace

DeviceEndpoint::DeviceEndpoint() = default;

// Every descriptor is checked for being open before it is closed, including both ends of the wake
// pipe.
DeviceEndpoint::~DeviceEndpoint()
{
    closeClient();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_pty)
        m_pty->close();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

// Both pipe ends are non-blocking, so the single-byte write in interrupt() cannot block even if
// the pipe is full.
bool DeviceEndpoint::makeWakePipe(QString *error)
{
    if (::pipe(m_wake) != 0) {
        if (error)
            *error = sysError("pipe");
        return false;
    }
    setNonBlocking(m_wake[0]);
    setNonBlocking(m_wake[1]);
    return true;
}

// Accepts only IPv4 text. Port 0 lets the kernel pick a free port, which getsockname then reports
// back. On any failure the partly built endpoint is destroyed, and its destructor closes whatever
// was opened.
std::unique_ptr<DeviceEndpoint> DeviceEndpoint::listenTcp(const QString &host, quint16 port, QString *error)
{
    std::unique_ptr<DeviceEndpoint> ep(new DeviceEndpoint);
    if (!ep->makeWakePipe(error))
        return nullptr;
    const QHostAddress address(host);
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("not an IPv4 address: %1").arg(host);
        return nullptr;
    }
    ep->m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (ep->m_listenFd < 0) {
        if (error)
            *error = sysError("socket");
        return nullptr;
    }
    const int one = 1;
    ::setsockopt(ep->m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(ip);
    if (::bind(ep->m_listenFd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0
        || ::listen(ep->m_listenFd, 4) != 0) {
        if (error)
            *error = sysError("bind/listen");
        return nullptr;
    }
    socklen_t len = sizeof sa;
    ::getsockname(ep->m_listenFd, reinterpret_cast<sockaddr *>(&sa), &len);
    // This stores the port actually bound, so with port 0 describe() shows the one the kernel
    // chose.
    ep->m_port = ntohs(sa.sin_port);
    ep->m_host = host;
    // The listener is non-blocking so the accept in read() cannot stall when a connection vanishes
    // between poll and accept.
    setNonBlocking(ep->m_listenFd);
    return ep;
}

std::unique_ptr<DeviceEndpoint> DeviceEndpoint::openPty(const QString &link, QString *error)
{
    std::unique_ptr<DeviceEndpoint> ep(new DeviceEndpoint);
    if (!ep->makeWakePipe(error))
        return nullptr;
    ep->m_pty = std::make_unique<PtyPair>();
    if (!ep->m_pty->open(link)) {
        if (error)
            *error = ep->m_pty->errorString();
        return nullptr;
    }
    // The link is kept so dropConnection can reopen the pseudo-terminal under the same name.
    ep->m_link = link;
    return ep;
}

QString DeviceEndpoint::portPath() const
{
    return m_pty ? m_pty->portPath() : QString();
}

// Gives "host:port" for TCP and the pseudo-terminal's port path otherwise.
QString DeviceEndpoint::describe() const
{
    if (isTcp())
        return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
    return portPath();
}

void DeviceEndpoint::setBaud(int baud)
{
    m_baud = std::max(0, baud);
}

// Example: 96 bytes at 9600 baud take 960 bits / 9600 = 0.1 s. A baud of 0 means no pacing and
// zero time.
DeviceEndpoint::Clock::duration DeviceEndpoint::byteTime(qsizetype n) const
{
    if (m_baud <= 0)
        return Clock::duration::zero();
    // 8N1: a start bit, eight data bits and a stop bit per byte.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(n) * 10.0 / m_baud));
}

int DeviceEndpoint::dataFd() const
{
    return m_pty ? m_pty->masterFd() : m_clientFd;
}

// The flag is set before the pipe byte, so a thread woken from poll already sees it.
void DeviceEndpoint::interrupt()
{
    m_interrupted.store(true);
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &b, 1);
}

// Returns true once t is reached and false if interrupted first. When less than a millisecond is
// left, ms is 0, so the loop spins until the clock passes t.
bool DeviceEndpoint::sleepUntil(Clock::time_point t)
{
    while (!m_interrupted.load()) {
        const int ms = msUntil(t);
        if (Clock::now() >= t)
            return true;
        pollfd p{m_wake[0], POLLIN, 0};
        // Sub-millisecond rests are spun off with a zero poll so pacing stays accurate.
        ::poll(&p, 1, ms);
    }
    return false;
}

void DeviceEndpoint::closeClient()
{
    if (m_clientFd >= 0)
        ::close(m_clientFd);
    m_clientFd = -1;
}

// Appends whatever one read returns to out and reports why it returned: data, a new or lost TCP
// peer, a timeout, an interrupt or an error. A negative timeout counts as 0.
DeviceEndpoint::ReadResult DeviceEndpoint::read(QByteArray &out, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        if (m_interrupted.load())
            return ReadResult::Interrupted;
        pollfd fds[3];
        int n = 0;
        fds[n++] = {m_wake[0], POLLIN, 0};
        // The poll array is packed, so listenAt and dataAt record where the listener and the data
        // descriptor ended up, or -1 if absent.
        const int listenAt = m_listenFd >= 0 ? n : -1;
        if (m_listenFd >= 0)
            fds[n++] = {m_listenFd, POLLIN, 0};
        const int dataAt = dataFd() >= 0 ? n : -1;
        if (dataFd() >= 0)
            fds[n++] = {dataFd(), POLLIN, 0};
        const int rc = ::poll(fds, nfds_t(n), msUntil(deadline));
        // EINTR falls through and is treated like a wakeup with no events.
        if (rc < 0 && errno != EINTR)
            return ReadResult::Error;
        if (m_interrupted.load())
            return ReadResult::Interrupted;
        if (listenAt >= 0 && (fds[listenAt].revents & POLLIN)) {
            // An accepted connection closes the previous client, and the pacing timestamps are
            // reset so the new peer does not inherit the old line's backlog.
            const int fd = ::accept(m_listenFd, nullptr, nullptr);
            if (fd >= 0) {
                closeClient();
                m_clientFd = fd;
                setNonBlocking(fd);
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                m_rxFree = m_txFree = Clock::time_point{};
                return ReadResult::NewPeer;
            }
        }
        // Any event, including POLLHUP or POLLERR, triggers a read, so hangups and errors surface
        // through read's return value.
        if (dataAt >= 0 && fds[dataAt].revents) {
            char buf[16384];
            const ssize_t got = ::read(dataFd(), buf, sizeof buf);
            if (got > 0) {
                out.append(buf, got);
                m_bytesIn += quint64(got);
                if (m_baud > 0) {
                    // The command is complete only when its last byte has crossed the line.
                    m_rxFree = std::max(m_rxFree, Clock::now()) + byteTime(got);
                    if (!sleepUntil(m_rxFree))
                        return ReadResult::Interrupted;
                }
                return ReadResult::Data;
            }
            // A zero-length read on TCP means the peer closed. On a pseudo-terminal, 0 or EIO
            // comes from a slave side with no user and is not treated as an error.
            if (got == 0 && isTcp()) {
                closeClient();
                return ReadResult::PeerGone;
            }
            if (got < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                if (isTcp()) {
                    closeClient();
                    return ReadResult::PeerGone;
                }
                return ReadResult::Error;
            }
        }
        // Both the deadline and a zero poll result end the wait with a timeout.
        if (Clock::now() >= deadline)
            return ReadResult::Timeout;
        if (rc == 0)
            return ReadResult::Timeout;
        // A pseudo-terminal with no slave user keeps reporting a hangup and would make poll return
        // at once. The short rest on the wake pipe keeps this loop from spinning while it can
        // still be interrupted.
        if (dataAt >= 0 && (fds[dataAt].revents & (POLLHUP | POLLERR)) && !isTcp()) {
            // A pseudo-terminal whose last slave user went away: rest briefly, keep waiting.
            pollfd p{m_wake[0], POLLIN, 0};
            ::poll(&p, 1, std::min(20, msUntil(deadline)));
        }
    }
}

// Loops until all len bytes are out. On EAGAIN it waits up to a second for the descriptor to
// become writable or for a wakeup. A hard error on TCP also drops the client.
bool DeviceEndpoint::writeRaw(const char *data, qsizetype len)
{
    qsizetype done = 0;
    while (done < len) {
        if (m_interrupted.load())
            return false;
        const int fd = dataFd();
        if (fd < 0)
            return false;
        // MSG_NOSIGNAL makes a send to a closed socket fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = isTcp() ? ::send(fd, data + done, size_t(len - done), MSG_NOSIGNAL)
                                  : ::write(fd, data + done, size_t(len - done));
        if (n > 0) {
            done += n;
            m_bytesOut += quint64(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            if (isTcp())
                closeClient();
            return false;
        }
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {fd, POLLOUT, 0}};
        ::poll(fds, 2, 1000);
    }
    return true;
}

bool DeviceEndpoint::write(const QByteArray &data)
{
    if (data.isEmpty())
        return true;
    if (m_baud <= 0)
        return writeRaw(data.constData(), data.size());
    // Hand the bytes over in slices of about two milliseconds of line time, each when its
    // last byte would have arrived.
    const qsizetype slice = std::max<qsizetype>(1, m_baud / 10 / 500);
    // Starting from m_txFree queues back-to-back writes behind the line time of the previous one.
    const auto start = std::max(m_txFree, Clock::now());
    qsizetype done = 0;
    while (done < data.size()) {
        const qsizetype n = std::min(slice, data.size() - done);
        // Each slice is released when its last byte would have finished crossing the line,
        // measured from the common start.
        if (!sleepUntil(start + byteTime(done + n)))
            return false;
        if (!writeRaw(data.constData() + done, n))
            return false;
        done += n;
    }
    // Records when the line will be free after this write, for the next write to wait on.
    m_txFree = start + byteTime(data.size());
    return true;
}

// For TCP the listener stays open, so a later read can accept a new client. A pseudo-terminal is
// closed and reopened under the same link, which its user sees as a disconnect.
void DeviceEndpoint::dropConnection()
{
    if (isTcp()) {
        closeClient();
        return;
    }
    if (m_pty) {
        m_pty->close();
        m_pty->open(m_link);
    }
}

} // namespace velmor::sim
