#pragma once
// TQLXCommDevice: one serial (COMn, a device path, a pseudo-terminal) or parallel (LPTn) port
// with blocking Read/Write, time-outs, cancel and error events. The port object runs on the
// link's own I/O thread, so the device may be opened on one thread and used from another;
// Read/Write block the calling thread and fire their events there.

#include "common/errors.h"
#include "transport/linkio.h"
#include "transport/transport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QSerialPort;

namespace velmor {

enum TQLXCommBaudRate {
    cbr110, cbr300, cbr600, cbr1200, cbr2400, cbr4800, cbr9600, cbr14400, cbr19200,
    cbr38400, cbr56000, cbr57600, cbr115200, cbr128000, cbr256000
};

// Bit i of the flags word is the i-th member.
enum TQLXDCBFlag {
    dcbBinary, dcbParity, dcbOutxCtsFlow, dcbOutxDsrFlow, dcbDtrEnable, dcbDtrHandshake,
    dcbDsrSensitivity, dcbTXContinueOnXoff, dcbOutX, dcbInX, dcbErrorChar, dcbNull,
    dcbRtsEnable, dcbRtsHandshake, dcbAbortOnError
};
using TQLXDCBFlags = quint16;
constexpr TQLXDCBFlags dcbFlag(TQLXDCBFlag f) { return TQLXDCBFlags(1u << unsigned(f)); }

enum TQLXCommParity { cprNone, cprOdd, cprEven, cprMark, cprSpace };
enum TQLXCommStopBits { csb1, csb1_5, csb2 };
using TQLXCommDataBits = int; // 4..8
enum TQLXCommOperationType { cotSyncRead, cotSyncWrite, cotAsyncRead, cotAsyncWrite, cotSyncPacketRead };
enum TQLXCommThreadSyncMode { ctsmNone, ctsmVCLThread, ctsmThread };

// ClearCommError-style line error bits reported with cetDevice.
enum : int {
    ceRxOver = 1, ceOverrun = 2, ceRxParity = 4, ceFrame = 8, ceBreak = 16, ceTxFull = 256,
    cePtTimeout = 512, ceIOE = 1024, ceDNS = 2048, ceOOP = 4096, ceMode = 32768
};

class ECanNotOpenCOMPort : public Exception
{
public:
    using Exception::Exception;
};

class TQLXCommDevice : public ITransport
{
public:
    using TQLXCommEvent = std::function<void(TQLXCommDevice &, TQLXCommOperationType)>;
    using TQLXCommBreakEvent = std::function<void(TQLXCommDevice &, TQLXCommOperationType, bool &cancel)>;
    using TQLXCommErrorEvent = std::function<void(TQLXCommDevice &, TQLXCommOperationType, bool &userBreak)>;
    using TQLXCommNotifyEvent = std::function<void(TQLXCommDevice &)>;

    static constexpr int kEscapeKey = 0x01000000; // Qt::Key_Escape without modifiers

    TQLXCommDevice();
    ~TQLXCommDevice() override;
    TQLXCommDevice(const TQLXCommDevice &) = delete;
    TQLXCommDevice &operator=(const TQLXCommDevice &) = delete;

    // COMn / LPTn (n > 0, at most 6 characters) or an absolute device path.
    static bool IsValidPortName(const QString &name);
    // The device path a port name opens: COMn is the n-th serial device of the system,
    // LPTn the n-th printer port; empty when there is none.
    static QString DevicePathFor(const QString &portName);
    static int BaudRateValue(TQLXCommBaudRate rate);

    // Opening may throw ECanNotOpenCOMPort unless OnOpenError is set.
    bool Active() const { return m_active; }
    void SetActive(bool active);
    QString PortName() const { return m_portName; }
    void SetPortName(const QString &name);
    int PortType() const { return m_portType; } // 1 serial, 2 parallel

    TQLXDCBFlags DCBFlags() const { return m_dcbFlags; }
    void SetDCBFlags(TQLXDCBFlags flags);
    TQLXCommBaudRate BaudRate() const { return m_baudRate; }
    void SetBaudRate(TQLXCommBaudRate rate);
    TQLXCommParity Parity() const { return m_parity; }
    void SetParity(TQLXCommParity parity);
    TQLXCommStopBits StopBits() const { return m_stopBits; }
    void SetStopBits(TQLXCommStopBits bits);
    TQLXCommDataBits DataBits() const { return m_dataBits; }
    void SetDataBits(TQLXCommDataBits bits);
    int XonLimit() const { return m_xonLimit; }
    void SetXonLimit(int v) { m_xonLimit = v; }
    int XoffLimit() const { return m_xoffLimit; }
    void SetXoffLimit(int v) { m_xoffLimit = v; }
    char XonChar() const { return m_xonChar; }
    void SetXonChar(char c);
    char XoffChar() const { return m_xoffChar; }
    void SetXoffChar(char c);
    char EofChar() const { return m_eofChar; }
    void SetEofChar(char c) { m_eofChar = c; }
    char EvtChar() const { return m_evtChar; }
    void SetEvtChar(char c) { m_evtChar = c; }

    int RdTimeout() const { return m_rdTimeout; }
    void SetRdTimeout(int ms) { m_rdTimeout = ms; }
    int WrTimeout() const { return m_wrTimeout; }
    void SetWrTimeout(int ms) { m_wrTimeout = ms; }
    int RdByteTimeout() const { return m_rdByteTimeout; }
    void SetRdByteTimeout(int ms) { m_rdByteTimeout = ms; }
    int WrByteTimeout() const { return m_wrByteTimeout; }
    void SetWrByteTimeout(int ms) { m_wrByteTimeout = ms; }
    bool UseRdTimeouts() const { return m_useRdTimeouts; }
    void SetUseRdTimeouts(bool v) { m_useRdTimeouts = v; }
    bool UseWrTimeouts() const { return m_useWrTimeouts; }
    void SetUseWrTimeouts(bool v) { m_useWrTimeouts = v; }

