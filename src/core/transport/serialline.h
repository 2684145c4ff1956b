#pragma once
// The serial line of a port: the device control flags and framing a driver asks of its port,
// the settings the operator chooses for it ("Opcje"), the port settings that follow from
// both, and the line errors a port reports.

#include <QList>
#include <QSerialPort>
#include <QString>

#include <optional>

namespace velmor {

enum TQLXCommBaudRate {
    cbr110, cbr300, cbr600, cbr1200, cbr2400, cbr4800, cbr9600, cbr14400, cbr19200,
    cbr38400, cbr56000, cbr57600, cbr115200, cbr128000, cbr256000
};

// Bit i of the flags word is the i-th member. dcbDtrEnable/dcbDtrHandshake and
// dcbRtsEnable/dcbRtsHandshake are the two bits of the DTR and RTS control fields
// (0 off, 1 raised, 2 handshake, 3 toggle).
enum TQLXDCBFlag {
    dcbBinary, dcbParity, dcbOutxCtsFlow, dcbOutxDsrFlow, dcbDtrEnable, dcbDtrHandshake,
    dcbDsrSensitivity, dcbTXContinueOnXoff, dcbOutX, dcbInX, dcbErrorChar, dcbNull,
    dcbRtsEnable, dcbRtsHandshake, dcbAbortOnError
};
using TQLXDCBFlags = quint16;
constexpr TQLXDCBFlags dcbFlag(TQLXDCBFlag f) { return TQLXDCBFlags(1u << unsigned(f)); }

// Fixed underlying types: values read from files are checked after the conversion.
enum TQLXCommParity : int { cprNone, cprOdd, cprEven, cprMark, cprSpace };
enum TQLXCommStopBits : int { csb1, csb1_5, csb2 };
using TQLXCommDataBits = int; // 4..8
enum TQLXCommOperationType { cotSyncRead, cotSyncWrite, cotAsyncRead, cotAsyncWrite, cotSyncPacketRead };
enum TQLXCommThreadSyncMode { ctsmNone, ctsmVCLThread, ctsmThread };

// ClearCommError-style line error bits reported with cetDevice; ceRemoved (beyond those
// bits) marks a port whose device went away while it was open.
enum : int {
    ceRxOver = 1, ceOverrun = 2, ceRxParity = 4, ceFrame = 8, ceBreak = 16, ceTxFull = 256,
    cePtTimeout = 512, ceIOE = 1024, ceDNS = 2048, ceOOP = 4096, ceMode = 32768, ceRemoved = 65536
};

// The line speed of a baud-rate ordinal (0 for none), and the ordinal of a speed.
int BaudRateValue(TQLXCommBaudRate rate);
std::optional<TQLXCommBaudRate> BaudRateFor(int bitsPerSecond);

enum TFlowControl : int { fcNone, fcXonXoff, fcHardware };

// What the operator sets for the serial port. The defaults are the printer's line, so a
// configuration written before these settings existed keeps the line it had.
struct TSerialOptions
{
    int BaudRate = 9600;
    int DataBits = 8;
    TQLXCommParity Parity = cprNone;
    TQLXCommStopBits StopBits = csb1;
    TFlowControl FlowControl = fcXonXoff;

    bool operator==(const TSerialOptions &) const = default;
};

// The speeds the operator may choose, in bit/s.
const QList<int> &PortSpeeds();
// Data bits 5 to 8, one or two stop bits: what every port here can do.
bool IsValidSerialOptions(const TSerialOptions &options);
// Each value outside what may be chosen replaced by its default.
TSerialOptions NormalizedSerialOptions(TSerialOptions options);

// What a driver asks of its port.
struct TSerialLine
{
    TQLXDCBFlags Flags = dcbFlag(dcbBinary) | dcbFlag(dcbOutX) | dcbFlag(dcbInX);
    TQLXCommBaudRate BaudRate = cbr9600;
    TQLXCommParity Parity = cprNone;
    TQLXCommStopBits StopBits = csb1;
    TQLXCommDataBits DataBits = 8;
    char XonChar = 17;
    char XoffChar = 19;
};

// The flags with their flow control replaced: XON/XOFF both ways, or RTS/CTS (RTS under
// handshake), or neither (an RTS left under handshake is raised instead).
TQLXDCBFlags WithFlowControl(TQLXDCBFlags flags, TFlowControl flow);
TFlowControl FlowControlOf(TQLXDCBFlags flags);
// The driver's line with the operator's speed, framing and flow control; parity is checked
// whenever a parity is used. A value the line cannot take leaves that setting as it is.
TSerialLine WithOptions(TSerialLine line, const TSerialOptions &options);

// A port's settings as the serial port object takes them, plus what it has no setter for.
struct TPortSettings
{
    qint32 BaudRate = 9600;
    QSerialPort::DataBits DataBits = QSerialPort::Data8;
    QSerialPort::Parity Parity = QSerialPort::NoParity;
    QSerialPort::StopBits StopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl FlowControl = QSerialPort::NoFlowControl;
    bool XonOutput = false;   // an XOFF from the device holds our output
    bool XonInput = false;    // we send XOFF when our input fills
    bool Dtr = false;         // level of DTR
    bool Rts = false;         // level of RTS when it is not under handshake
    bool CheckParity = false; // parity errors are errors (and bytes with them are dropped)
    char XonChar = 17;
    char XoffChar = 19;

    bool operator==(const TPortSettings &) const = default;
};

// Nothing when the port cannot be set so (a speed of no ordinal, 4 data bits).
std::optional<TPortSettings> PortSettingsFor(const TSerialLine &line);

// Error counts of a port since it was opened.
struct TLineCounters
{
    qint64 Frame = 0, Overrun = 0, Parity = 0, Break = 0, BufferOverrun = 0;
};
// The error bits for what was counted between the two readings; parity errors only when
// they are checked.
int LineErrorMask(const TLineCounters &before, const TLineCounters &now, bool checkParity);
// "Wykryto błąd portu: " followed by one line per error bit.
QString PortErrorText(int mask);

} // namespace velmor
