// The serial line: device control flags to port settings, the operator's options, the
// hub dialog's rules, and the line errors' bits and text.
#include "transport/hubsettings.h"
#include "transport/serialline.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

// Starts from an empty mask and ORs in the bit of each listed flag, so an empty list gives 0.
// Being constexpr, it can fill the const case tables.
constexpr TQLXDCBFlags F(std::initializer_list<TQLXDCBFlag> flags)
{
    TQLXDCBFlags r = 0;
    for (TQLXDCBFlag f : flags)
        r |= dcbFlag(f);
    return r;
}

// Only the control flags differ from a default line, so each case isolates their effect on the
// port settings.
TSerialLine lineWith(TQLXDCBFlags flags)
{
    TSerialLine line;
    line.Flags = flags;
    return line;
}

} // namespace

TEST(SerialLine, DeviceControlFlagsToPortSettings)
{
    using QSP = QSerialPort;
    const struct
    {
        const char *what;
        TQLXDCBFlags flags;
        QSerialPort::FlowControl flow;
        bool xonOut, xonIn, dtr, rts, checkParity;
    } cases[] = {
        {"printer: XON/XOFF both ways, lines low", F({dcbBinary, dcbOutX, dcbInX}), QSP::SoftwareControl, true, true,
         false, false, false},
        {"cash register: DTR and RTS raised, no flow control", F({dcbBinary, dcbDtrEnable, dcbRtsEnable}),
         QSP::NoFlowControl, false, false, true, true, false},
        {"XOFF holds our output only", F({dcbBinary, dcbOutX}), QSP::SoftwareControl, true, false, false, false, false},
        {"we send XOFF only", F({dcbBinary, dcbInX}), QSP::SoftwareControl, false, true, false, false, false},
        {"RTS handshake", F({dcbBinary, dcbRtsHandshake, dcbDtrEnable}), QSP::HardwareControl, false, false, true,
         false, false},
        {"CTS watched", F({dcbBinary, dcbOutxCtsFlow, dcbRtsEnable}), QSP::HardwareControl, false, false, false, true,
         false},
        {"DTR handshake keeps DTR raised", F({dcbBinary, dcbDtrHandshake}), QSP::NoFlowControl, false, false, true,
         false, false},
        {"RTS toggling is held raised", F({dcbBinary, dcbRtsEnable, dcbRtsHandshake}), QSP::NoFlowControl, false,
         false, false, true, false},
        {"parity checked", F({dcbBinary, dcbParity}), QSP::NoFlowControl, false, false, false, false, true},
    };
    for (const auto &c : cases) {
        // Each failure is labelled with the case's description. A failed ASSERT below ends the
        // whole test, not just this case.
        SCOPED_TRACE(c.what);
        // A line whose values no port can take yields no settings at all, so every case must
        // produce some.
        const std::optional<TPortSettings> s = PortSettingsFor(lineWith(c.flags));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->FlowControl, c.flow);
        EXPECT_EQ(s->XonOutput, c.xonOut);
        EXPECT_EQ(s->XonInput, c.xonIn);
        EXPECT_EQ(s->Dtr, c.dtr);
        EXPECT_EQ(s->Rts, c.rts);
        EXPECT_EQ(s->CheckParity, c.checkParity);
    }
}

// Baud, data bits, parity, stop bits and the XON/XOFF characters are carried straight into the
// port settings.
TEST(SerialLine, FramingToPortSettings)
{
    TSerialLine line;
    line.BaudRate = cbr57600;
    line.DataBits = 7;
    line.Parity = cprSpace;
    line.StopBits = csb2;
    line.XonChar = 0x21;
    line.XoffChar = 0x23;
    const std::optional<TPortSettings> s = PortSettingsFor(line);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->BaudRate, 57600);
    EXPECT_EQ(s->DataBits, QSerialPort::Data7);
    EXPECT_EQ(s->Parity, QSerialPort::SpaceParity);
    EXPECT_EQ(s->StopBits, QSerialPort::TwoStop);
    EXPECT_EQ(s->XonChar, 0x21);
    EXPECT_EQ(s->XoffChar, 0x23);

    // The expected array is indexed by the raw enum value. This holds only while cprNone is 0 and
    // the values run None, Odd, Even, Mark, Space without gaps.
    for (int parity = cprNone; parity <= cprSpace; ++parity) {
        line.Parity = TQLXCommParity(parity);
        static constexpr QSerialPort::Parity expected[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                           QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                           QSerialPort::SpaceParity};
        EXPECT_EQ(PortSettingsFor(line)->Parity, expected[parity]);
    }
    // What no port here takes.
    line.DataBits = 4;
    // Four data bits, or a baud enum value outside the known ones, makes PortSettingsFor return
    // nothing rather than a guess.
    EXPECT_FALSE(PortSettingsFor(line));
    line.DataBits = 8;
    line.BaudRate = TQLXCommBaudRate(15);
    EXPECT_FALSE(PortSettingsFor(line));
}

