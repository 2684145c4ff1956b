// The drivers' serial ports as the program opens them: each driver's line with the
// operator's settings from the configuration, a missing port named, line errors and a
// device that went away reaching the operator as the port's error, and the hub dialog's
// effect on the printer driver. The device side is a pseudo-terminal.
#include "cashregister/r5device.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/cashconnection.h"
#include "document/connection.h"
#include "document/printerconnection.h"
#include "printer/fprinter.h"
#include "sim/pty.h"
#include "transport/qlxcommdevice.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <termios.h>
#include <thread>

using namespace velmor;
using velmor::test::kHangGuardMs;

namespace {

// Builds a mask by OR-ing dcbFlag of each listed flag, so an expected mask reads as a list; an
// empty list gives 0.
constexpr TQLXDCBFlags F(std::initializer_list<TQLXDCBFlag> flags)
{
    TQLXDCBFlags r = 0;
    for (TQLXDCBFlag f : flags)
        r |= dcbFlag(f);
    return r;
}

// Reads the terminal attributes of the pseudo-terminal's slave side to see what the driver set on
// the line. If tcgetattr fails, the zeroed struct makes every flag check read as unset.
termios lineState(int fd)
{
    termios t{};
    tcgetattr(fd, &t);
    return t;
}

// A serial device on the pseudo-terminal whose error counts the test sets.
struct CountedLine
{
    // The framing error count the reader reports. It is atomic because in the register test the
    // device thread raises it while the driver reads it.
    std::atomic<int> frame = 0;

    // Builds the real serial device for the port and line but swaps in a line-counter reader that
    // reports frame, so errors can be injected on a pseudo-terminal that never produces them.
    std::unique_ptr<ITransport> make(const QString &port, const TSerialLine &line)
    {
        auto device = std::make_unique<TQLXCommDevice>();
        device->SetPortName(port);
        device->SetLine(line);
        // The port handle is ignored. Frame is read at each call, so a later change to frame is
        // seen, and the captured this means the CountedLine must outlive the device.
        device->SetLineCounterReader([this](qintptr) {
            TLineCounters c;
            c.Frame = frame;
            return std::optional<TLineCounters>(c);
        });
        return device;
    }
};

} // namespace

// For each driver and flow-control choice, the line built from the operator's options must carry
// exactly the expected flags and the chosen speed, with DTR raised only for the register.
TEST(SerialPorts, EachDriverHasItsLineWithTheOperatorsSettings)
{
    const struct
    {
        const char *what;
        bool printer;
        TFlowControl flow;
        TQLXDCBFlags flags;
    } cases[] = {
        {"printer: XON/XOFF, lines low", true, fcXonXoff, F({dcbBinary, dcbOutX, dcbInX})},
        {"printer without flow control", true, fcNone, F({dcbBinary})},
        {"printer on RTS/CTS", true, fcHardware, F({dcbBinary, dcbOutxCtsFlow, dcbRtsHandshake})},
        {"register: DTR and RTS raised, never XON/XOFF", false, fcXonXoff,
         F({dcbBinary, dcbDtrEnable, dcbRtsEnable})},
        {"register without flow control", false, fcNone, F({dcbBinary, dcbDtrEnable, dcbRtsEnable})},
        {"register on RTS/CTS", false, fcHardware, F({dcbBinary, dcbDtrEnable, dcbOutxCtsFlow, dcbRtsHandshake})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TSerialOptions o;
        o.BaudRate = 57600;
        o.FlowControl = c.flow;
        // One set of options gives two different lines: per the table, the register never takes
        // XON/XOFF and always raises DTR and RTS, while the printer leaves them low.
        const TSerialLine line = c.printer ? PrinterSerialLine(o) : R5SerialLine(o);
        EXPECT_EQ(line.Flags, c.flags);
        EXPECT_EQ(line.BaudRate, cbr57600);
        // The assertion stops the case before s is dereferenced if no settings come out.
        const std::optional<TPortSettings> s = PortSettingsFor(line);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Dtr, !c.printer);
    }
}

TEST(SerialPorts, LinkFactoriesGiveEachDriverItsLine)
{
    TSerialOptions o;
    o.BaudRate = 38400;
    o.StopBits = csb2;
    TR5LinkRequest r;
    r.portName = QStringLiteral("ttyUSB0");
    r.baudRate = 115200; // the register takes the printer's port speed with the port
    // The register's speed comes from the request (115200) rather than the options' 38400, while
    // its stop bits still come from the options. The printer link, given no speed, takes 38400.
    std::unique_ptr<ITransport> cash = MakeCashRegisterLinkFactory([o] { return o; })(r);
    // A null cast result means the factory built something other than a serial device, and the
    // test stops before reading flags.
    auto *cashPort = dynamic_cast<TQLXCommDevice *>(cash.get());
    ASSERT_NE(cashPort, nullptr);
    EXPECT_EQ(cashPort->DCBFlags(), F({dcbBinary, dcbDtrEnable, dcbRtsEnable}));
    EXPECT_EQ(cashPort->BaudRate(), cbr115200);
    EXPECT_EQ(cashPort->StopBits(), csb2);

    TPrinterLinkRequest p;
    p.portName = QStringLiteral("ttyUSB0");
    std::unique_ptr<ITransport> printer = MakePrinterLinkFactory([o] { return o; })(p);
    auto *printerPort = dynamic_cast<TQLXCommDevice *>(printer.get());
    ASSERT_NE(printerPort, nullptr);
    EXPECT_EQ(printerPort->DCBFlags(), F({dcbBinary, dcbOutX, dcbInX}));
    EXPECT_EQ(printerPort->BaudRate(), cbr38400);
    EXPECT_EQ(printerPort->StopBits(), csb2);
}

