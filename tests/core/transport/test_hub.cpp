// Hub channels end to end: client -> velmor-sim's hub -> a device on a pseudo-terminal.
#include "eventthread.h"
#include "refusingport.h"
#include "sim/hub/hubserver.h"
#include "sim/pty.h"
#include "transport/hub.h"
#include "transport/portlist.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <atomic>
#include <thread>

using namespace velmor;
using velmor::test::kHangGuardMs;
using velmor::test::WaitFor;

namespace {

// Collects n bytes from a channel; ReadByte never waits, so this polls.
QByteArray pollBytes(THubLink &link, int n)
{
    QByteArray out;
    // WaitFor repeats the check until it holds; each pass drains what the channel already has and
    // stops at n, so any later bytes stay queued.
    WaitFor([&] {
        char b = 0;
        while (out.size() < n && link.ReadByte(b))
            out.append(b);
        return out.size() >= n;
    });
    return out;
}

// The hub on its own thread, lending the device on a pseudo-terminal; the device echoes what
// it gets, with "!" in front, until stopped.
class HubFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hub is given the slave side, and the device thread below works on the other end of
        // the pseudo-terminal.
        ASSERT_TRUE(pty.open());
        // The server is created on the hub thread, so it lives and dies with that thread's event
        // loop; a failed start returns nullptr, which makes ok() false.
        hubThread = std::make_unique<EventThread>([this]() -> QObject * {
            auto *server = new sim::HubServer;
            if (!server->start(pty.slavePath(), QHostAddress::LocalHost, 0)) {
                delete server;
                return nullptr;
            }
            // hubPort is atomic because it is written on the hub thread; the test thread reads it
            // only after ok(), which waits for setup to finish.
            hubPort = server->serverPort();
            return server;
        });
        ASSERT_TRUE(hubThread->ok());
        // The hub address as host:port, the form THubClient and THubTransport take.
        address = QStringLiteral("127.0.0.1:%1").arg(hubPort.load());
        // The device thread reads with a short wait of 20, so it notices stop soon; a test can
        // clear echo to make reads time out.
        device = std::thread([this] {
            while (!stop) {
                const QByteArray got = pty.readSome(4096, 20);
                if (!got.isEmpty() && echo)
                    pty.writeAll("!" + got);
            }
        });
    }
    void TearDown() override
    {
        // The device thread is stopped and joined before the hub thread is ended.
        stop = true;
        if (device.joinable())
            device.join();
        hubThread.reset();
    }

    sim::PtyPair pty;
    std::unique_ptr<EventThread> hubThread;
    std::atomic<quint16> hubPort{0};
    QString address;
    std::thread device;
    std::atomic<bool> stop{false};
    std::atomic<bool> echo{true};
};

} // namespace