// WithOptions replaces speed, framing and flow control, and keeps the device's other control
// flags.
TEST(SerialLine, OperatorOptionsChangeSpeedFramingAndFlowOnly)
{
    const TSerialLine printer = lineWith(F({dcbBinary, dcbOutX, dcbInX}));
    const TSerialLine register_ = lineWith(F({dcbBinary, dcbDtrEnable, dcbRtsEnable}));
    const struct
    {
        const char *what;
        TSerialLine line;
        TFlowControl flow;
        TQLXCommParity parity;
        TQLXDCBFlags flags;
    } cases[] = {
        {"printer as it is", printer, fcXonXoff, cprNone, F({dcbBinary, dcbOutX, dcbInX})},
        {"printer without flow control", printer, fcNone, cprNone, F({dcbBinary})},
        {"printer on RTS/CTS, even parity", printer, fcHardware, cprEven,
         F({dcbBinary, dcbParity, dcbOutxCtsFlow, dcbRtsHandshake})},
        {"register on RTS/CTS keeps DTR", register_, fcHardware, cprNone,
         F({dcbBinary, dcbDtrEnable, dcbOutxCtsFlow, dcbRtsHandshake})},
        {"register back from RTS/CTS raises RTS", lineWith(F({dcbBinary, dcbOutxCtsFlow, dcbRtsHandshake})), fcNone,
         cprNone, F({dcbBinary, dcbRtsEnable})},
        {"register as it is", register_, fcNone, cprOdd, F({dcbBinary, dcbParity, dcbDtrEnable, dcbRtsEnable})},
    };
    // For hardware flow, CTS watching and the RTS handshake replace RTS enable while DTR enable
    // stays. Going back to no flow raises RTS again. Any parity other than none adds the parity
    // check flag.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TSerialOptions o;
        o.BaudRate = 19200;
        o.DataBits = 7;
        o.StopBits = csb2;
        o.Parity = c.parity;
        o.FlowControl = c.flow;
        const TSerialLine line = WithOptions(c.line, o);
        EXPECT_EQ(line.Flags, c.flags);
        // FlowControlOf reads the chosen flow back from the flags, so every case round-trips.
        EXPECT_EQ(FlowControlOf(line.Flags), c.flow);
        EXPECT_EQ(line.BaudRate, cbr19200);
        EXPECT_EQ(line.DataBits, 7);
        EXPECT_EQ(line.StopBits, csb2);
        EXPECT_EQ(line.Parity, c.parity);
    }

    // A speed beyond the list (the command line's) still sets the line; what no line takes
    // leaves the driver's value.
    TSerialOptions odd;
    odd.BaudRate = 4800;
    odd.DataBits = 3;
    odd.StopBits = csb1_5;
    // 4800 is missing from PortSpeeds but still sets the line. Three data bits and 1.5 stop bits
    // are refused one by one, leaving the printer line's 8 and one stop bit.
    const TSerialLine line = WithOptions(printer, odd);
    EXPECT_EQ(line.BaudRate, cbr4800);
    EXPECT_EQ(line.DataBits, 8);
    EXPECT_EQ(line.StopBits, csb1);
}

