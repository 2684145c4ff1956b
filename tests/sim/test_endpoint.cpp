// The device side of the line: TCP and pseudo-terminal, pacing, hang-up.
#include "endpoint.h"
#include "waiting.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace velmor::sim;
using Result = DeviceEndpoint::ReadResult;
using velmor::test::kHangGuardMs;

namespace {

// Reads on the endpoint until `want` bytes arrived (or the hang guard ran out).
QByteArray collect(DeviceEndpoint &ep, int want)
{
    // Bytes are appended across calls, so data split over several reads adds up. Each read waits
    // at most 100 ms, which keeps the loop checking the hang guard. A result shorter than `want`
    // means the guard ran out first.
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < want && t.elapsed() < kHangGuardMs)
        ep.read(got, 100);
    return got;
}

int openRaw(const QString &path)
{
    // O_NOCTTY keeps the test process from taking the terminal as its controlling one. Raw mode
    // stops the line discipline from echoing or translating bytes, so blocks compare byte for
    // byte. A failed open returns the negative descriptor untouched.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

QByteArray readFd(int fd, int want, int ms)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The descriptor is switched to non-blocking first, so EAGAIN means no data yet and the loop
    // sleeps 2 ms. A return of 0 also just sleeps, so only a real error or the time limit ends the
    // loop early.
    while (got.size() < want && t.elapsed() < ms) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else if (n < 0 && errno != EAGAIN)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
}

} // namespace

TEST(DeviceEndpoint, TcpClientsComeGoAndTheNewestWins)
{
    QString error;
    // Port 0 lets the system pick a free port; tcpPort() then reports the one actually bound.
    auto ep = DeviceEndpoint::listenTcp(QStringLiteral("127.0.0.1"), 0, &error);
    ASSERT_TRUE(ep) << error.toStdString();
    ASSERT_NE(ep->tcpPort(), 0);

    QTcpSocket a;
    a.connectToHost(QStringLiteral("127.0.0.1"), ep->tcpPort());
    ASSERT_TRUE(a.waitForConnected(kHangGuardMs));
    QByteArray got;
    // A fresh connection shows up as NewPeer from a read, before any data arrives.
    EXPECT_EQ(ep->read(got, kHangGuardMs), Result::NewPeer);
    a.write("hello");
    a.flush();
    EXPECT_EQ(collect(*ep, 5), "hello");
    EXPECT_TRUE(ep->write("world"));
    ASSERT_TRUE(a.waitForReadyRead(kHangGuardMs));
    EXPECT_EQ(a.readAll(), "world");

    QTcpSocket b;
    b.connectToHost(QStringLiteral("127.0.0.1"), ep->tcpPort());
    ASSERT_TRUE(b.waitForConnected(kHangGuardMs));
    // The second client takes over the line: the write that follows must reach b.
    EXPECT_EQ(ep->read(got, kHangGuardMs), Result::NewPeer);
    EXPECT_TRUE(ep->write("to b"));
    ASSERT_TRUE(b.waitForReadyRead(kHangGuardMs));
    EXPECT_EQ(b.readAll(), "to b");

    ep->dropConnection();
    EXPECT_TRUE(b.waitForDisconnected(kHangGuardMs) || b.state() == QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(ep->write("nobody"));
    // Worked counts: 5 bytes in ("hello"), 9 out ("world" 5 plus "to b" 4). The failed "nobody"
    // write adds nothing.
    EXPECT_EQ(ep->bytesIn(), 5u);
    EXPECT_EQ(ep->bytesOut(), 9u);
}

TEST(DeviceEndpoint, InterruptWakesABlockedRead)
{
    auto ep = DeviceEndpoint::listenTcp(QStringLiteral("127.0.0.1"), 0, nullptr);
    ASSERT_TRUE(ep);
    // Interrupted while the read waits; the read's own time-out is far off.
    const pid_t reader = velmor::test::CurrentThreadId();
    // The stopper waits until this thread is asleep inside read, so interrupt() lands during the
    // wait and not before it starts.
    std::thread stopper([&] {
        velmor::test::WaitUntilSleeping(reader);
        ep->interrupt();
    });
    QByteArray got;
    EXPECT_EQ(ep->read(got, kHangGuardMs), Result::Interrupted);
    stopper.join();
    // No client ever connected, so a write has nowhere to go and must fail.
    EXPECT_FALSE(ep->write("x"));
}

TEST(DeviceEndpoint, PtyLinkPacingAndHangUp)
{
    QTemporaryDir tmp;
    const QString link = tmp.filePath(QStringLiteral("printer"));
    QString error;
    auto ep = DeviceEndpoint::openPty(link, &error);
    ASSERT_TRUE(ep) << error.toStdString();
    EXPECT_EQ(ep->portPath(), link);
    const int fd = openRaw(link);
    ASSERT_GE(fd, 0);

    // 1152 bytes at 115200 bit/s take 100 ms on the line, each way.
    ep->setBaud(115200);
    // 1152 bytes × 10 bits each / 115200 bit/s = 100 ms. The 95 ms floors below leave 5 ms of
    // timer slack.
    const QByteArray block(1152, 'x');
    QElapsedTimer t;
    t.start();
    // The write runs on its own thread because pacing holds it for about the line time while this
    // thread drains the other end.
    std::thread writer([&] { EXPECT_TRUE(ep->write(block)); });
    EXPECT_EQ(readFd(fd, block.size(), kHangGuardMs), block);
    writer.join();
    EXPECT_GE(t.elapsed(), 95); // paced: never faster than the line

    t.restart();
    ASSERT_EQ(::write(fd, block.constData(), size_t(block.size())), block.size());
    EXPECT_EQ(collect(*ep, block.size()), block);
    EXPECT_GE(t.elapsed(), 95);

    // A hang-up kills the program's descriptor; the link then names a fresh terminal.
    ep->dropConnection();
    char c;
    // After the hang-up the old descriptor reads 0 or an error, never a byte.
    EXPECT_LE(::read(fd, &c, 1), 0);
    ::close(fd);
    const int again = openRaw(link);
    ASSERT_GE(again, 0);
    // Baud 0 before the last write, which must still reach the newly opened terminal.
    ep->setBaud(0);
    EXPECT_TRUE(ep->write("back"));
    EXPECT_EQ(readFd(again, 4, kHangGuardMs), "back");
    ::close(again);
}
