#include "transport/qlxcommdevice.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace velmor {

namespace {

constexpr int kBaudRates[] = {110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                              19200, 38400, 56000, 57600, 115200, 128000, 256000};

bool isPseudoTerminal(const QString &path)
{
    return QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
}

// Positive decimal number with nothing else around it.
int portNumber(QStringView digits)
{
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

QDeadlineTimer deadlineAfter(qint64 ms)
{
    return QDeadlineTimer(qMax<qint64>(0, ms));
}

} // namespace

TQLXCommDevice::TQLXCommDevice() = default;

TQLXCommDevice::~TQLXCommDevice()
{
    closePort();
}

bool TQLXCommDevice::IsValidPortName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name.size() > 1;
    if (name.size() > 6)
        return false;
    if (!name.startsWith(QLatin1String("COM")) && !name.startsWith(QLatin1String("LPT")))
        return false;
    return portNumber(QStringView(name).mid(3)) > 0;
}

QString TQLXCommDevice::DevicePathFor(const QString &portName)
{
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    const int n = portNumber(QStringView(portName).mid(3));
    if (n <= 0)
        return QString();
    if (portName.startsWith(QLatin1String("LPT")))
        return QStringLiteral("/dev/lp%1").arg(n - 1);
    if (!portName.startsWith(QLatin1String("COM")))
        return QString();
    QStringList paths;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        paths << info.systemLocation();
    paths.sort();
    return n <= paths.size() ? paths.at(n - 1) : QString();
}

int TQLXCommDevice::BaudRateValue(TQLXCommBaudRate rate)
{
    const int i = int(rate);
    return i >= 0 && i < int(std::size(kBaudRates)) ? kBaudRates[i] : 0;
}

void TQLXCommDevice::setError(TQLXCommErrorType type, int code, const QString &text)
{
    m_lastErrorType = type;
    m_lastError = code;
    m_lastErrorText = text;
}

// ---- opening and closing ---------------------------------------------------------------

void TQLXCommDevice::SetActive(bool active)
{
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

void TQLXCommDevice::openPort()
{
    const QString path = DevicePathFor(m_portName);
    bool ok = false;
    int code = 0;
    QString text;
    if (path.isEmpty()) {
        code = QSerialPort::DeviceNotFoundError;
        text = QStringLiteral("No device for %1").arg(m_portName);
    } else if (m_portType == 2) {
        m_lptFd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        ok = m_lptFd >= 0;
        if (!ok) {
            code = errno;
            text = QString::fromLocal8Bit(std::strerror(errno));
        }
    } else {
        m_io.call([&] {
            auto *port = new QSerialPort(m_io.context());
            port->setPortName(path);
            if (!port->open(QIODevice::ReadWrite)) {
                code = port->error();
                text = port->errorString();
                delete port;
                return;
            }
            port->setReadBufferSize(0);
            QObject::connect(port, &QSerialPort::readyRead, port, [this, port] { m_io.pushInput(port->readAll()); });
            QObject::connect(port, &QSerialPort::bytesWritten, port,
                             [this, port] { m_io.setOutputPending(port->bytesToWrite()); });
            QObject::connect(port, &QSerialPort::errorOccurred, port, [this, port](QSerialPort::SerialPortError e) {
                // Only errors that end the port's usefulness; refused settings are reported by
                // UpdateCommState and time-outs are ours to decide.
                if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError)
                    m_io.setFailure(TQLXCommErrorType::cetSystem, int(e), port->errorString());
            });
            m_port = port;
            ok = true;
        });
    }
    if (!ok) {
        setError(TQLXCommErrorType::cetSystem, code, text);
        if (OnOpenError) {
            OnOpenError(*this);
            return;
        }
        throw ECanNotOpenCOMPort(QStringLiteral("Can't open ") + m_portName + QStringLiteral(" port!"));
    }
    m_isPty = m_portType == 1 && isPseudoTerminal(path);
    m_active = true;
    m_io.discardInput();
    m_io.setOutputPending(0);
    m_io.clearFailure();
    UpdateCommState();
}

void TQLXCommDevice::closePort()
{
    if (m_port) {
        m_io.call([this] {
            m_port->close();
            delete m_port;
            m_port = nullptr;
        });
    }
    if (m_lptFd >= 0) {
        ::close(m_lptFd);
        m_lptFd = -1;
    }
    m_active = false;
    m_io.discardInput();
    m_io.setOutputPending(0);
    m_io.clearFailure();
}

