#include "transport/tcptransport.h"

#include <QTcpSocket>

namespace velmor {

TTcpTransport::~TTcpTransport()
{
    close();
}

void TTcpTransport::setError(TQLXCommErrorType type, int code, const QString &text)
{
    m_lastErrorType = type;
    m_lastError = code;
    m_lastErrorText = text;
}

QString TTcpTransport::describe() const
{
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

bool TTcpTransport::isOpen() const
{
    return m_socket && m_connected.load() && !m_io.failed();
}

bool TTcpTransport::open()
{
    close();
    setError(TQLXCommErrorType::cetNone, 0, QString());
    m_io.call([this] {
        auto *s = new QTcpSocket(m_io.context());
        QObject::connect(s, &QTcpSocket::connected, s, [this, s] {
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_connected = true;
            m_io.wake();
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { m_io.pushInput(s->readAll()); });
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { m_io.setOutputPending(s->bytesToWrite()); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, s](QAbstractSocket::SocketError e) {
            m_io.setFailure(TQLXCommErrorType::cetSystem, int(e), s->errorString());
        });
        s->connectToHost(m_host, m_port);
        m_socket = s;
    });
    const QDeadlineTimer deadline =
        m_connectTimeout > 0 ? QDeadlineTimer(m_connectTimeout) : QDeadlineTimer(QDeadlineTimer::Forever);
    const LinkIo::WaitResult r = m_io.waitUntil([this] { return m_connected.load(); }, deadline, [this] { return cancelled(); });
    if (r != LinkIo::WaitResult::Done) {
        finish(r, "Connect");
        const TQLXCommErrorType t = m_lastErrorType;
        const int code = m_lastError;
        const QString text = m_lastErrorText;
        close();
        setError(t, code, text);
        return false;
    }
    return true;
}

void TTcpTransport::close()
{
    if (m_socket) {
        m_io.call([this] {
            m_socket->abort();
            delete m_socket;
            m_socket = nullptr;
        });
    }
    m_connected = false;
    m_io.discardInput();
    m_io.setOutputPending(0);
    m_io.clearFailure();
}

void TTcpTransport::setTimeouts(int readMs, int writeMs, int readByteMs, int writeByteMs)
{
    m_readTimeout = readMs;
    m_writeTimeout = writeMs;
    m_readByteTimeout = readByteMs;
    m_writeByteTimeout = writeByteMs;
}

bool TTcpTransport::finish(LinkIo::WaitResult result, const char *what)
{
    switch (result) {
    case LinkIo::WaitResult::Done:
        return true;
    case LinkIo::WaitResult::Timeout:
        setError(TQLXCommErrorType::cetTimeout, -1, QStringLiteral("%1 timeout").arg(QLatin1String(what)));
        return false;
    case LinkIo::WaitResult::Cancelled:
        setError(TQLXCommErrorType::cetUserBreak, -1, QStringLiteral("%1 cancelled").arg(QLatin1String(what)));
        return false;
    case LinkIo::WaitResult::Failed: {
        const LinkIo::Failure f = m_io.failure();
        setError(f.type, f.code, f.text);
        return false;
    }
    }
    return false;
}

bool TTcpTransport::write(const QByteArray &data)
{
    setError(TQLXCommErrorType::cetNone, 0, QString());
    if (!isOpen()) {
        setError(TQLXCommErrorType::cetSystem, int(QAbstractSocket::NetworkError), QStringLiteral("Not connected"));
        return false;
    }
    if (data.isEmpty())
        return true;
    m_io.call([&] {
        m_socket->write(data);
        m_io.setOutputPending(m_socket->bytesToWrite());
    });
    const QDeadlineTimer deadline(qMax<qint64>(0, m_writeTimeout + qint64(data.size()) * m_writeByteTimeout));
    return finish(m_io.drain(deadline, [this] { return cancelled(); }), "Write");
}

bool TTcpTransport::read(QByteArray &buffer, int len, const QByteArray &eof)
{
    buffer.clear();
    setError(TQLXCommErrorType::cetNone, 0, QString());
    if (!m_socket) {
        setError(TQLXCommErrorType::cetSystem, int(QAbstractSocket::NetworkError), QStringLiteral("Not connected"));
        return false;
    }
    const QDeadlineTimer deadline(qMax<qint64>(0, m_readTimeout + qint64(qMax(len, 0)) * m_readByteTimeout));
    return finish(m_io.read(buffer, len, eof, deadline, [this] { return cancelled(); }), "Read");
}

} // namespace velmor
