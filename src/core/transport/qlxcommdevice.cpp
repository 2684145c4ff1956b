/*
 * Implements a blocking serial or parallel port device. SetPortName normalises and checks a name,
 * and SetActive or open() resolves it with DevicePathFor, then opens either a printer descriptor
 * (LPT) or a QSerialPort whose readyRead handler feeds bytes into m_io, tagged with any new line
 * errors. Write and Read turn the time-outs into a deadline, leave the waiting to m_io (or, for
 * the printer port, a polling loop), poll breakRequested for a cancel, and map the outcome to an
 * error type and events. Failures the link records become the device's error through takeFailure;
 * after a device has gone away (m_removed) they stay until the port is closed or reopened. Line
 * settings live in m_line and are applied by UpdateCommState only while a serial port is open, so
 * the setters may be called before opening.
 */
#include "transport/qlxcommdevice.h"

#include "transport/portlist.h"
#include "transport/serialport_platform.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>

#include <algorithm>

namespace velmor {

namespace {

// canonicalFilePath follows symlinks and gives an empty string for a path that does not exist, so
// a missing path never counts as a pseudo-terminal.
bool isPseudoTerminal(const QString &path)
{
    return QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
}

QDeadlineTimer deadlineAfter(qint64 ms)
{
    // QDeadlineTimer treats a negative interval as never expiring. Clamping to 0 makes a negative
    // time-out expire at once instead of blocking forever.
    return QDeadlineTimer(qMax<qint64>(0, ms));
}

// A pseudo-terminal has no line to pace, and XON/XOFF there would swallow the bytes 0x11 and
// 0x13 of the simulators' replies; it has no modem lines either.
TPortSettings forPseudoTerminal(TPortSettings s)
{
    s.XonOutput = s.XonInput = false;
    // Only software flow control is removed; hardware flow control passes through unchanged.
    if (s.FlowControl == QSerialPort::SoftwareControl)
        s.FlowControl = QSerialPort::NoFlowControl;
    return s;
}

QString openErrorText(QSerialPort::SerialPortError error, const QString &portName, const QString &path,
                      const QString &systemText)
{
    // The missing-device text uses the stored name, e.g. "COM3 (/dev/ttyS2)". The other texts use
    // the resolved device path.
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return MissingPortText(portName);
    case QSerialPort::PermissionError:
        return QStringLiteral("Brak dostępu do portu %1: port jest zajęty przez inny program albo brak uprawnień "
                              "do niego")
            .arg(path);
    default:
        return QStringLiteral("Nie można otworzyć portu %1: %2").arg(path, systemText);
    }
}

} // namespace

// The platform's counter reader is the default. m_counters stays empty until a port opens and
// gives a first reading.
TQLXCommDevice::TQLXCommDevice() : m_readCounters(&platform::ReadLineCounters) {}

TQLXCommDevice::~TQLXCommDevice()
{
    // closePort releases whichever handle is open, serial or printer.
    closePort();
}

// "/" alone is rejected. "ttyS0" passes as a system name. "COM12" has size 5 and PortNumber("12")
// is 12, so it passes; "COM0" and "COM1234" (size 7) fail. The check is case-sensitive, which is
// why SetPortName upper-cases first.
bool TQLXCommDevice::IsValidPortName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name.size() > 1;
    if (IsSystemPortName(name))
        return true;
    if (name.size() > 6)
        return false;
    if (!name.startsWith(QLatin1String("COM")) && !name.startsWith(QLatin1String("LPT")))
        return false;
    return PortNumber(QStringView(name).mid(3)) > 0;
}

void TQLXCommDevice::setError(TQLXCommErrorType type, int code, const QString &text)
{
    m_lastErrorType = type;
    m_lastError = code;
    m_lastErrorText = text;
}

void TQLXCommDevice::SetLineCounterReader(TLineCounterReader reader)
{
    // This runs inside m_io.call because the readyRead handler uses the reader and m_counters. The
    // fresh reading becomes the baseline, so only errors after the switch are counted.
    m_io.call([&] {
        m_readCounters = std::move(reader);
        m_counters = m_port && m_readCounters ? m_readCounters(m_port->handle()) : std::nullopt;
    });
}

