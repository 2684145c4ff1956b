// TQLXCommDevice over a real pseudo-terminal pair: the test plays the device on the master side.
#include "sim/pty.h"
#include "transport/qlxcommdevice.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <termios.h>
#include <thread>
#include <utility>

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

termios lineState(int fd)
{
    termios t{};
    tcgetattr(fd, &t);
    return t;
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
        {" ttyUSB0", true, "ttyUSB0", 1},
        {"ttyACM3", true, "ttyACM3", 1},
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
    EXPECT_EQ(dev.lastErrorText(), QStringLiteral("Port /dev/velmor-no-such-port nie istnieje"));
    QByteArray buf("x");
    EXPECT_FALSE(dev.Read(buf, 1)); // closed: refused without I/O
    EXPECT_TRUE(buf.isEmpty());

    // A missing port is named; no other device is opened in its place.
    for (const auto &[name, text] : {std::pair{"COM99", "Port COM99 (/dev/ttyS98) nie istnieje"},
                                     std::pair{"ttyUSB97", "Port /dev/ttyUSB97 nie istnieje"}}) {
        TQLXCommDevice missing;
        missing.SetPortName(QString::fromLatin1(name));
        EXPECT_FALSE(missing.open()) << name;
        EXPECT_EQ(missing.lastErrorText(), QString::fromUtf8(text));
    }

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

TEST_F(SerialTest, HandlerExceptionLeavesTheReadAndThePortStaysUsable)
{
    dev.SetActive(true);
    dev.OnUserBreak = [](TQLXCommDevice &, TQLXCommOperationType, bool &) { throw Exception(QStringLiteral("przerwano")); };
    token.cancel();
    QByteArray buf;
    EXPECT_THROW(dev.Read(buf, 5), Exception);

    token.reset();
    ASSERT_TRUE(pty.writeAll(QByteArrayLiteral("12345")));
    EXPECT_TRUE(dev.Read(buf, 5));
    EXPECT_EQ(buf, QByteArrayLiteral("12345"));
}

TEST_F(SerialTest, OpensOnTheLineItWasGiven)
{
    // The device's own line: 9600 bit/s, 8 data bits, no parity, one stop bit.
    dev.SetActive(true);
    termios t = lineState(pty.slaveFd());
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
    dev.SetActive(false);

    // A line set before opening is the one the port opens with: the cash register's, with
    // 7 data bits, even parity and two stop bits. (A pseudo-terminal keeps 8 data bits and no
    // parity whatever it is told; the rest shows.)
    TSerialLine line;
    line.Flags = dcbFlag(dcbBinary) | dcbFlag(dcbParity) | dcbFlag(dcbDtrEnable) | dcbFlag(dcbRtsEnable);
    line.BaudRate = cbr19200;
    line.DataBits = 7;
    line.Parity = cprEven;
    line.StopBits = csb2;
    dev.SetLine(line);
    dev.SetActive(true);
    t = lineState(pty.slaveFd());
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | IXANY));

    // Flow characters pass as data both ways.
    const QByteArray binary("\x11\x13\x00\x7f", 4);
    ASSERT_TRUE(pty.writeAll(binary));
    QByteArray buf;
    ASSERT_TRUE(dev.Read(buf, 4));
    EXPECT_EQ(buf, binary);
    ASSERT_TRUE(dev.Write(binary));
    EXPECT_EQ(pty.readExactly(4, kHangGuardMs), binary);
}

TEST_F(SerialTest, LineErrorsEndTheReadThatMeetsThemOnce)
{
    std::atomic<int> frame = 0, parity = 0, overrun = 0;
    dev.SetActive(true);
    dev.SetLineCounterReader([&](qintptr) {
        TLineCounters c;
        c.Frame = frame;
        c.Parity = parity;
        c.Overrun = overrun;
        return std::optional<TLineCounters>(c);
    });
    int errors = 0;
    dev.OnError = [&](TQLXCommDevice &) { ++errors; };

    // A byte spoilt on the line is dropped: the read that waited for it ends with the error.
    dev.SetRdTimeout(200);
    frame = 1;
    QByteArray buf;
    EXPECT_FALSE(dev.Read(buf, 1));
    EXPECT_EQ(dev.LastErrorType(), TQLXCommErrorType::cetDevice);
    EXPECT_EQ(dev.LastError(), ceFrame);
    EXPECT_EQ(dev.lastErrorText(), QStringLiteral("Wykryto błąd portu: \r\nReceive Framing error (8)"));
    EXPECT_EQ(errors, 1);

    // Bytes that came with an error are not taken for the device's, though they are read.
    dev.SetRdTimeout(kHangGuardMs);
    overrun = 1;
    ASSERT_TRUE(pty.writeAll(QByteArrayLiteral("abc")));
    EXPECT_FALSE(dev.Read(buf, 3));
    EXPECT_EQ(buf, QByteArrayLiteral("abc"));
    EXPECT_EQ(dev.LastError(), ceOverrun);

    // Reported once; parity errors count only where parity is checked.
    parity = 1;
    ASSERT_TRUE(pty.writeAll(QByteArrayLiteral("xyz")));
    EXPECT_TRUE(dev.Read(buf, 3));
    EXPECT_EQ(buf, QByteArrayLiteral("xyz"));
    dev.SetDCBFlags(dev.DCBFlags() | dcbFlag(dcbParity));
    parity = 2;
    ASSERT_TRUE(pty.writeAll(QByteArrayLiteral("p")));
    EXPECT_FALSE(dev.Read(buf, 1));
    EXPECT_EQ(dev.LastError(), ceRxParity);
    EXPECT_TRUE(dev.Write(QByteArrayLiteral("ok")));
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

TEST_F(SerialTest, VanishedDeviceIsAPortErrorUntilReopened)
{
    dev.SetActive(true);
    pty.close();
    QByteArray buf;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(dev.Read(buf, 1));
    EXPECT_LT(t.elapsed(), kHangGuardMs / 2); // well before the read's time-out
    EXPECT_EQ(dev.LastErrorType(), TQLXCommErrorType::cetDevice);
    EXPECT_EQ(dev.LastError(), ceRemoved);
    EXPECT_EQ(dev.lastErrorText(), QStringLiteral("Wykryto błąd portu: \r\nUrządzenie zostało odłączone od portu (65536)"));

    // A reset does not bring it back.
    dev.Reset();
    EXPECT_FALSE(dev.Write(QByteArrayLiteral("x")));
    EXPECT_EQ(dev.LastError(), ceRemoved);
    EXPECT_FALSE(dev.Read(buf, 1));
    EXPECT_EQ(dev.LastError(), ceRemoved);
}
