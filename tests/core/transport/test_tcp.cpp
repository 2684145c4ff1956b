// TTcpTransport against a local QTcpServer running on its own thread.
#include "eventthread.h"
#include "refusingport.h"
#include "transport/tcptransport.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <thread>

using namespace velmor;
using velmor::test::kHangGuardMs;

namespace {

// Each TcpDevice applies one of these to every accepted connection. Echo writes back whatever it
// reads. Silent accepts and never writes. SayByeAndClose writes three bytes and then disconnects.
enum class Behaviour { Echo, Silent, SayByeAndClose };

// A server that treats every connection the same way.
class TcpDevice
{
public:
    // The lambda builds the listening server that EventThread keeps. Port 0 lets the system choose
    // a free port, which is read back into m_port. When listen fails, the server is deleted and
    // nullptr is returned.
    explicit TcpDevice(Behaviour b)
        : m_thread([this, b]() -> QObject * {
              auto *server = new QTcpServer;
              if (!server->listen(QHostAddress::LocalHost, 0)) {
                  delete server;
                  return nullptr;
              }
              m_port = server->serverPort();
              // Using the server as the context object ties the slot's life to the server. The
              // loop drains every pending connection, because one newConnection signal can cover
              // several.
              QObject::connect(server, &QTcpServer::newConnection, server, [server, b] {
                  while (QTcpSocket *c = server->nextPendingConnection()) {
                      // Each accepted socket gets the server as its parent, so it is deleted along
                      // with the server.
                      c->setParent(server);
                      if (b == Behaviour::Echo)
                          QObject::connect(c, &QTcpSocket::readyRead, c, [c] { c->write(c->readAll()); });
                      if (b == Behaviour::SayByeAndClose) {
                          c->write("bye");
                          // Qt's disconnectFromHost waits for pending writes before closing, so
                          // the peer still receives the three bytes.
                          c->disconnectFromHost();
                      }
                  }
              });
              return server;
          })
    {
    }
    quint16 port() const { return m_port; }
    bool ok() const { return m_thread.ok(); }

private:
    // This field is declared before m_thread, so it is already zero when the thread's lambda
    // stores the port. It is atomic because the lambda writes it and port() reads it.
    std::atomic<quint16> m_port{0};
    EventThread m_thread;
};

} // namespace

TEST(TcpLink, ExchangesAndSplitsAtTheTerminator)
{
    TcpDevice device(Behaviour::Echo);
    ASSERT_TRUE(device.ok());
    TTcpTransport link(QStringLiteral("127.0.0.1"), device.port());
    EXPECT_EQ(link.describe(), QStringLiteral("127.0.0.1:%1").arg(device.port()));
    ASSERT_TRUE(link.open()) << link.lastErrorText().toStdString();
    EXPECT_TRUE(link.isOpen());
    // Both time-outs are set to the hang guard, so a broken read fails the test instead of
    // blocking it.
    link.setTimeouts(kHangGuardMs, kHangGuardMs);
    ASSERT_TRUE(link.write(QByteArrayLiteral("\x1bP#u\x1b\\rest")));
    QByteArray buf;
    // The peer echoes 10 bytes, but reading stops right after the two-byte terminator. That yields
    // 6 bytes and leaves "rest" queued for the next read.
    ASSERT_TRUE(link.read(buf, 100, QByteArrayLiteral("\x1b\\")));
    EXPECT_EQ(buf, QByteArrayLiteral("\x1bP#u\x1b\\"));
    ASSERT_TRUE(link.read(buf, 4));
    EXPECT_EQ(buf, QByteArrayLiteral("rest"));

    // A large transfer comes back whole, used from another thread than the one that opened.
    QByteArray big(300000, '\0');
    // char(i * 7) wraps modulo 256 (i = 37 gives 259, stored as 3), so the pattern varies and
    // repeats.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    bool ok = false;
    // Writing to ok is safe to read only after join.
    std::thread worker([&] { ok = link.write(big) && link.read(buf, int(big.size())); });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(buf, big);
}

TEST(TcpLink, SilentPeerTimesOutAndCancelIsSeen)
{
    TcpDevice device(Behaviour::Silent);
    ASSERT_TRUE(device.ok());
    TTcpTransport link(QStringLiteral("127.0.0.1"), device.port());
    CancelToken token;
    link.setCancelToken(&token);
    ASSERT_TRUE(link.open());
    // A 300 ms read time-out against a peer that never answers. The 280 ms floor below leaves 20
    // ms of timer slack.
    link.setTimeouts(300, 300);
    QByteArray buf;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.read(buf, 1));
    EXPECT_GE(t.elapsed(), 280);
    EXPECT_EQ(link.lastErrorType(), TQLXCommErrorType::cetTimeout);
    // A time-out is reported as cetTimeout with the numeric error -1.
    EXPECT_EQ(link.lastError(), -1);

    // Esc while the read waits; the time-out is far off.
    link.setTimeouts(kHangGuardMs, kHangGuardMs);
    // The id is taken on the reading thread before esc starts. WaitUntilSleeping can then hold the
    // cancel until this thread is blocked inside read.
    const pid_t reader = velmor::test::CurrentThreadId();
    std::thread esc([&] {
        velmor::test::WaitUntilSleeping(reader);
        token.cancel();
    });
    t.restart();
    EXPECT_FALSE(link.read(buf, 1));
    esc.join();
    // Finishing well under half the guard shows that the cancel, not the time-out, ended the wait.
    EXPECT_LT(t.elapsed(), kHangGuardMs / 2);
    EXPECT_EQ(link.lastErrorType(), TQLXCommErrorType::cetUserBreak);
}

TEST(TcpLink, ClosedPeerDeliversItsLastBytesThenFails)
{
    TcpDevice device(Behaviour::SayByeAndClose);
    ASSERT_TRUE(device.ok());
    TTcpTransport link(QStringLiteral("127.0.0.1"), device.port());
    ASSERT_TRUE(link.open());
    link.setTimeouts(kHangGuardMs, kHangGuardMs);
    QByteArray buf;
    // The bytes sent before the peer closed are still delivered in full.
    ASSERT_TRUE(link.read(buf, 3));
    EXPECT_EQ(buf, QByteArrayLiteral("bye"));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.read(buf, 1));
    EXPECT_LT(t.elapsed(), kHangGuardMs / 2); // a failure, not a wait for the time-out
    EXPECT_EQ(link.lastErrorType(), TQLXCommErrorType::cetSystem);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.write(QByteArrayLiteral("x")));
}

TEST(TcpLink, RefusedConnectionFailsQuickly)
{
    // RefusingPort supplies a port number whose connections are refused; a zero port means none
    // could be set up.
    const RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    TTcpTransport link(QStringLiteral("127.0.0.1"), closed.port());
    // A long connect time-out, so a quick failure can only come from the refusal.
    link.setConnectTimeout(kHangGuardMs);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.open());
    EXPECT_LT(t.elapsed(), kHangGuardMs / 2); // refused, not a wait for the time-out
    EXPECT_EQ(link.lastErrorType(), TQLXCommErrorType::cetSystem);
    EXPECT_FALSE(link.isOpen());
    QByteArray buf;
    // Reading from a link that never opened fails as well.
    EXPECT_FALSE(link.read(buf, 1));
}