// ---- opening and closing ---------------------------------------------------------------

void TQLXCommDevice::SetActive(bool active)
{
    // Activating an already active device does not reopen it.
    if (active == m_active)
        return;
    if (active)
        openPort();
    else
        closePort();
}

bool TQLXCommDevice::open()
{
    if (m_active)
        return true;
    // When OnOpenError is set, openPort returns without throwing and leaves m_active false, so the
    // final return covers that failure too.
    try {
        SetActive(true);
    } catch (const ECanNotOpenCOMPort &) {
        return false;
    }
    return m_active;
}

void TQLXCommDevice::close()
{
    SetActive(false);
}

bool TQLXCommDevice::openSerial(const QString &path, int &code, QString &text)
{
    bool ok = false;
    m_io.call([&] {
        // As with every use of m_port in this file, the port is created inside m_io.call, with
        // m_io.context() as its parent.
        auto *port = new QSerialPort(m_io.context());
        port->setPortName(path);
        // On failure the port is deleted before returning, so m_port stays null and ok stays
        // false.
        if (!port->open(QIODevice::ReadWrite)) {
            code = port->error();
            text = openErrorText(port->error(), m_portName, path, port->errorString());
            delete port;
            return;
        }
        // 0 makes Qt's read buffer unbounded; each readyRead hands everything to m_io with
        // readAll.
        port->setReadBufferSize(0);
        QObject::connect(port, &QSerialPort::readyRead, port, [this, port] {
            // The counters are read before readAll, so errors counted up to now are attached to
            // the bytes delivered with them.
            const int errors = newLineErrors();
            const QByteArray bytes = port->readAll();
            if (errors != 0)
                m_io.pushInputFailed(bytes, lineFailure(errors));
            else
                m_io.pushInput(bytes);
        });
        // This keeps m_io's pending-output count current as Qt flushes; drain and OutQueue rely on
        // it.
        QObject::connect(port, &QSerialPort::bytesWritten, port,
                         [this, port] { m_io.setOutputPending(port->bytesToWrite()); });
        QObject::connect(port, &QSerialPort::errorOccurred, port, [this](QSerialPort::SerialPortError e) {
            // A tty that fails to read or write has lost its device (unplugged, hung up).
            // Refused settings are reported by UpdateCommState and time-outs are ours to decide.
            if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError)
                portFailed();
        });
        m_port = port;
        // A baseline taken at open means the first readyRead reports only errors that occurred
        // after opening.
        m_counters = m_readCounters ? m_readCounters(port->handle()) : std::nullopt;
        ok = true;
    });
    return ok;
}

void TQLXCommDevice::openPort()
{
    // An unknown name gives an empty path, which is then reported like a missing device.
    const QString path = DevicePathFor(m_portName);
    bool ok = false;
    int code = 0;
    QString text;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        code = QSerialPort::DeviceNotFoundError;
        text = MissingPortText(m_portName);
    } else if (m_portType == 2) {
        m_lptHandle = platform::OpenPrinterPort(path, code, text);
        ok = m_lptHandle >= 0;
    } else {
        ok = openSerial(path, code, text);
    }
    if (!ok) {
        setError(TQLXCommErrorType::cetSystem, code, text);
        // With a handler set, the failure goes to it and the device stays inactive. Without one,
        // openPort throws, and open() turns that into false.
        if (OnOpenError) {
            OnOpenError(*this);
            return;
        }
        throw ECanNotOpenCOMPort(QStringLiteral("Can't open ") + m_portName + QStringLiteral(" port!"));
    }
    // The check is made on the resolved path, so a symlink to /dev/pts/N is also treated as a
    // pseudo-terminal.
    m_isPty = m_portType == 1 && isPseudoTerminal(path);
    m_active = true;
    m_removed = false;
    // The device starts clean, then UpdateCommState applies m_line. A refused setting fires
    // OnSetupError but leaves the port open.
    m_io.discardInput();
    m_io.setOutputPending(0);
    m_io.clearFailure();
    UpdateCommState();
}