// Walks the path from configuration to live port and back. ApplyConfig loads the stored settings
// into the printer connection, opening the port and activating the register puts them on the
// pseudo-terminal, and SaveSettings writes later changes back.
TEST(SerialPorts, ConfigurationSettingsReachTheCashRegistersPort)
{
    sim::PtyPair pty;
    ASSERT_TRUE(pty.open()) << pty.errorString().toStdString();
    TLogger log;
    ScriptedPrompt prompt;
    TFPrinter fprinter(log, prompt);
    TPrinterConnection printer(fprinter);
    TR5Device register_(log, prompt);
    TCashRegisterConnection cash(register_);
    TConfig config;
    config.PortName = pty.slavePath();
    config.PortSpeed = 19200;
    config.PortDataBits = 7;
    config.PortParity = cprEven;
    config.PortStopBits = csb2;
    config.PortFlowControl = fcXonXoff;
    TConnection connection(config, printer, cash);
    // Must run before OpenPort, or the port would open with default options instead of 19200 baud,
    // 7 data bits and even parity.
    connection.ApplyConfig();
    EXPECT_EQ(printer.SerialOptions().DataBits, 7);

    connection.OpenPort(config.PortName.toLatin1(), false);
    // The settings checked below are read from the slave side only after the register has been
    // activated.
    ASSERT_TRUE(register_.SetActive(true));
    // (A pseudo-terminal keeps 8 data bits and no parity whatever it is told.)
    const termios t = lineState(pty.slaveFd());
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_iflag & INPCK) << "parity is checked once there is one";
    // XON/XOFF was configured, yet the register's line leaves it off, as in the first test's
    // table.
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    register_.SetActive(false);

    // What the operator set goes back into the configuration with the live port.
    TSerialOptions changed = printer.SerialOptions();
    changed.StopBits = csb1;
    changed.FlowControl = fcHardware;
    printer.SetSerialOptions(changed);
    // Only the changed stop bits and flow control are written; the data bits and speed keep the
    // values ApplyConfig loaded.
    connection.SaveSettings(QString());
    EXPECT_EQ(config.PortStopBits, int(csb1));
    EXPECT_EQ(config.PortFlowControl, int(fcHardware));
    EXPECT_EQ(config.PortDataBits, 7);
    EXPECT_EQ(config.PortSpeed, 19200);
}

// Each stored value is one the ports do not take, so each falls back to its default and the whole
// result equals a default TSerialOptions.
TEST(SerialPorts, StoredValuesOutOfRangeReadAsDefaults)
{
    TConfig config;
    config.PortSpeed = 12345;
    config.PortDataBits = 4;
    config.PortParity = 9;
    config.PortStopBits = 1; // one and a half: not on these ports
    config.PortFlowControl = 3;
    EXPECT_EQ(SerialOptionsOf(config), TSerialOptions());

    TSerialOptions cli; // a speed given on the command line is not written
    cli.BaudRate = 4800;
    cli.DataBits = 6;
    config.PortSpeed = 38400;
    // The data bits (6) are written, but the stored speed stays 38400 instead of the 4800 given.
    StoreSerialOptions(config, cli);
    EXPECT_EQ(config.PortSpeed, 38400);
    EXPECT_EQ(config.PortDataBits, 6);
}

// Both drivers must name the missing port in the operator's message. For the register, the
// expected text shows COM99 mapped to /dev/ttyS98.
TEST(SerialPorts, MissingPortIsNamedByBothDrivers)
{
    TLogger log;
    ScriptedPrompt prompt;
    TFPrinter fprinter(log, prompt);
    TPrinterConnection printer(fprinter);
    EXPECT_FALSE(fprinter.Open(QStringLiteral("ttyUSB97")));
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Nie można otworzyć portu ttyUSB97. Zmień port !\r\nPort /dev/ttyUSB97 nie istnieje")});

    prompt.clear();
    TR5Device register_(log, prompt, MakeCashRegisterLinkFactory());
    TR5Timeouts fast;
    // A 50 ms per-byte time-out keeps the failing load short.
    fast.serialByte = 50;
    register_.SetTimeouts(fast);
    register_.SetComPort(QStringLiteral("COM99"), 9600);
    // The failed load returns 0, and the prompt gives the write-error text before the port's
    // reason.
    EXPECT_EQ(register_.LoadPackets(kptFiscalID, "", "", false, false, false), 0);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Błąd zapisu.\nPort COM99 (/dev/ttyS98) nie istnieje")});
}