TEST_F(HubFixture, ChannelCarriesBytesBothWays)
{
    THubClient hub(address);
    auto link = hub.Connect(1, QStringLiteral("Przeglądarka - drukarka"), true, QStringLiteral("Przeglądarka - drukarka"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->IsConnected());
    EXPECT_EQ(link->ChannelID(), 1);
    EXPECT_TRUE(link->Configure(100));
    char b = 0;
    EXPECT_FALSE(link->ReadByte(b)); // nothing waiting: no block

    // Six bytes are sent as they are; the echo adds one, so 7 are awaited.
    const QByteArray cmd("\x1bP#u\x1b\\", 6);
    ASSERT_TRUE(link->WriteString(cmd));
    EXPECT_EQ(pollBytes(*link, 7), "!" + cmd);

    // After Disconnect, the link reports itself closed and refuses writes.
    hub.Disconnect(link);
    EXPECT_FALSE(link->IsConnected());
    EXPECT_FALSE(link->WriteString(cmd));
}

TEST_F(HubFixture, TransportAdapterRunsOverAChannel)
{
    // The adapter wraps one hub channel behind a transport's open, read, write and timeout calls.
    THubTransport link(address, 2, QStringLiteral("Przeglądarka - Kasa"), true, QStringLiteral("Przeglądarka - Kasa"));
    ASSERT_TRUE(link.open()) << link.lastErrorText().toStdString();
    link.setTimeouts(kHangGuardMs, kHangGuardMs);
    // The device echoes "!abc\def"; the first read stops at the terminator and includes it,
    // leaving "def" for the counted read.
    ASSERT_TRUE(link.write(QByteArrayLiteral("abc\\def")));
    QByteArray buf;
    ASSERT_TRUE(link.read(buf, 20, QByteArrayLiteral("\\")));
    EXPECT_EQ(buf, QByteArrayLiteral("!abc\\"));
    ASSERT_TRUE(link.read(buf, 3));
    EXPECT_EQ(buf, QByteArrayLiteral("def"));

    // With echo off nothing comes back, so the read with a 200 timeout fails as a timeout.
    echo = false;
    link.setTimeouts(200, 200);
    EXPECT_FALSE(link.read(buf, 1));
    EXPECT_EQ(link.lastErrorType(), TQLXCommErrorType::cetTimeout);

    // Reset drops what the channel holds.
    echo = true;
    ASSERT_TRUE(link.write(QByteArrayLiteral("zzz")));
    // The answer "!zzz" is four bytes; the exact check makes sure nothing else is queued before
    // purge empties the channel.
    ASSERT_TRUE(WaitFor([&] { return link.inQueue() >= 4; }));
    ASSERT_EQ(link.inQueue(), 4);
    link.purge();
    EXPECT_EQ(link.inQueue(), 0);
}

TEST_F(HubFixture, ChannelNumberIsLentOnceAndComesBack)
{
    THubClient hub(address);
    auto first = hub.Connect(1, QStringLiteral("Przeglądarka - drukarka"), true, QStringLiteral("a"));
    try {
        // A second Connect on channel 1 while the first holds it must throw an EHubError whose
        // message contains zajęty.
        hub.Connect(1, QStringLiteral("Przeglądarka - drukarka"), true, QStringLiteral("b"));
        FAIL() << "channel lent twice";
    } catch (const EHubError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("zajęty"))) << e.message().toStdString();
    }
    // Channel 3 is free, so this Connect succeeds alongside channel 1.
    auto other = hub.Connect(3, QStringLiteral("Lumo"), false, QStringLiteral("Lumo"));
    EXPECT_TRUE(other->IsConnected());

    // The device's answer goes to the channel that asked.
    ASSERT_TRUE(other->WriteString("q"));
    EXPECT_EQ(pollBytes(*other, 2), QByteArrayLiteral("!q"));
    char b = 0;
    // The echo for channel 3 must not reach channel 1.
    EXPECT_FALSE(first->ReadByte(b));

    hub.Disconnect(first);
    std::shared_ptr<THubLink> again;
    // The close reaches the hub asynchronously, so Connect is retried until it no longer throws.
    WaitFor([&] {
        try {
            again = hub.Connect(1, QStringLiteral("Przeglądarka - drukarka"), true, QStringLiteral("c"));
        } catch (const EHubError &) {
            // the hub has not seen the close yet
        }
        return again != nullptr;
    });
    EXPECT_TRUE(again && again->IsConnected());
}

TEST_F(HubFixture, GarbageFromAClientIsDroppedAndTheHubServesOn)
{
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, hubPort);
    ASSERT_TRUE(raw.waitForConnected(kHangGuardMs));
    // A D frame with an all-ones length, sent before any hello; the test expects the hub to close
    // this connection.
    raw.write(QByteArray("D\xff\xff\xff\xff", 5)); // data before a channel, with an absurd length
    raw.waitForBytesWritten(kHangGuardMs);
    EXPECT_TRUE(raw.state() == QAbstractSocket::UnconnectedState || raw.waitForDisconnected(kHangGuardMs));

    // A fresh client afterwards shows the hub kept serving.
    THubClient hub(address);
    auto link = hub.Connect(1, QStringLiteral("x"), true, QStringLiteral("x"));
    ASSERT_TRUE(link->WriteString("ok"));
    EXPECT_EQ(pollBytes(*link, 3), QByteArrayLiteral("!ok"));
}