void TQLXCommDevice::closePort()
{
    if (m_port) {
        // m_counters is reset together with the port, so newLineErrors reports 0 until a new port
        // gives a new baseline.
        m_io.call([this] {
            m_port->close();
            delete m_port;
            m_port = nullptr;
            m_counters.reset();
        });
    }
    // This line runs on every close, so -1 is passed when no printer port was open.
    platform::ClosePrinterPort(m_lptHandle);
    m_lptHandle = -1;
    m_active = false;
    m_removed = false;
    m_io.discardInput();
    m_io.setOutputPending(0);
    m_io.clearFailure();
}

void TQLXCommDevice::SetPortName(const QString &name)
{
    // Paths and system names keep their case ("ttyUSB0"). Other names are upper-cased, so "com3"
    // becomes "COM3" before being compared and checked.
    QString n = name.trimmed();
    if (!n.startsWith(QLatin1Char('/')) && !IsSystemPortName(n))
        n = n.toUpper();
    if (n == m_portName)
        return;
    if (!IsValidPortName(n)) {
        if (OnSetupError)
            OnSetupError(*this);
        return;
    }
    // The old port is closed before renaming. If it was open, the new name is opened, which may
    // throw or fire OnOpenError.
    const bool wasActive = m_active;
    SetActive(false);
    m_portName = n;
    // "LPT1" makes a parallel port; every other name, paths included, is serial.
    m_portType = n.startsWith(QLatin1String("LPT")) ? 2 : 1;
    if (wasActive)
        SetActive(true);
}

// ---- line errors -----------------------------------------------------------------------

int TQLXCommDevice::newLineErrors()
{
    // Without a baseline there is nothing to compare with, so errors are counted only between two
    // readings.
    if (!m_port || !m_counters || !m_readCounters)
        return 0;
    const std::optional<TLineCounters> now = m_readCounters(m_port->handle());
    if (!now)
        return 0;
    // Parity errors count only when m_checkParity is set. Moving the baseline forward ensures each
    // error is reported once.
    const int mask = LineErrorMask(*m_counters, *now, m_checkParity);
    m_counters = now;
    return mask;
}

// The failure to report for new line errors, with those not yet reported.
LinkIo::Failure TQLXCommDevice::lineFailure(int mask) const
{
    const LinkIo::Failure pending = m_io.failure();
    if (pending.type == TQLXCommErrorType::cetDevice)
        mask |= pending.code;
    return {TQLXCommErrorType::cetDevice, mask, PortErrorText(mask)};
}

void TQLXCommDevice::portFailed()
{
    // Set from the errorOccurred handler and stored atomically; writeSerial, UpdateCommState and
    // Reset check it from the caller's side.
    m_removed = true;
    m_io.setFailure(TQLXCommErrorType::cetDevice, ceRemoved, PortErrorText(ceRemoved));
}

// The failure the link reported becomes the device's error. A line error is reported once;
// a device that went away stays failed.
void TQLXCommDevice::takeFailure()
{
    const LinkIo::Failure f = m_io.failure();
    setError(f.type, f.code, f.text);
    // Clearing a removal would let the next transfer start as though the device were still there.
    if (!m_removed)
        m_io.clearFailure();
}

// ---- line settings ---------------------------------------------------------------------

