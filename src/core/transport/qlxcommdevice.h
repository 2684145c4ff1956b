#pragma once
// TQLXCommDevice: one serial (a system name such as ttyUSB0, COMn, a device path, a
// pseudo-terminal) or parallel (LPTn) port with blocking Read/Write, time-outs, cancel and
// error events. The port object runs on the link's own I/O thread, so the device may be opened
// on one thread and used from another; Read/Write block the calling thread and fire their
// events there. Line errors (overrun, parity, framing, break) and a device that goes away end
// the transfer that meets them with cetDevice and the ClearCommError-style bits.

#include "common/errors.h"
#include "transport/linkio.h"
#include "transport/serialline.h"
#include "transport/transport.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class QSerialPort;

namespace velmor {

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

    // COMn / LPTn (n > 0, at most 6 characters), a system name (ttyS0) or an absolute path.
    static bool IsValidPortName(const QString &name);

    // Opening may throw ECanNotOpenCOMPort unless OnOpenError is set.
    bool Active() const { return m_active; }
    void SetActive(bool active);
    QString PortName() const { return m_portName; }
    void SetPortName(const QString &name);
    int PortType() const { return m_portType; } // 1 serial, 2 parallel

    // Every line setting at once; applied now when open, else when the port opens.
    const TSerialLine &Line() const { return m_line; }
    void SetLine(const TSerialLine &line);
    TQLXDCBFlags DCBFlags() const { return m_line.Flags; }
    void SetDCBFlags(TQLXDCBFlags flags);
    TQLXCommBaudRate BaudRate() const { return m_line.BaudRate; }
    void SetBaudRate(TQLXCommBaudRate rate);
    TQLXCommParity Parity() const { return m_line.Parity; }
    void SetParity(TQLXCommParity parity);
    TQLXCommStopBits StopBits() const { return m_line.StopBits; }
    void SetStopBits(TQLXCommStopBits bits);
    TQLXCommDataBits DataBits() const { return m_line.DataBits; }
    void SetDataBits(TQLXCommDataBits bits);
    int XonLimit() const { return m_xonLimit; }
    void SetXonLimit(int v) { m_xonLimit = v; }
    int XoffLimit() const { return m_xoffLimit; }
    void SetXoffLimit(int v) { m_xoffLimit = v; }
    char XonChar() const { return m_line.XonChar; }
    void SetXonChar(char c);
    char XoffChar() const { return m_line.XoffChar; }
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

    // Where the line's error counts come from (the port's own by default; tests give theirs).
    using TLineCounterReader = std::function<std::optional<TLineCounters>(qintptr handle)>;
    void SetLineCounterReader(TLineCounterReader reader);

    int InQueue() const;
    int OutQueue() const;
    TQLXCommErrorType LastErrorType() const { return m_lastErrorType; }
    int LastError() const { return m_lastError; }

    // Blocking transfers; see the class comment. Read takes up to len bytes, or up to and
    // including the first eof when eof is not empty; buffer gets the bytes read, also on failure.
    bool Write(const QByteArray &buffer);
    bool Read(QByteArray &buffer, int len, const QByteArray &eof = QByteArray());
    // Discards both directions, reapplies the line settings and clears line errors (a device
    // that went away stays gone until the port is opened again).
    void Reset();
    // Driver queue sizes: kept for callers; the I/O thread's queue is unbounded here.
    bool SetupComm(int inQueue, int outQueue);

    // Events. Break, error and completion events run on the calling thread of Read/Write.
    TQLXCommEvent OnWriteCompleted, OnReadCompleted, OnCompleted;
    TQLXCommErrorEvent OnWriteError, OnReadError;
    TQLXCommBreakEvent OnWriteUserBreak, OnReadUserBreak, OnUserBreak;
    TQLXCommNotifyEvent OnOpenError, OnSetupError, OnError;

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
    bool openSerial(const QString &path, int &code, QString &text);
    LinkIo::WaitResult writeParallel(const QByteArray &buffer, QDeadlineTimer deadline,
                                     const std::function<bool()> &cancel);
    LinkIo::WaitResult writeSerial(const QByteArray &buffer, QDeadlineTimer deadline,
                                   const std::function<bool()> &cancel);
    bool UpdateCommState();
    void setError(TQLXCommErrorType type, int code, const QString &text);
    void takeFailure();
    bool breakRequested(TQLXCommOperationType op, bool &breakFlag);
    // I/O thread: the error bits counted since the last look, and the failure they make.
    int newLineErrors();
    LinkIo::Failure lineFailure(int mask) const;
    void portFailed();

    LinkIo m_io;
    QSerialPort *m_port = nullptr; // lives on the I/O thread
    qintptr m_lptHandle = -1;      // parallel port: a plain descriptor, written by the caller
    bool m_isPty = false;
    // I/O thread: the counts last looked at, and whether parity errors count.
    TLineCounterReader m_readCounters;
    std::optional<TLineCounters> m_counters;
    bool m_checkParity = false;
    std::atomic<bool> m_removed{false}; // the device went away while open

    bool m_active = false;
    QString m_portName = QStringLiteral("COM1");
    int m_portType = 1;
    TSerialLine m_line; // 9600 bit/s, 8N1, binary with XON/XOFF both ways
    int m_xonLimit = 0;
    int m_xoffLimit = 0;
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
    // A break the handlers declined is not asked again until the token has been reset.
    bool m_breakArmed = true;

    TQLXCommErrorType m_lastErrorType = TQLXCommErrorType::cetNone;
    int m_lastError = 0;
    QString m_lastErrorText;
};

} // namespace velmor