TEST(Hub, LendsADeviceOnTcp)
{
    std::atomic<quint16> devicePort{0};
    // A plain TCP server that upper-cases whatever each connection sends stands in for a device
    // reached over the network.
    EventThread device([&]() -> QObject * {
        auto *server = new QTcpServer;
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            delete server;
            return nullptr;
        }
        devicePort = server->serverPort();
        // Each accepted socket is parented to the server, so it is deleted with the server on the
        // device thread.
        QObject::connect(server, &QTcpServer::newConnection, server, [server] {
            while (QTcpSocket *c = server->nextPendingConnection()) {
                c->setParent(server);
                QObject::connect(c, &QTcpSocket::readyRead, c, [c] { c->write(c->readAll().toUpper()); });
            }
        });
        return server;
    });
    ASSERT_TRUE(device.ok());
    std::atomic<quint16> hubPort{0};
    // hubThread is declared after device, so it is destroyed first and the hub ends before the
    // device server.
    EventThread hubThread([&]() -> QObject * {
        auto *server = new sim::HubServer;
        // The hub is given host:port instead of a pty path, so it reaches the device over TCP.
        if (!server->start(QStringLiteral("127.0.0.1:%1").arg(devicePort.load()), QHostAddress::LocalHost, 0)) {
            delete server;
            return nullptr;
        }
        hubPort = server->serverPort();
        return server;
    });
    ASSERT_TRUE(hubThread.ok());
    THubTransport link(QStringLiteral("127.0.0.1:%1").arg(hubPort.load()), 1, QStringLiteral("PRNChannel1"), true,
                       QStringLiteral("PRNLink1"));
    ASSERT_TRUE(link.open()) << link.lastErrorText().toStdString();
    link.setTimeouts(kHangGuardMs, kHangGuardMs);
    ASSERT_TRUE(link.write("hello"));
    QByteArray buf;
    ASSERT_TRUE(link.read(buf, 5));
    EXPECT_EQ(buf, QByteArrayLiteral("HELLO"));
}

TEST(Hub, UnreachableHubFailsTheConnection)
{
    // An address without a port makes Connect throw.
    THubClient noAddress(QStringLiteral("nonsense"));
    EXPECT_THROW(noAddress.Connect(1, QStringLiteral("a"), true, QStringLiteral("a")), EHubError);

    // The port stays bound but not listening while closed lives, so the connection is refused and
    // no other process can take the port meanwhile.
    const RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    THubTransport link(QStringLiteral("127.0.0.1:%1").arg(closed.port()), 1, QStringLiteral("a"), true,
                       QStringLiteral("a"));
    EXPECT_FALSE(link.open());
    // A refused connection is reported as cetSystem rather than as a timeout, and the transport
    // stays closed, so read and write fail.
    EXPECT_EQ(link.lastErrorType(), TQLXCommErrorType::cetSystem);
    EXPECT_FALSE(link.isOpen());
    QByteArray buf;
    EXPECT_FALSE(link.read(buf, 1));
    EXPECT_FALSE(link.write("x"));
}

TEST(Hub, OfferedOnlyWhenTheEnvironmentNamesOne)
{
    velmor::test::ScopedEnv hubVariable("VELMOR_HUB");
    struct Case
    {
        const char *value; // nullptr: unset
        bool available;
    };
    // The hub counts as available only for host:port with a port from 1 to 65535; no port, port 0
    // and port 70000 fail, while surrounding spaces are tolerated.
    for (const Case &c : {Case{nullptr, false}, Case{"", false}, Case{"localhost", false}, Case{"127.0.0.1:0", false},
                          Case{"127.0.0.1:70000", false}, Case{"127.0.0.1:6100", true}, Case{" localhost:6100 ", true}}) {
        if (c.value)
            hubVariable.set(c.value);
        else
            hubVariable.unset();
        EXPECT_EQ(IsHubAvailable(), c.available) << (c.value ? c.value : "(unset)");
        // The hub entry appears in the port list exactly when the hub is available, and then as
        // the last entry.
        EXPECT_EQ(PortListEntries().contains(kHubPortEntry), c.available);
        if (c.available) {
            EXPECT_EQ(PortListEntries().last(), kHubPortEntry);
        }
    }
    // A descriptive entry is cut to its port name, while the hub entry passes through whole.
    EXPECT_EQ(ExtractPortName(QStringLiteral("COM3 - USB Serial Port (COM3)")), QStringLiteral("COM3"));
    EXPECT_EQ(ExtractPortName(kHubPortEntry), kHubPortEntry);
}