bool TQLXCommDevice::UpdateCommState()
{
    // Returns true when there is nothing to apply (closed, parallel or removed), so the setters
    // succeed before opening; openPort applies m_line later.
    if (!m_active || m_portType != 1 || !m_port || m_removed)
        return true;
    // When PortSettingsFor gives nothing, the unsupported-settings code and text below are the
    // ones reported.
    std::optional<TPortSettings> settings = PortSettingsFor(m_line);
    bool ok = settings.has_value();
    int code = QSerialPort::UnsupportedOperationError;
    QString text = QStringLiteral("Nieobsługiwane ustawienia portu %1").arg(m_portName);
    if (ok) {
        const TPortSettings s = m_isPty ? forPseudoTerminal(*settings) : *settings;
        m_io.call([&] {
            QSerialPort *p = m_port;
            // Each setter runs even after an earlier one failed, because the call comes before "&&
            // ok". Every setting is attempted, and ok ends up false if any one was refused.
            ok = p->setBaudRate(s.BaudRate) && ok;
            ok = p->setDataBits(s.DataBits) && ok;
            ok = p->setParity(s.Parity) && ok;
            ok = p->setStopBits(s.StopBits) && ok;
            ok = p->setFlowControl(s.FlowControl) && ok;
            ok = platform::ApplyLineDetails(p->handle(), s) && ok;
            if (!ok) {
                code = p->error();
                text = p->errorString();
            }
            if (!m_isPty) {
                // Modem lines are best effort: not every adapter has them.
                if (s.FlowControl != QSerialPort::HardwareControl)
                    p->setRequestToSend(s.Rts);
                p->setDataTerminalReady(s.Dtr);
            }
            // Stored inside m_io.call because newLineErrors reads it there.
            m_checkParity = s.CheckParity;
            // Clears the error a refused setting may have left on the port.
            p->clearError();
        });
    }
    if (!ok) {
        setError(TQLXCommErrorType::cetSystem, code, text);
        if (OnSetupError)
            OnSetupError(*this);
    }
    return ok;
}

void TQLXCommDevice::SetLine(const TSerialLine &line)
{
    // Each setter stores the value first; UpdateCommState applies it only while a serial port is
    // open.
    m_line = line;
    UpdateCommState();
}

void TQLXCommDevice::SetDCBFlags(TQLXDCBFlags flags)
{
    m_line.Flags = flags;
    UpdateCommState();
}

void TQLXCommDevice::SetBaudRate(TQLXCommBaudRate rate)
{
    // Other ordinals leave the line speed as it is.
    if (BaudRateValue(rate) == 0)
        return;
    m_line.BaudRate = rate;
    UpdateCommState();
}

void TQLXCommDevice::SetParity(TQLXCommParity parity)
{
    m_line.Parity = parity;
    UpdateCommState();
}

void TQLXCommDevice::SetStopBits(TQLXCommStopBits bits)
{
    m_line.StopBits = bits;
    UpdateCommState();
}

void TQLXCommDevice::SetDataBits(TQLXCommDataBits bits)
{
    m_line.DataBits = bits;
    UpdateCommState();
}

void TQLXCommDevice::SetXonChar(char c)
{
    m_line.XonChar = c;
    UpdateCommState();
}

void TQLXCommDevice::SetXoffChar(char c)
{
    m_line.XoffChar = c;
    UpdateCommState();
}

void TQLXCommDevice::SetBlockTransfer(bool v)
{
    m_blockTransfer = v;
}

// Both use-time-out flags are turned on. Read then bounds a whole read by readMs alone; Write does
// not consult the flag.
void TQLXCommDevice::setTimeouts(int readMs, int writeMs, int readByteMs, int writeByteMs)
{
    m_rdTimeout = readMs;
    m_wrTimeout = writeMs;
    m_rdByteTimeout = readByteMs;
    m_wrByteTimeout = writeByteMs;
    m_useRdTimeouts = m_useWrTimeouts = true;
}

bool TQLXCommDevice::SetupComm(int inQueue, int outQueue)
{
    // Only the signs of the sizes are checked, and only an open device returns true.
    return m_active && inQueue >= 0 && outQueue >= 0;
}

// ---- transfers -------------------------------------------------------------------------

int TQLXCommDevice::InQueue() const
{
    // A parallel port never has input.
    return m_active && m_portType == 1 ? m_io.available() : 0;
}

int TQLXCommDevice::OutQueue() const
{
    return m_active ? int(m_io.outputPending()) : 0;
}

