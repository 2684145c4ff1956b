/*
 * Maps between the driver's line (a flags word, a baud ordinal and framing), the operator's
 * TSerialOptions and the TPortSettings a serial port object takes. WithOptions lays checked
 * options over a driver's line, and WithFlowControl rewrites only the flow bits of that line.
 * PortSettingsFor then reads speed, framing, flow and the DTR and RTS levels back out of the
 * flags. The two-bit RTS and DTR fields are always read through controlField, and hardwareFlow is
 * shared by FlowControlOf and PortSettingsFor, so both sort flags the same way. LineErrorMask and
 * PortErrorText turn counter differences into error bits, and those bits into text.
 */
#include "transport/serialline.h"

#include <iterator>

namespace velmor {

namespace {

// Indexed by TQLXCommBaudRate ordinal, so entries must stay in enum order; cbr9600 is ordinal 6
// and gives 9600.
constexpr int kBaudRates[] = {110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                              19200, 38400, 56000, 57600, 115200, 128000, 256000};

constexpr TQLXDCBFlags kSoftwareFlow = dcbFlag(dcbOutX) | dcbFlag(dcbInX);
constexpr TQLXDCBFlags kRtsField = dcbFlag(dcbRtsEnable) | dcbFlag(dcbRtsHandshake);
constexpr TQLXDCBFlags kDtrField = dcbFlag(dcbDtrEnable) | dcbFlag(dcbDtrHandshake);

// The two-bit control fields: 0 off, 1 raised, 2 handshake, 3 toggle.
int controlField(TQLXDCBFlags flags, TQLXDCBFlag low)
{
    // Example: RTS uses bits 12 and 13; with only bit 13 set, (0x2000 >> 12) & 3 = 2, which is
    // handshake.
    return (flags >> unsigned(low)) & 3;
}

bool hardwareFlow(TQLXDCBFlags flags)
{
    // Either CTS output flow or RTS under handshake counts as hardware flow on its own.
    return (flags & dcbFlag(dcbOutxCtsFlow)) || controlField(flags, dcbRtsEnable) == 2;
}

} // namespace

int BaudRateValue(TQLXCommBaudRate rate)
{
    const int i = int(rate);
    // An ordinal outside the table gives 0, which PortSettingsFor refuses.
    return i >= 0 && i < int(std::size(kBaudRates)) ? kBaudRates[i] : 0;
}

std::optional<TQLXCommBaudRate> BaudRateFor(int bitsPerSecond)
{
    // Exact-match search: 9600 gives ordinal 6, and 12345 gives nothing, so WithOptions then keeps
    // the line's speed.
    for (int i = 0; i < int(std::size(kBaudRates)); ++i)
        if (kBaudRates[i] == bitsPerSecond)
            return TQLXCommBaudRate(i);
    return std::nullopt;
}

const QList<int> &PortSpeeds()
{
    // Every speed listed here is also in kBaudRates, so an accepted speed always has an ordinal.
    static const QList<int> speeds{9600, 14400, 19200, 38400, 56000, 57600, 115200};
    return speeds;
}

bool IsValidSerialOptions(const TSerialOptions &o)
{
    // csb1_5 is refused here even though the enum and PortSettingsFor know it.
    return PortSpeeds().contains(o.BaudRate) && o.DataBits >= 5 && o.DataBits <= 8 && o.Parity >= cprNone &&
           o.Parity <= cprSpace && (o.StopBits == csb1 || o.StopBits == csb2) && o.FlowControl >= fcNone &&
           o.FlowControl <= fcHardware;
}

TSerialOptions NormalizedSerialOptions(TSerialOptions o)
{
    // Each bad field falls back to its own default; {12345 baud, 9 data bits, rest valid} becomes
    // 9600 and 8 with the other fields kept.
    const TSerialOptions defaults;
    if (!PortSpeeds().contains(o.BaudRate))
        o.BaudRate = defaults.BaudRate;
    if (o.DataBits < 5 || o.DataBits > 8)
        o.DataBits = defaults.DataBits;
    if (o.Parity < cprNone || o.Parity > cprSpace)
        o.Parity = defaults.Parity;
    if (o.StopBits != csb1 && o.StopBits != csb2)
        o.StopBits = defaults.StopBits;
    if (o.FlowControl < fcNone || o.FlowControl > fcHardware)
        o.FlowControl = defaults.FlowControl;
    return o;
}

TQLXDCBFlags WithFlowControl(TQLXDCBFlags flags, TFlowControl flow)
{
    // Software and CTS flow are cleared first, so the chosen mode replaces the old one rather than
    // adding to it.
    flags &= TQLXDCBFlags(~(kSoftwareFlow | dcbFlag(dcbOutxCtsFlow)));
    // The RTS level is read before its field is cleared, so the non-hardware modes can restore it.
    const int rts = controlField(flags, dcbRtsEnable);
    flags &= TQLXDCBFlags(~kRtsField);
    switch (flow) {
    case fcXonXoff:
        flags |= kSoftwareFlow;
        break;
    case fcHardware:
        flags |= dcbFlag(dcbOutxCtsFlow) | dcbFlag(dcbRtsHandshake);
        // Returns early so the restore below cannot overwrite the handshake value just set.
        return flags;
    case fcNone:
        break;
    }
    // RTS keeps its level; one that was under handshake is raised.
    flags |= rts == 2 ? dcbFlag(dcbRtsEnable) : TQLXDCBFlags(rts << unsigned(dcbRtsEnable));
    return flags;
}

TFlowControl FlowControlOf(TQLXDCBFlags flags)
{
    if (hardwareFlow(flags))
        return fcHardware;
    // Hardware wins: flags with both CTS flow and XON/XOFF bits report fcHardware.
    return flags & kSoftwareFlow ? fcXonXoff : fcNone;
}

TSerialLine WithOptions(TSerialLine line, const TSerialOptions &o)
{
    // Each field is applied only when valid, so a bad option leaves the driver's value and not a
    // default.
    if (const std::optional<TQLXCommBaudRate> rate = BaudRateFor(o.BaudRate))
        line.BaudRate = *rate;
    if (o.DataBits >= 5 && o.DataBits <= 8)
        line.DataBits = o.DataBits;
    if (o.StopBits == csb1 || o.StopBits == csb2)
        line.StopBits = o.StopBits;
    if (o.FlowControl >= fcNone && o.FlowControl <= fcHardware)
        line.Flags = WithFlowControl(line.Flags, o.FlowControl);
    if (o.Parity >= cprNone && o.Parity <= cprSpace) {
        line.Parity = o.Parity;
        // The parity flag follows the choice: it is set for odd, even, mark or space and cleared
        // for none.
        if (o.Parity == cprNone)
            line.Flags &= TQLXDCBFlags(~dcbFlag(dcbParity));
        else
            line.Flags |= dcbFlag(dcbParity);
    }
    return line;
}

std::optional<TPortSettings> PortSettingsFor(const TSerialLine &line)
{
    TPortSettings s;
    s.BaudRate = BaudRateValue(line.BaudRate);
    // Data bits are checked before the cast, so only 5 to 8 reach QSerialPort::DataBits.
    if (s.BaudRate == 0 || line.DataBits < 5 || line.DataBits > 8)
        return std::nullopt;
    s.DataBits = QSerialPort::DataBits(line.DataBits);
    static constexpr QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                       QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                       QSerialPort::SpaceParity};
    static constexpr QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                      QSerialPort::TwoStop};
    if (line.Parity < cprNone || line.Parity > cprSpace || line.StopBits < csb1 || line.StopBits > csb2)
        return std::nullopt;
    // Both tables follow enum order, so cprMark picks MarkParity and csb1_5 picks OneAndHalfStop;
    // the range check above keeps the index inside.
    s.Parity = parities[line.Parity];
    s.StopBits = stops[line.StopBits];

    const TQLXDCBFlags f = line.Flags;
    const bool hardware = hardwareFlow(f);
    s.XonOutput = f & dcbFlag(dcbOutX);
    s.XonInput = f & dcbFlag(dcbInX);
    // Hardware flow takes precedence when XON/XOFF bits are set as well.
    s.FlowControl = hardware                      ? QSerialPort::HardwareControl
                    : s.XonOutput || s.XonInput ? QSerialPort::SoftwareControl
                                                : QSerialPort::NoFlowControl;
    // DTR handshake (DTR/DSR) has no counterpart here: DTR is simply raised then. An RTS that
    // toggles around each send is held raised.
    s.Dtr = controlField(f, dcbDtrEnable) != 0;
    // Under handshake (2) the port drives RTS, so its manual level is reported low; off (0) is low
    // too.
    s.Rts = controlField(f, dcbRtsEnable) == 1 || controlField(f, dcbRtsEnable) == 3;
    s.CheckParity = f & dcbFlag(dcbParity);
    s.XonChar = line.XonChar;
    s.XoffChar = line.XoffChar;
    return s;
}

