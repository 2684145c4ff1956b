/*
 * Runs a QTcpSocket on LinkIo's I/O thread while callers block on their own thread. Socket signals
 * feed LinkIo: received bytes go to its input queue, bytesWritten updates the pending output
 * count, and errors become its failure. The connected signal sets m_connected and wakes waiters.
 * open, write and read each post work with m_io.call, then wait under a deadline and the cancel
 * token, and finish turns the wait result into the last error.
 */
#include "transport/tcptransport.h"

#include <QTcpSocket>

namespace velmor {

TTcpTransport::~TTcpTransport()
{
    close();
}

QString TTcpTransport::describe() const
{
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

bool TTcpTransport::isOpen() const
{
    // A recorded failure, such as the peer closing, makes the link count as closed even while the
    // socket object exists.
    return m_socket && m_connected.load() && !m_io.failed();
}

bool TTcpTransport::open()
{
    close();
    setError(TQLXCommErrorType::cetNone, 0, QString());
    m_io.call([this] {
        // Created inside the I/O context, so the socket and its handlers belong to that thread;
        // using s as the connection context ties each handler's lifetime to the socket.
        auto *s = new QTcpSocket(m_io.context());
        QObject::connect(s, &QTcpSocket::connected, s, [this, s] {
            // LowDelayOption turns off Nagle batching, so short commands go out at once.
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
        // The error is copied before close, which clears the link's failure, and set again after
        // it.
        const TQLXCommErrorType t = lastErrorType();
        const int code = lastError();
        const QString text = lastErrorText();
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
            // abort drops unsent bytes, and the socket is deleted on its own thread.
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

bool TTcpTransport::write(const QByteArray &data)
{
    setError(TQLXCommErrorType::cetNone, 0, QString());
    if (!isOpen()) {
        setError(TQLXCommErrorType::cetSystem, int(QAbstractSocket::NetworkError), QStringLiteral("Not connected"));
        return false;
    }
    // An empty write succeeds without touching the socket.
    if (data.isEmpty())
        return true;
    m_io.call([&] {
        m_socket->write(data);
        m_io.setOutputPending(m_socket->bytesToWrite());
    });
    const QDeadlineTimer deadline = writeDeadline(data.size());
    return finish(m_io.drain(deadline, [this] { return cancelled(); }), "Write");
}

bool TTcpTransport::read(QByteArray &buffer, int len, const QByteArray &eof)
{
    buffer.clear();
    setError(TQLXCommErrorType::cetNone, 0, QString());
    // Only the socket is checked, not isOpen, so bytes received before the peer closed can still
    // be read.
    if (!m_socket) {
        setError(TQLXCommErrorType::cetSystem, int(QAbstractSocket::NetworkError), QStringLiteral("Not connected"));
        return false;
    }
    const QDeadlineTimer deadline = readDeadline(len);
    return finish(m_io.read(buffer, len, eof, deadline, [this] { return cancelled(); }), "Read");
}

} // namespace velmor
