// The device side of the line: TCP and pseudo-terminal, pacing, hang-up.
#include "endpoint.h"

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

namespace {

// Reads on the endpoint until `want` bytes arrived or 3 s passed.
QByteArray collect(DeviceEndpoint &ep, int want)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < want && t.elapsed() < 3000)
        ep.read(got, 100);
    return got;
}

int openRaw(const QString &path)
{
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
    auto ep = DeviceEndpoint::listenTcp(QStringLiteral("127.0.0.1"), 0, &error);
    ASSERT_TRUE(ep) << error.toStdString();
    ASSERT_NE(ep->tcpPort(), 0);

    QTcpSocket a;
    a.connectToHost(QStringLiteral("127.0.0.1"), ep->tcpPort());
    ASSERT_TRUE(a.waitForConnected(2000));
    QByteArray got;
    EXPECT_EQ(ep->read(got, 2000), Result::NewPeer);
    a.write("hello");
    a.flush();
    EXPECT_EQ(collect(*ep, 5), "hello");
    EXPECT_TRUE(ep->write("world"));
    ASSERT_TRUE(a.waitForReadyRead(2000));
    EXPECT_EQ(a.readAll(), "world");

    QTcpSocket b;
    b.connectToHost(QStringLiteral("127.0.0.1"), ep->tcpPort());
    ASSERT_TRUE(b.waitForConnected(2000));
    EXPECT_EQ(ep->read(got, 2000), Result::NewPeer);
    EXPECT_TRUE(ep->write("to b"));
    ASSERT_TRUE(b.waitForReadyRead(2000));
    EXPECT_EQ(b.readAll(), "to b");

    ep->dropConnection();
    EXPECT_TRUE(b.waitForDisconnected(2000) || b.state() == QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(ep->write("nobody"));
    EXPECT_EQ(ep->bytesIn(), 5u);
    EXPECT_EQ(ep->bytesOut(), 9u);
}

TEST(DeviceEndpoint, InterruptWakesABlockedRead)
{
    auto ep = DeviceEndpoint::listenTcp(QStringLiteral("127.0.0.1"), 0, nullptr);
    ASSERT_TRUE(ep);
    QElapsedTimer t;
    t.start();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ep->interrupt();
    });
    QByteArray got;
    EXPECT_EQ(ep->read(got, 5000), Result::Interrupted);
    stopper.join();
    EXPECT_LT(t.elapsed(), 2000);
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
    const QByteArray block(1152, 'x');
    QElapsedTimer t;
    t.start();
    std::thread writer([&] { EXPECT_TRUE(ep->write(block)); });
    EXPECT_EQ(readFd(fd, block.size(), 3000), block);
    writer.join();
    const qint64 out = t.elapsed();
    EXPECT_GE(out, 95);
    EXPECT_LT(out, 600);

    t.restart();
    ASSERT_EQ(::write(fd, block.constData(), size_t(block.size())), block.size());
    EXPECT_EQ(collect(*ep, block.size()), block);
    EXPECT_GE(t.elapsed(), 95);

    // A hang-up kills the program's descriptor; the link then names a fresh terminal.
    ep->dropConnection();
    char c;
    EXPECT_LE(::read(fd, &c, 1), 0);
    ::close(fd);
    const int again = openRaw(link);
    ASSERT_GE(again, 0);
    ep->setBaud(0);
    EXPECT_TRUE(ep->write("back"));
    EXPECT_EQ(readFd(again, 4, 2000), "back");
    ::close(again);
}
