// TQLXCommDevice over a real pseudo-terminal pair: the test plays the device on the master side.
#include "sim/pty.h"
#include "transport/qlxcommdevice.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <termios.h>
#include <thread>

using namespace velmor;
using velmor::test::CurrentThreadId;
using velmor::test::kHangGuardMs;
using velmor::test::WaitFor;
using velmor::test::WaitUntilSleeping;

namespace {

class SerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.open()) << pty.errorString().toStdString();
        dev.SetPortName(pty.slavePath());
        dev.SetUseRdTimeouts(true);
        dev.SetUseWrTimeouts(true);
        dev.SetRdTimeout(kHangGuardMs);
        dev.setCancelToken(&token);
    }

    // Waits until the device has queued n bytes from the line.
    bool waitQueued(int n)
    {
        return WaitFor([&] { return dev.InQueue() >= n; });
    }

    sim::PtyPair pty;
    TQLXCommDevice dev;
    CancelToken token;
};

speed_t lineSpeed(int fd)
{
    termios t{};
    tcgetattr(fd, &t);
    return cfgetospeed(&t);
}

} // namespace

TEST(SerialPortName, ValidationTable)
{
    struct Case
    {
        const char *given;
        bool accepted;
        const char *stored; // after the assignment
        int type;
    };
    const Case cases[] = {
        {"com3 ", true, "COM3", 1},
        {"LPT2", true, "LPT2", 2},
        {"COM123", true, "COM123", 1},
        {"/dev/ttyUSB0", true, "/dev/ttyUSB0", 1},
        {"COM1234", false, "COM1", 1},
        {"COM0", false, "COM1", 1},
        {"COMX", false, "COM1", 1},
        {"USB1", false, "COM1", 1},
        {"COM", false, "COM1", 1},
        {"COM-1", false, "COM1", 1},
        {"", false, "COM1", 1},
    };
    for (const Case &c : cases) {
        TQLXCommDevice dev;
        int setupErrors = 0;
        dev.OnSetupError = [&](TQLXCommDevice &) { ++setupErrors; };
        dev.SetPortName(QString::fromLatin1(c.given));
        EXPECT_EQ(dev.PortName(), QString::fromLatin1(c.stored)) << c.given;
        EXPECT_EQ(dev.PortType(), c.type) << c.given;
        EXPECT_EQ(setupErrors, c.accepted ? 0 : 1) << c.given;
        EXPECT_FALSE(dev.Active());
    }
}

TEST(SerialDefaults, MatchTheComponentDefaults)
{
    TQLXCommDevice dev;
    EXPECT_EQ(dev.PortName(), QStringLiteral("COM1"));
    EXPECT_EQ(dev.DCBFlags(), dcbFlag(dcbBinary) | dcbFlag(dcbOutX) | dcbFlag(dcbInX));
    EXPECT_EQ(dev.DCBFlags(), 0x0301);
    EXPECT_EQ(dev.BaudRate(), cbr9600);
    EXPECT_EQ(dev.DataBits(), 8);
    EXPECT_EQ(dev.XonChar(), 17);
    EXPECT_EQ(dev.XoffChar(), 19);
    EXPECT_EQ(dev.RdTimeout(), 5000);
    EXPECT_FALSE(dev.UseRdTimeouts());
    EXPECT_EQ(dev.AutoRdInfo(), QStringLiteral("Receiving... "));
    EXPECT_EQ(dev.AutoWrInfo(), QStringLiteral("Transmiting... "));
    EXPECT_EQ(TQLXCommDevice::BaudRateValue(cbr256000), 256000);
    QByteArray buf("x");
    EXPECT_FALSE(dev.Read(buf, 1)); // inactive: refused without I/O
    EXPECT_TRUE(buf.isEmpty());
}