// Injects a framing error into a printer read, then closes the device end. Each must surface as
// EKX240CommError carrying the port's error text.
TEST(SerialPorts, LineErrorsReachThePrinterDriverAsThePortError)
{
    sim::PtyPair pty;
    ASSERT_TRUE(pty.open()) << pty.errorString().toStdString();
    TLogger log;
    ScriptedPrompt prompt;
    CountedLine counted;
    TFPrinter fprinter(log, prompt,
                       [&](const TPrinterLinkRequest &r) { return counted.make(r.portName, PrinterSerialLine({})); });
    ASSERT_TRUE(fprinter.Open(pty.slavePath()));
    // A 200 ms read time-out bounds the waits below, since the device side never answers the #s
    // command.
    fprinter.SetReadTimeouts(200, 0);

    // A spoilt byte of the reply: the read ends with the port's error, named.
    fprinter.Write("#s", 2);
    // Raising the count before the read makes it fail with a framing error even though no byte
    // arrives.
    counted.frame = 1;
    QByteArray reply;
    try {
        fprinter.Read(reply, 1);
        FAIL() << "no error";
    } catch (const EKX240CommError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wykryto błąd portu: \r\nReceive Framing error (8)"));
    }
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Wystąpił błąd podczas komunikacji przez port szeregowy. (Device: 8)")});

    // Once reported the line is usable again.
    pty.writeAll(QByteArrayLiteral("A"));
    // frame is still 1 here, yet this read succeeds: an error is raised only when the count
    // changes, not while it stays above zero.
    fprinter.Read(reply, 1);
    EXPECT_EQ(reply, QByteArrayLiteral("A"));

    // The device goes away.
    pty.close();
    try {
        // With the master side closed, the read fails with the disconnected error rather than a
        // time-out.
        fprinter.Read(reply, 1);
        FAIL() << "no error";
    } catch (const EKX240CommError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wykryto błąd portu: \r\nUrządzenie zostało odłączone od portu (65536)"));
    }
}

// The device thread raises the frame count and then answers the ENQ with an ACK. The driver must
// treat that byte as spoilt and report a read error.
TEST(SerialPorts, LineErrorsReachTheCashRegisterDriverAsThePortError)
{
    sim::PtyPair pty;
    ASSERT_TRUE(pty.open()) << pty.errorString().toStdString();
    TLogger log;
    ScriptedPrompt prompt;
    CountedLine counted;
    TR5Device register_(log, prompt, [&](const TR5LinkRequest &r) { return counted.make(r.portName, R5SerialLine({})); });
    TR5Timeouts patient;
    // Using the hang guard as the per-byte time-out keeps the driver waiting for the device
    // thread's reply instead of timing out first.
    patient.serialByte = kHangGuardMs;
    register_.SetTimeouts(patient);
    register_.SetComPort(pty.slavePath(), 9600);

    // The register's ACK to our ENQ comes spoilt: it is not taken for an ACK.
    std::thread device([&] {
        // The count rises only after the ENQ is seen. If nothing arrives within the hang guard,
        // the thread ends without answering.
        if (pty.readExactly(1, kHangGuardMs) == QByteArrayLiteral("\x05")) {
            counted.frame = 1;
            pty.writeAll(QByteArrayLiteral("\x06"));
        }
    });
    EXPECT_EQ(register_.LoadPackets(kptFiscalID, "", "", false, false, false), 0);
    // Joined before the checks, so the thread, which captures pty and counted by reference, never
    // outlives them.
    device.join();
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Błąd odczytu.\nWykryto błąd portu: \r\nReceive Framing error (8)")});
}

// Hub settings pass through the printer connection to the driver: channel index 1 gives the
// channel name stored as the port name, which looks up channel id 2, and the standard timeout
// becomes the hub time-out.
TEST(SerialPorts, HubDialogSetsThePrintersChannelAndTimeouts)
{
    TLogger log;
    ScriptedPrompt prompt;
    TFPrinter fprinter(log, prompt);
    TPrinterConnection printer(fprinter);
    // Before any dialog, the test timeout defaults to 60000 ms.
    EXPECT_EQ(printer.HubSettings().TestTimeout, 60000);

    THubSettings s;
    s.ChannelIndex = 1;
    s.Master = QStringLiteral("Kasa 2");
    s.StandardTimeout = 25000;
    s.TestTimeout = 90000;
    printer.ApplyHubSettings(s);
    EXPECT_EQ(fprinter.PortName(), QStringLiteral("VXTCOMMHUB FARSO"));
    EXPECT_EQ(fprinter.HubTimeOut(), 25000);
    EXPECT_EQ(HubChannelFor(fprinter.PortName()).id, 2);
    EXPECT_EQ(printer.HubSettings().Master, QStringLiteral("Kasa 2"));
}