void TQLXCommDevice::SetPortName(const QString &name)
{
    QString n = name.trimmed();
    if (!n.startsWith(QLatin1Char('/')))
        n = n.toUpper();
    if (n == m_portName)
        return;
    if (!IsValidPortName(n)) {
        if (OnSetupError)
            OnSetupError(*this);
        return;
    }
    const bool wasActive = m_active;
    SetActive(false);
    m_portName = n;
    m_portType = n.startsWith(QLatin1String("LPT")) ? 2 : 1;
    if (wasActive)
        SetActive(true);
}

// ---- line settings ---------------------------------------------------------------------

bool TQLXCommDevice::UpdateCommState()
{
    if (!m_active || m_portType != 1 || !m_port)
        return true;
    bool ok = true;
    int code = 0;
    QString text;
    m_io.call([&] {
        QSerialPort *p = m_port;
        ok = p->setBaudRate(BaudRateValue(m_baudRate)) && ok;
        if (m_dataBits >= 5 && m_dataBits <= 8)
            ok = p->setDataBits(QSerialPort::DataBits(m_dataBits)) && ok;
        else
            ok = false;
        static constexpr QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                           QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                           QSerialPort::SpaceParity};
        ok = p->setParity(parities[qBound(0, int(m_parity), 4)]) && ok;
        static constexpr QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                          QSerialPort::TwoStop};
        ok = p->setStopBits(stops[qBound(0, int(m_stopBits), 2)]) && ok;
        const bool hardware = m_dcbFlags & (dcbFlag(dcbOutxCtsFlow) | dcbFlag(dcbRtsHandshake));
        // A pseudo-terminal has no line to throttle, and XON/XOFF there would swallow bytes 0x11
        // and 0x13 of binary replies.
        const bool software = !m_isPty && (m_dcbFlags & (dcbFlag(dcbOutX) | dcbFlag(dcbInX)));
        ok = p->setFlowControl(hardware ? QSerialPort::HardwareControl
                               : software ? QSerialPort::SoftwareControl
                                          : QSerialPort::NoFlowControl)
             && ok;
        if (!ok) {
            code = p->error();
            text = p->errorString();
        }
        if (!m_isPty) {
            // Modem lines and flow characters are best effort: not every adapter has them.
            if (!hardware)
                p->setRequestToSend(m_dcbFlags & dcbFlag(dcbRtsEnable));
            p->setDataTerminalReady(m_dcbFlags & dcbFlag(dcbDtrEnable));
            termios t{};
            if (::tcgetattr(int(p->handle()), &t) == 0) {
                t.c_cc[VSTART] = cc_t(m_xonChar);
                t.c_cc[VSTOP] = cc_t(m_xoffChar);
                ::tcsetattr(int(p->handle()), TCSANOW, &t);
            }
        }
        p->clearError();
    });
    if (!ok) {
        setError(TQLXCommErrorType::cetSystem, code, text);
        if (OnSetupError)
            OnSetupError(*this);
    }
    return ok;
}

void TQLXCommDevice::SetDCBFlags(TQLXDCBFlags flags)
{
    m_dcbFlags = flags;
    UpdateCommState();
}

void TQLXCommDevice::SetBaudRate(TQLXCommBaudRate rate)
{
    // Other ordinals leave the line speed as it is.
    if (BaudRateValue(rate) == 0)
        return;
    m_baudRate = rate;
    UpdateCommState();
}

void TQLXCommDevice::SetParity(TQLXCommParity parity)
{
    m_parity = parity;
    UpdateCommState();
}

void TQLXCommDevice::SetStopBits(TQLXCommStopBits bits)
{
    m_stopBits = bits;
    UpdateCommState();
}

void TQLXCommDevice::SetDataBits(TQLXCommDataBits bits)
{
    m_dataBits = bits;
    UpdateCommState();
}

void TQLXCommDevice::SetXonChar(char c)
{
    m_xonChar = c;
    UpdateCommState();
}

void TQLXCommDevice::SetXoffChar(char c)
{
    m_xoffChar = c;
    UpdateCommState();
}

void TQLXCommDevice::SetBlockTransfer(bool v)
{
    m_blockTransfer = v;
}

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
    return m_active && inQueue >= 0 && outQueue >= 0;
}

// ---- transfers -------------------------------------------------------------------------

int TQLXCommDevice::InQueue() const
{
    return m_active && m_portType == 1 ? m_io.available() : 0;
}

int TQLXCommDevice::OutQueue() const
{
    return m_active ? int(m_io.outputPending()) : 0;
}

QString TQLXCommDevice::shortcutName() const
{
    return m_cancelShortcut == kEscapeKey ? QStringLiteral("Esc") : QStringLiteral("Key %1").arg(m_cancelShortcut);
}