TEST(SerialOpen, FailureThrowsOrCallsTheHandler)
{
    TQLXCommDevice dev;
    dev.SetPortName(QStringLiteral("/dev/velmor-no-such-port"));
    try {
        dev.SetActive(true);
        FAIL() << "no exception";
    } catch (const ECanNotOpenCOMPort &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't open /dev/velmor-no-such-port port!"));
    }
    EXPECT_FALSE(dev.Active());
    EXPECT_FALSE(dev.open()); // the transport interface reports instead of throwing
    EXPECT_EQ(dev.lastErrorType(), TQLXCommErrorType::cetSystem);

    int calls = 0;
    dev.OnOpenError = [&](TQLXCommDevice &) { ++calls; };
    EXPECT_NO_THROW(dev.SetActive(true));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(dev.Active());
}

TEST_F(SerialTest, ReadWithoutDataTimesOut)
{
    dev.SetActive(true);
    dev.SetRdTimeout(300);
    QByteArray buf;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(dev.Read(buf, 5));
    EXPECT_GE(t.elapsed(), 280);
    EXPECT_LT(t.elapsed(), kHangGuardMs / 2);
    EXPECT_EQ(dev.LastErrorType(), TQLXCommErrorType::cetTimeout);
    EXPECT_EQ(dev.LastError(), -1);
}

TEST_F(SerialTest, ReadStopsAfterTerminatorAndKeepsTheRest)
{
    dev.SetActive(true);
    ASSERT_TRUE(pty.writeAll(QByteArrayLiteral("ab\\cd")));
    QByteArray buf;
    ASSERT_TRUE(dev.Read(buf, 10, QByteArrayLiteral("\\")));
    EXPECT_EQ(buf, QByteArrayLiteral("ab\\"));
    ASSERT_TRUE(waitQueued(2));
    ASSERT_TRUE(dev.Read(buf, 2));
    EXPECT_EQ(buf, QByteArrayLiteral("cd"));

    // A two-byte terminator split between two arrivals, and a length cut before it. The
    // second part is sent once the read has taken the first and waits for more.
    ASSERT_TRUE(pty.writeAll(QByteArrayLiteral("xy\x1b")));
    ASSERT_TRUE(waitQueued(3));
    const pid_t reader = CurrentThreadId();
    std::thread device([&] {
        WaitFor([&] { return dev.InQueue() == 0; });
        WaitUntilSleeping(reader);
        pty.writeAll(QByteArrayLiteral("\\z123456"));
    });
    ASSERT_TRUE(dev.Read(buf, 100, QByteArrayLiteral("\x1b\\")));
    device.join();
    EXPECT_EQ(buf, QByteArrayLiteral("xy\x1b\\"));
    ASSERT_TRUE(dev.Read(buf, 3, QByteArrayLiteral("\\")));
    EXPECT_EQ(buf, QByteArrayLiteral("z12"));

    // A short read keeps what arrived.
    dev.SetRdTimeout(200);
    EXPECT_FALSE(dev.Read(buf, 10));
    EXPECT_EQ(buf, QByteArrayLiteral("3456"));
}

TEST_F(SerialTest, FlowControlBytesPassOnAPseudoTerminal)
{
    dev.SetActive(true);
    const QByteArray binary("\x11\x13\x00\xff", 4);
    ASSERT_TRUE(pty.writeAll(binary));
    QByteArray buf;
    ASSERT_TRUE(dev.Read(buf, 4));
    EXPECT_EQ(buf, binary);
    ASSERT_TRUE(dev.Write(binary));
    EXPECT_EQ(pty.readExactly(4, kHangGuardMs), binary);
}