bool TQLXCommDevice::breakRequested(TQLXCommOperationType op, bool &breakFlag)
{
    // Cancelling is off in DLL mode or with a shortcut of 0. While cancelled() reads false, the
    // break is re-armed. After the handlers decline one, the token, still set, is ignored until it
    // reads false again.
    if (m_dllMode || m_cancelShortcut == 0)
        return false;
    if (!cancelled()) {
        m_breakArmed = true;
        return false;
    }
    if (!m_breakArmed)
        return false;
    bool cancel = true;
    // The handler for this operation is asked first. OnUserBreak is asked only if that handler
    // still wants to cancel, and either one may set cancel to false.
    const TQLXCommBreakEvent &own = op == cotSyncWrite ? OnWriteUserBreak : OnReadUserBreak;
    if (own)
        own(*this, op, cancel);
    if (cancel && OnUserBreak)
        OnUserBreak(*this, op, cancel);
    if (!cancel) {
        m_breakArmed = false;
        return false;
    }
    // breakFlag lets Write and Read pass userBreak to their error events.
    breakFlag = true;
    return true;
}

LinkIo::WaitResult TQLXCommDevice::writeParallel(const QByteArray &buffer, QDeadlineTimer deadline,
                                                 const std::function<bool()> &cancel)
{
    // Each pass writes what it can. n > 0 advances, n < 0 is a hard error, and 0 means not
    // writable yet: check the deadline and cancel, then wait up to kWaitStepMs. For 100 bytes, 60
    // then 0 waits once, then writes the last 40.
    qsizetype done = 0;
    while (done < buffer.size()) {
        int code = 0;
        QString text;
        const qint64 n =
            platform::WritePrinterPort(m_lptHandle, buffer.constData() + done, buffer.size() - done, code, text);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0) {
            setError(TQLXCommErrorType::cetSystem, code, text);
            return LinkIo::WaitResult::Failed;
        }
        if (deadline.hasExpired())
            return LinkIo::WaitResult::Timeout;
        if (cancel())
            return LinkIo::WaitResult::Cancelled;
        platform::WaitPrinterPortWritable(m_lptHandle, LinkIo::kWaitStepMs);
    }
    return LinkIo::WaitResult::Done;
}

LinkIo::WaitResult TQLXCommDevice::writeSerial(const QByteArray &buffer, QDeadlineTimer deadline,
                                               const std::function<bool()> &cancel)
{
    // After a removal, the stored failure is returned at once without writing.
    if (m_removed) {
        takeFailure();
        return LinkIo::WaitResult::Failed;
    }
    if (buffer.isEmpty())
        return LinkIo::WaitResult::Done;
    m_io.call([&] {
        m_port->write(buffer);
        m_io.setOutputPending(m_port->bytesToWrite());
    });
    // drain waits on the pending count that the bytesWritten handler keeps updating.
    const LinkIo::WaitResult result = m_io.drain(deadline, cancel);
    if (result == LinkIo::WaitResult::Timeout || result == LinkIo::WaitResult::Cancelled) {
        // Unsent output is discarded, so it cannot go out later in the middle of the next
        // exchange.
        m_io.call([this] { m_port->clear(QSerialPort::Output); });
        m_io.setOutputPending(0);
    }
    if (result == LinkIo::WaitResult::Failed)
        takeFailure();
    return result;
}

bool TQLXCommDevice::Write(const QByteArray &buffer)
{
    if (!m_active)
        return false;
    // Clearing first leaves LastErrorType at cetNone after a successful write.
    setError(TQLXCommErrorType::cetNone, 0, QString());
    bool breakFlag = false;
    const auto cancel = [&] { return breakRequested(cotSyncWrite, breakFlag); };
    // The deadline is always WrTimeout plus a per-byte allowance: 5000 + 100 bytes × 10 ms = 6000
    // ms.
    const QDeadlineTimer deadline = deadlineAfter(m_wrTimeout + qint64(buffer.size()) * m_wrByteTimeout);
    const LinkIo::WaitResult result =
        m_portType == 2 ? writeParallel(buffer, deadline, cancel) : writeSerial(buffer, deadline, cancel);
    switch (result) {
    case LinkIo::WaitResult::Done:
        if (OnWriteCompleted)
            OnWriteCompleted(*this, cotSyncWrite);
        if (OnCompleted)
            OnCompleted(*this, cotSyncWrite);
        return true;
    case LinkIo::WaitResult::Timeout:
        setError(TQLXCommErrorType::cetTimeout, -1, QStringLiteral("Write timeout"));
        break;
    case LinkIo::WaitResult::Cancelled:
        setError(TQLXCommErrorType::cetUserBreak, -1, QStringLiteral("Write cancelled"));
        break;
    case LinkIo::WaitResult::Failed:
        break; // the error is set
    }
    // Handlers get a copy of the flag; whatever they set there is not read back.
    bool userBreak = breakFlag;
    if (OnWriteError)
        OnWriteError(*this, cotSyncWrite, userBreak);
    if (OnError)
        OnError(*this);
    return false;
}