TEST(HubFrames, ReaderSplitsStreamsAndRejectsBadFrames)
{
    hub::FrameReader r;
    // Three frames: data with a payload, a reset with none, and a config carrying an integer.
    const QByteArray stream = hub::frame(hub::kData, "abc") + hub::frame(hub::kReset) + hub::frame(hub::kConfig, hub::encodeInt(100));
    for (char c : stream) // byte by byte: frames may arrive in any pieces
        r.feed(QByteArray(1, c));
    char type = 0;
    QByteArray payload;
    ASSERT_TRUE(r.next(type, payload));
    EXPECT_EQ(type, hub::kData);
    EXPECT_EQ(payload, "abc");
    ASSERT_TRUE(r.next(type, payload));
    EXPECT_EQ(type, hub::kReset);
    ASSERT_TRUE(r.next(type, payload));
    qint32 v = 0;
    EXPECT_TRUE(hub::decodeInt(payload, v));
    EXPECT_EQ(v, 100);
    // After the three frames the reader has nothing left and reports no fault.
    EXPECT_FALSE(r.next(type, payload));
    EXPECT_FALSE(r.faulty());

    // An unknown frame type and a D frame whose header the reader refuses each fault the reader,
    // and after the fault even the valid frame fed behind it is not returned.
    for (const QByteArray &bad : {QByteArray("X\0\0\0\0", 5), QByteArray("D\x00\x10\x00\x01", 5)}) {
        hub::FrameReader f;
        f.feed(bad + hub::frame(hub::kData, "x"));
        EXPECT_FALSE(f.next(type, payload));
        EXPECT_TRUE(f.faulty());
    }

    // A hello carries a channel number, channel name, flag and link name; encoding and then
    // decoding must give them back unchanged.
    hub::Hello h{12, QStringLiteral("Przeglądarka - drukarka"), false, QStringLiteral("PC2")}, back;
    ASSERT_TRUE(hub::decodeHello(hub::encodeHello(h), back));
    EXPECT_EQ(back.channelId, 12);
    EXPECT_EQ(back.channelName, h.channelName);
    EXPECT_FALSE(back.flag);
    EXPECT_EQ(back.linkName, h.linkName);
    // Hellos that are too short or lack the separator are refused.
    EXPECT_FALSE(hub::decodeHello(QByteArray("\0\1\1", 3), back));
    EXPECT_FALSE(hub::decodeHello(QByteArray("\0\1\1abc", 6), back)); // no separator
}

TEST(HubCommand, ServesAChannelAndStopsByItself)
{
    // VELMOR_BIN_DIR in the environment overrides the directory fixed at build time.
    const QString binDir = qEnvironmentVariable("VELMOR_BIN_DIR", QStringLiteral(VELMOR_BIN_DIR));
    const QString exe = binDir + QStringLiteral("/velmor-sim");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "velmor-sim not built";
    sim::PtyPair pty;
    ASSERT_TRUE(pty.open());
    const QStringList args = {QStringLiteral("hub"), QStringLiteral("--device"), pty.slavePath(),
                              QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
    // The program prints its listening address, and the capture group gives host:port for the
    // client.
    const QString ready = QStringLiteral("hub: listening on (127\\.0\\.0\\.1:\\d+)\\n");

    // Left alone, the program ends at its time limit.
    {
        QProcess idle;
        QElapsedTimer t;
        t.start();
        // With --seconds 1 the program exits by itself, normally and with code 0.
        ASSERT_TRUE(velmor::test::StartAndWaitForOutput(idle, exe, args + QStringList{QStringLiteral("--seconds"),
                                                                                       QStringLiteral("1")},
                                                        ready)
                        .hasMatch());
        EXPECT_TRUE(idle.waitForFinished(kHangGuardMs)) << "the time limit did not stop it";
        EXPECT_GE(t.elapsed(), 900); // a coarse timer may fire a little early
        EXPECT_EQ(idle.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(idle.exitCode(), 0);
    }

    // A channel through it, with the time limit far off; the test ends the program.
    QProcess proc;
    const QRegularExpressionMatch m = velmor::test::StartAndWaitForOutput(proc, exe, args, ready);
    ASSERT_TRUE(m.hasMatch());
    // The second run has no --seconds, so the test kills it at the end.
    THubClient hub(m.captured(1));
    auto link = hub.Connect(1, QStringLiteral("Przeglądarka - drukarka"), true, QStringLiteral("Przeglądarka - drukarka"));
    ASSERT_TRUE(link->WriteString("ping"));
    // Bytes pass through unframed: what the client writes arrives unchanged on the pty, and the
    // pty's answer comes back on the channel.
    EXPECT_EQ(pty.readExactly(4, kHangGuardMs), QByteArrayLiteral("ping"));
    ASSERT_TRUE(pty.writeAll("pong"));
    EXPECT_EQ(pollBytes(*link, 4), QByteArrayLiteral("pong"));
    hub.Disconnect(link);
    proc.kill();
    proc.waitForFinished(kHangGuardMs);
}
