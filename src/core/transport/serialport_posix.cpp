/*
 * POSIX side of the platform serial calls: termios changes on a descriptor the serial port object
 * already opened, Linux error counters read with TIOCGICOUNT, and raw non-blocking file access for
 * printer ports. The printer calls work as a set: OpenPrinterPort gives the descriptor and
 * WritePrinterPort returns 0 while busy. WaitPrinterPortWritable waits before the next try, and
 * ClosePrinterPort ends the use.
 */
#include "transport/serialport_platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

namespace velmor::platform {

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool ApplyLineDetails(qintptr handle, const TPortSettings &s)
{
    termios t{};
    // Reads the current attributes first, so only the bits below change and everything else the
    // port object set stays.
    if (::tcgetattr(int(handle), &t) != 0)
        return false;
    // The port object turns on both directions and "any byte resumes output" together.
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK);
    if (s.XonOutput)
        t.c_iflag |= IXON;
    if (s.XonInput)
        t.c_iflag |= IXOFF;
    if (s.CheckParity)
        t.c_iflag |= INPCK;
    t.c_cc[VSTART] = cc_t(s.XonChar);
    t.c_cc[VSTOP] = cc_t(s.XoffChar);
    // TCSANOW applies the change at once, without waiting for queued output.
    return ::tcsetattr(int(handle), TCSANOW, &t) == 0;
}

std::optional<TLineCounters> ReadLineCounters(qintptr handle)
{
#if defined(__linux__) && defined(TIOCGICOUNT)
    serial_icounter_struct c{};
    // Fails on descriptors that keep no counters, such as pseudo-terminals, which gives nothing
    // rather than zeros.
    if (::ioctl(int(handle), TIOCGICOUNT, &c) != 0)
        return std::nullopt;
    TLineCounters r;
    r.Frame = c.frame;
    r.Overrun = c.overrun;
    r.Parity = c.parity;
    r.Break = c.brk;
    r.BufferOverrun = c.buf_overrun;
    return r;
#else
    Q_UNUSED(handle);
    return std::nullopt;
#endif
}

qintptr OpenPrinterPort(const QString &path, int &error, QString &text)
{
    // O_NONBLOCK makes a busy port return EAGAIN rather than block; O_NOCTTY keeps it from
    // becoming the controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before strerror runs.
        error = errno;
        text = errorText(error);
    }
    return fd;
}

void ClosePrinterPort(qintptr handle)
{
    if (handle >= 0)
        ::close(int(handle));
}

qint64 WritePrinterPort(qintptr handle, const char *data, qint64 size, int &error, QString &text)
{
    const ssize_t n = ::write(int(handle), data, size_t(size));
    if (n >= 0)
        return n;
    // EAGAIN and EINTR are reported as 0 bytes, so the caller waits and tries again instead of
    // failing.
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    error = errno;
    text = errorText(error);
    return -1;
}

void WaitPrinterPortWritable(qintptr handle, int ms)
{
    // The poll result is ignored: timeout, readiness and error all just return.
    pollfd p{int(handle), POLLOUT, 0};
    ::poll(&p, 1, ms);
}

} // namespace velmor::platform