bool TQLXCommDevice::Read(QByteArray &buffer, int len, const QByteArray &eof)
{
    buffer.clear();
    // A parallel port cannot be read. The buffer is already cleared, so it is empty on this
    // return.
    if (!m_active || m_portType != 1)
        return false;
    setError(TQLXCommErrorType::cetNone, 0, QString());
    bool breakFlag = false;
    // With time-outs in use the whole read is bounded by RdTimeout; without them the port's
    // own limit (RdTimeout plus the per-byte allowance) still keeps a dead line from hanging.
    const qint64 limit = m_useRdTimeouts ? m_rdTimeout : m_rdTimeout + qint64(qMax(len, 0)) * m_rdByteTimeout;
    LinkIo::WaitResult result =
        m_io.read(buffer, len, eof, deadlineAfter(limit), [&] { return breakRequested(cotSyncRead, breakFlag); });
    // A byte spoilt on the line is dropped, so a read that waited in vain may owe its end to a
    // line error; and bytes that came with one are not to be taken as the device's.
    if (result == LinkIo::WaitResult::Timeout) {
        // Errors counted since the last readyRead are looked up inside m_io.call, where the
        // counters are kept.
        m_io.call([this] {
            if (const int errors = newLineErrors()) {
                const LinkIo::Failure f = lineFailure(errors);
                m_io.setFailure(f.type, f.code, f.text);
            }
        });
    }
    // A link failure turns even a completed read into Failed; only a cancel takes priority over
    // it.
    if (result != LinkIo::WaitResult::Cancelled && m_io.failed())
        result = LinkIo::WaitResult::Failed;
    switch (result) {
    case LinkIo::WaitResult::Done:
        if (OnReadCompleted)
            OnReadCompleted(*this, cotSyncRead);
        if (OnCompleted)
            OnCompleted(*this, cotSyncRead);
        return true;
    case LinkIo::WaitResult::Timeout:
        setError(TQLXCommErrorType::cetTimeout, -1, QStringLiteral("Read timeout"));
        break;
    case LinkIo::WaitResult::Cancelled:
        setError(TQLXCommErrorType::cetUserBreak, -1, QStringLiteral("Read cancelled"));
        break;
    case LinkIo::WaitResult::Failed:
        // takeFailure copies the link's failure into the device error and clears it unless the
        // device was removed.
        takeFailure();
        break;
    }
    bool userBreak = breakFlag;
    if (OnReadError)
        OnReadError(*this, cotSyncRead, userBreak);
    if (OnError)
        OnError(*this);
    return false;
}

void TQLXCommDevice::Reset()
{
    if (!m_active)
        return;
    if (m_port) {
        m_io.call([this] {
            m_port->clear(QSerialPort::AllDirections);
            // A pseudo-terminal or a removed device has no line on which to clear a break.
            if (!m_isPty && !m_removed)
                m_port->setBreakEnabled(false);
            m_port->clearError();
            // Errors counted so far were reported or belong to what was discarded.
            if (m_readCounters && m_counters)
                m_counters = m_readCounters(m_port->handle());
        });
    }
    m_io.discardInput();
    m_io.setOutputPending(0);
    // A removed device keeps its failure, so the next transfer still fails.
    if (!m_removed)
        m_io.clearFailure();
    // Reapplying the settings also sets m_checkParity again from m_line.
    UpdateCommState();
}

} // namespace velmor