TEST(SerialLine, OptionsOutOfRangeFallBackOneByOne)
{
    TSerialOptions o;
    EXPECT_TRUE(IsValidSerialOptions(o));
    EXPECT_EQ(o.FlowControl, fcXonXoff) << "the default is the line the printer always had";
    o.BaudRate = 4800;
    o.DataBits = 9;
    o.Parity = TQLXCommParity(7);
    o.StopBits = csb1_5;
    o.FlowControl = TFlowControl(-1);
    // 4800 fails here because only the PortSpeeds values count as valid. That differs from
    // WithOptions, which accepted it.
    EXPECT_FALSE(IsValidSerialOptions(o));
    // Each invalid field falls back to its own default, and here all five are invalid, so the
    // result equals default options.
    EXPECT_EQ(NormalizedSerialOptions(o), TSerialOptions());

    TSerialOptions kept;
    kept.BaudRate = 115200;
    kept.DataBits = 5;
    kept.Parity = cprMark;
    kept.StopBits = csb2;
    kept.FlowControl = fcNone;
    // Valid values at the ends of their ranges, such as 5 data bits and mark parity, pass through
    // normalisation untouched.
    EXPECT_EQ(NormalizedSerialOptions(kept), kept);
    EXPECT_EQ(PortSpeeds(), (QList<int>{9600, 14400, 19200, 38400, 56000, 57600, 115200}));
}

TEST(SerialLine, CountedErrorsBecomeBitsAndText)
{
    TLineCounters before;
    before.Frame = 3;
    before.Parity = 1;
    TLineCounters now = before;
    // Only counters that grew since the earlier snapshot produce bits, so equal snapshots give 0.
    EXPECT_EQ(LineErrorMask(before, now, true), 0);
    now.Parity = 2;
    EXPECT_EQ(LineErrorMask(before, now, true), ceRxParity);
    // A parity counter increase is ignored when the third argument says parity is not checked.
    EXPECT_EQ(LineErrorMask(before, now, false), 0) << "parity not checked";
    now.Frame = 4;
    now.Overrun = 1;
    now.BufferOverrun = 1;
    now.Break = 1;
    // Frame 3→4 gives ceFrame, Overrun gives ceOverrun and BufferOverrun gives ceRxOver.
    EXPECT_EQ(LineErrorMask(before, now, true), ceRxOver | ceOverrun | ceRxParity | ceFrame | ceBreak);

    // The text is a fixed header followed by one line per set bit, in ascending bit order, each
    // with its value in parentheses.
    EXPECT_EQ(PortErrorText(ceRxParity | ceFrame),
              QStringLiteral("Wykryto błąd portu: \r\nReceive Parity Error (4)\r\nReceive Framing error (8)"));
    EXPECT_EQ(PortErrorText(ceOverrun | ceRemoved),
              QStringLiteral("Wykryto błąd portu: \r\nReceive Overrun Error (2)\r\n"
                             "Urządzenie zostało odłączone od portu (65536)"));
}

TEST(HubSettings, ChannelNumberFollowsTheChannelAndTimeoutsFallBack)
{
    EXPECT_EQ(HubDialogChannels(), (QStringList{QStringLiteral("VXTCOMMHUB HALVOR"), QStringLiteral("VXTCOMMHUB FARSO")}));
    // The channel number text is the index plus one, padded to two digits.
    EXPECT_EQ(HubChannelNumberText(0), QStringLiteral("01"));
    EXPECT_EQ(HubChannelNumberText(1), QStringLiteral("02"));

    const THubSettings defaults;
    EXPECT_EQ(defaults.ChannelIndex, 0);
    EXPECT_EQ(defaults.Master, QStringLiteral("Przeglądarka"));
    EXPECT_EQ(defaults.StandardTimeout, 10000);
    EXPECT_EQ(defaults.TestTimeout, 60000);

    THubSettings farso;
    farso.ChannelIndex = 1;
    EXPECT_EQ(HubChannelPortName(farso), QStringLiteral("VXTCOMMHUB FARSO"));
    farso.ChannelIndex = 5;
    // An index beyond the channel list falls back to the first channel.
    EXPECT_EQ(HubChannelPortName(farso), QStringLiteral("VXTCOMMHUB HALVOR"));
    // The dialog index lookup trims and ignores case, and gives -1 for a name not among the dialog
    // channels.
    EXPECT_EQ(HubDialogChannelIndex(QStringLiteral(" vxtcommhub farso")), 1);
    EXPECT_EQ(HubDialogChannelIndex(QStringLiteral("VXTCommHub")), -1);

    EXPECT_EQ(HubTimeoutFromText(QStringLiteral("25000"), 10000), 25000);
    // Empty, non-numeric or negative text returns the fallback supplied by the caller.
    EXPECT_EQ(HubTimeoutFromText(QString(), 10000), 10000);
    EXPECT_EQ(HubTimeoutFromText(QStringLiteral("abc"), 60000), 60000);
    EXPECT_EQ(HubTimeoutFromText(QStringLiteral("-5"), 60000), 60000);
}