    // A key code with modifiers; 0 disables cancelling. The key itself is the GUI's business:
    // it sets the cancel token, which the device polls.
    int CancelShortcut() const { return m_cancelShortcut; }
    void SetCancelShortcut(int key) { m_cancelShortcut = key; }
    TQLXCommThreadSyncMode SyncMode() const { return m_syncMode; }
    void SetSyncMode(TQLXCommThreadSyncMode m) { m_syncMode = m; }
    bool DllMode() const { return m_dllMode; }
    void SetDllMode(bool v) { m_dllMode = v; }
    bool BlockTransfer() const { return m_blockTransfer; }
    void SetBlockTransfer(bool v);

    QString TaskInfo() const { return m_taskInfo; }
    void SetTaskInfo(const QString &s) { m_taskInfo = s; }
    QString BreakInfo() const { return m_breakInfo; }
    void SetBreakInfo(const QString &s) { m_breakInfo = s; }
    bool AutoInfos() const { return m_autoInfos; }
    void SetAutoInfos(bool v) { m_autoInfos = v; }
    QString AutoRdInfo() const { return m_autoRdInfo; }
    void SetAutoRdInfo(const QString &s) { m_autoRdInfo = s; }
    QString AutoWrInfo() const { return m_autoWrInfo; }
    void SetAutoWrInfo(const QString &s) { m_autoWrInfo = s; }
    QString DebugMsg() const { return QString(); } // no status window on this platform

    int InQueue() const;
    int OutQueue() const;
    TQLXCommErrorType LastErrorType() const { return m_lastErrorType; }
    int LastError() const { return m_lastError; }

    // Blocking transfers; see the class comment. Read takes up to len bytes, or up to and
    // including the first eof when eof is not empty; buffer gets the bytes read, also on failure.
    bool Write(const QByteArray &buffer);
    bool Read(QByteArray &buffer, int len, const QByteArray &eof = QByteArray());
    // Discards both directions, reapplies the line settings and clears line errors.
    void Reset();
    // Driver queue sizes: kept for callers; the I/O thread's queue is unbounded here.
    bool SetupComm(int inQueue, int outQueue);

    // Events. Break, error and completion events run on the calling thread of Read/Write.
    TQLXCommEvent OnWriteCompleted, OnReadCompleted, OnCompleted;
    TQLXCommErrorEvent OnWriteError, OnReadError;
    TQLXCommBreakEvent OnWriteUserBreak, OnReadUserBreak, OnUserBreak;
    TQLXCommNotifyEvent OnOpenError, OnSetupError, OnError;
    // Busy/idle report for a status bar: the task text while a transfer runs, "OK" after it.
    std::function<void(const QString &)> OnStatus;

    // ITransport
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_active; }
    void setTimeouts(int readMs, int writeMs, int readByteMs = 0, int writeByteMs = 0) override;
    bool write(const QByteArray &data) override { return Write(data); }
    bool read(QByteArray &buffer, int len, const QByteArray &eof = QByteArray()) override
    {
        return Read(buffer, len, eof);
    }
    int inQueue() override { return InQueue(); }
    void purge() override { Reset(); }
    TQLXCommErrorType lastErrorType() const override { return m_lastErrorType; }
    int lastError() const override { return m_lastError; }
    QString lastErrorText() const override { return m_lastErrorText; }
    QString describe() const override { return m_portName; }

private:
    void openPort();
    void closePort();
    bool UpdateCommState();
    void setError(TQLXCommErrorType type, int code, const QString &text);
    bool breakRequested(TQLXCommOperationType op, bool &breakFlag);
    void startReport(const QString &autoText);
    void endReport();
    QString shortcutName() const;

    LinkIo m_io;
    QSerialPort *m_port = nullptr; // lives on the I/O thread
    int m_lptFd = -1;              // parallel port: a plain descriptor, written by the caller
    bool m_isPty = false;

    bool m_active = false;
    QString m_portName = QStringLiteral("COM1");
    int m_portType = 1;
    TQLXDCBFlags m_dcbFlags = 0x0301;
    TQLXCommBaudRate m_baudRate = cbr9600;
    TQLXCommParity m_parity = cprNone;
    TQLXCommStopBits m_stopBits = csb1;
    TQLXCommDataBits m_dataBits = 8;
    int m_xonLimit = 0;
    int m_xoffLimit = 0;
    char m_xonChar = 17;
    char m_xoffChar = 19;
    char m_eofChar = 0;
    char m_evtChar = 0;
    int m_rdTimeout = 5000;
    int m_wrTimeout = 5000;
    int m_rdByteTimeout = 0;
    int m_wrByteTimeout = 0;
    bool m_useRdTimeouts = false;
    bool m_useWrTimeouts = false;
    int m_cancelShortcut = kEscapeKey;
    TQLXCommThreadSyncMode m_syncMode = ctsmNone;
    bool m_dllMode = false;
    bool m_blockTransfer = false;
    QString m_taskInfo;
    QString m_breakInfo;
    bool m_autoInfos = true;
    QString m_autoRdInfo = QStringLiteral("Receiving... ");
    QString m_autoWrInfo = QStringLiteral("Transmiting... ");
    // A break the handlers declined is not asked again until the token has been reset.
    bool m_breakArmed = true;

    TQLXCommErrorType m_lastErrorType = TQLXCommErrorType::cetNone;
    int m_lastError = 0;
    QString m_lastErrorText;
};

} // namespace velmor