void TQLXCommDevice::startReport(const QString &autoText)
{
    if (m_dllMode || !OnStatus)
        return;
    QString text = m_autoInfos ? autoText : m_taskInfo;
    if (m_cancelShortcut != 0) {
        if (m_autoInfos)
            text += QStringLiteral(" (") + shortcutName() + QStringLiteral("-STOP)");
        else
            text += QStringLiteral(" (") + m_breakInfo + QLatin1Char(')');
    }
    OnStatus(text);
}

void TQLXCommDevice::endReport()
{
    if (!m_dllMode && OnStatus)
        OnStatus(QStringLiteral("OK"));
}

bool TQLXCommDevice::breakRequested(TQLXCommOperationType op, bool &breakFlag)
{
    if (m_dllMode || m_cancelShortcut == 0)
        return false;
    if (!cancelled()) {
        m_breakArmed = true;
        return false;
    }
    if (!m_breakArmed)
        return false;
    bool cancel = true;
    const TQLXCommBreakEvent &own = op == cotSyncWrite ? OnWriteUserBreak : OnReadUserBreak;
    if (own)
        own(*this, op, cancel);
    if (cancel && OnUserBreak)
        OnUserBreak(*this, op, cancel);
    if (!cancel) {
        m_breakArmed = false;
        return false;
    }
    breakFlag = true;
    return true;
}

namespace {
struct ReportScope
{
    std::function<void()> end;
    ~ReportScope() { end(); }
};
} // namespace

bool TQLXCommDevice::Write(const QByteArray &buffer)
{
    if (!m_active)
        return false;
    setError(TQLXCommErrorType::cetNone, 0, QString());
    startReport(m_autoWrInfo);
    const ReportScope scope{[this] { endReport(); }};
    bool breakFlag = false;
    const auto cancel = [&] { return breakRequested(cotSyncWrite, breakFlag); };
    const QDeadlineTimer deadline = deadlineAfter(m_wrTimeout + qint64(buffer.size()) * m_wrByteTimeout);

    LinkIo::WaitResult result = LinkIo::WaitResult::Done;
    if (m_portType == 2) {
        qsizetype done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::write(m_lptFd, buffer.constData() + done, size_t(buffer.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                setError(TQLXCommErrorType::cetSystem, errno, QString::fromLocal8Bit(std::strerror(errno)));
                result = LinkIo::WaitResult::Failed;
                break;
            }
            if (deadline.hasExpired()) {
                result = LinkIo::WaitResult::Timeout;
                break;
            }
            if (cancel()) {
                result = LinkIo::WaitResult::Cancelled;
                break;
            }
            pollfd p{m_lptFd, POLLOUT, 0};
            ::poll(&p, 1, LinkIo::kWaitStepMs);
        }
    } else if (!buffer.isEmpty()) {
        m_io.call([&] {
            m_port->write(buffer);
            m_io.setOutputPending(m_port->bytesToWrite());
        });
        result = m_io.drain(deadline, cancel);
        if (result == LinkIo::WaitResult::Timeout || result == LinkIo::WaitResult::Cancelled) {
            m_io.call([this] { m_port->clear(QSerialPort::Output); });
            m_io.setOutputPending(0);
        }
    }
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
        if (m_portType == 1) {
            const LinkIo::Failure f = m_io.failure();
            setError(f.type, f.code, f.text);
        }
        break;
    }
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
    if (!m_active || m_portType != 1)
        return false;
    setError(TQLXCommErrorType::cetNone, 0, QString());
    startReport(m_autoRdInfo);
    const ReportScope scope{[this] { endReport(); }};
    bool breakFlag = false;
    // With time-outs in use the whole read is bounded by RdTimeout; without them the port's
    // own limit (RdTimeout plus the per-byte allowance) still keeps a dead line from hanging.
    const qint64 limit = m_useRdTimeouts ? m_rdTimeout : m_rdTimeout + qint64(qMax(len, 0)) * m_rdByteTimeout;
    const LinkIo::WaitResult result =
        m_io.read(buffer, len, eof, deadlineAfter(limit), [&] { return breakRequested(cotSyncRead, breakFlag); });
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
    case LinkIo::WaitResult::Failed: {
        const LinkIo::Failure f = m_io.failure();
        setError(f.type, f.code, f.text);
        break;
    }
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
            if (!m_isPty)
                m_port->setBreakEnabled(false);
            m_port->clearError();
        });
    }
    m_io.discardInput();
    m_io.setOutputPending(0);
    m_io.clearFailure();
    UpdateCommState();
}

} // namespace velmor