TEST_F(SerialTest, CancelEndsTheReadUnlessTheHandlerClearsIt)
{
    dev.SetActive(true);
    std::atomic<int> asked = 0;
    std::atomic<bool> keepGoing = false;
    dev.OnUserBreak = [&](TQLXCommDevice &, TQLXCommOperationType op, bool &cancel) {
        EXPECT_EQ(op, cotSyncRead);
        ++asked;
        if (keepGoing)
            cancel = false;
    };
    bool errorSawBreak = false;
    dev.OnReadError = [&](TQLXCommDevice &, TQLXCommOperationType, bool &userBreak) { errorSawBreak = userBreak; };

    // Esc while the read waits; the time-out is far off.
    const pid_t reader = CurrentThreadId();
    std::thread esc([&] {
        WaitUntilSleeping(reader);
        token.cancel();
    });
    QByteArray buf;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(dev.Read(buf, 5));
    esc.join();
    EXPECT_LT(t.elapsed(), kHangGuardMs / 2);
    EXPECT_EQ(dev.LastErrorType(), TQLXCommErrorType::cetUserBreak);
    EXPECT_EQ(dev.LastError(), -1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(errorSawBreak);

    // The handler declines: the same read goes on and gets its bytes, and is not asked again.
    // The bytes come only after the handler was asked.
    token.reset();
    asked = 0;
    keepGoing = true;
    std::thread device([&] {
        WaitUntilSleeping(reader);
        token.cancel();
        WaitFor([&] { return asked > 0; });
        pty.writeAll(QByteArrayLiteral("12345"));
    });
    EXPECT_TRUE(dev.Read(buf, 5));
    device.join();
    EXPECT_EQ(buf, QByteArrayLiteral("12345"));
    EXPECT_EQ(asked, 1);
}

TEST_F(SerialTest, HandlerExceptionLeavesTheRead)
{
    dev.SetActive(true);
    QStringList status;
    dev.OnStatus = [&](const QString &s) { status << s; };
    dev.OnUserBreak = [](TQLXCommDevice &, TQLXCommOperationType, bool &) { throw Exception(QStringLiteral("przerwano")); };
    token.cancel();
    QByteArray buf;
    EXPECT_THROW(dev.Read(buf, 5), Exception);
    EXPECT_EQ(status, QStringList({QStringLiteral("Receiving...  (Esc-STOP)"), QStringLiteral("OK")}));
}

TEST_F(SerialTest, ActiveTwiceOpensOnceAndBaudChangeReprogramsThePort)
{
    dev.SetActive(true);
    ASSERT_TRUE(dev.Active());
    EXPECT_EQ(lineSpeed(pty.slaveFd()), speed_t(B9600));
    ASSERT_TRUE(pty.writeAll(QByteArrayLiteral("xy")));
    ASSERT_TRUE(waitQueued(2));
    dev.SetActive(true); // a reopen would have dropped the queued bytes
    EXPECT_EQ(dev.InQueue(), 2);

    dev.SetBaudRate(cbr19200);
    EXPECT_EQ(lineSpeed(pty.slaveFd()), speed_t(B19200));
    dev.SetBaudRate(cbr115200);
    EXPECT_EQ(lineSpeed(pty.slaveFd()), speed_t(B115200));
    EXPECT_EQ(dev.InQueue(), 2);

    dev.Reset();
    EXPECT_EQ(dev.InQueue(), 0);
    EXPECT_EQ(lineSpeed(pty.slaveFd()), speed_t(B115200));
}

TEST_F(SerialTest, OpenedOnOneThreadUsedFromAnother)
{
    dev.SetActive(true);
    bool ok = false;
    QByteArray got;
    std::thread worker([&] {
        ok = dev.Write(QByteArrayLiteral("ping"));
        ok = dev.Read(got, 4) && ok;
    });
    EXPECT_EQ(pty.readExactly(4, kHangGuardMs), QByteArrayLiteral("ping"));
    pty.writeAll(QByteArrayLiteral("pong"));
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, QByteArrayLiteral("pong"));
}

TEST_F(SerialTest, WriteToAStalledLineTimesOut)
{
    dev.SetActive(true);
    dev.SetWrTimeout(300);
    int errors = 0;
    dev.OnError = [&](TQLXCommDevice &) { ++errors; };
    EXPECT_FALSE(dev.Write(QByteArray(1 << 20, 'x'))); // nobody reads the master side
    EXPECT_EQ(dev.LastErrorType(), TQLXCommErrorType::cetTimeout);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(dev.OutQueue(), 0);
}

TEST_F(SerialTest, VanishedDeviceFailsInsteadOfWaiting)
{
    dev.SetActive(true);
    pty.close();
    QByteArray buf;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(dev.Read(buf, 1));
    EXPECT_LT(t.elapsed(), kHangGuardMs / 2); // well before the read's time-out
    EXPECT_EQ(dev.LastErrorType(), TQLXCommErrorType::cetSystem);
}