int LineErrorMask(const TLineCounters &before, const TLineCounters &now, bool checkParity)
{
    int mask = 0;
    // A bit is set only when its counter grew; an equal or smaller reading adds nothing. Example:
    // Frame 3 then 5 sets ceFrame.
    if (now.BufferOverrun > before.BufferOverrun)
        mask |= ceRxOver;
    if (now.Overrun > before.Overrun)
        mask |= ceOverrun;
    // Parity growth is ignored while parity checking is off.
    if (checkParity && now.Parity > before.Parity)
        mask |= ceRxParity;
    if (now.Frame > before.Frame)
        mask |= ceFrame;
    if (now.Break > before.Break)
        mask |= ceBreak;
    return mask;
}

QString PortErrorText(int mask)
{
    static const struct
    {
        int flag;
        const char *text;
    } flags[] = {{ceRxOver, "Receive Queue overflow (1)"},
                 {ceOverrun, "Receive Overrun Error (2)"},
                 {ceRxParity, "Receive Parity Error (4)"},
                 {ceFrame, "Receive Framing error (8)"},
                 {ceBreak, "Break Detected (16)"},
                 {ceTxFull, "TX Queue is full (256)"},
                 {cePtTimeout, "LPTx Timeout (512)"},
                 {ceIOE, "LPTx I/O Error (1024)"},
                 {ceDNS, "LPTx Device not selected (2048)"},
                 {ceOOP, "LPTx Out-Of-Paper (4096)"},
                 {ceMode, "Requested mode unsupported (32768)"},
                 {ceRemoved, "Urządzenie zostało odłączone od portu (65536)"}};
    // Mask 0 yields the header alone; each set bit adds a line in table order, so mask 9 gives the
    // ceRxOver line and then the ceFrame line.
    QString text = QStringLiteral("Wykryto błąd portu: ");
    for (const auto &f : flags)
        if (mask & f.flag)
            text += QStringLiteral("\r\n") + QString::fromUtf8(f.text);
    return text;
}

} // namespace velmor
