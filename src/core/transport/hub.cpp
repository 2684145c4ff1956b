/*
 * Connects to a hub over TCP, carries one channel's data as typed frames, and adapts that link to
 * the transport interface the printer driver uses. THubLink owns a socket that lives in its LinkIo
 * context, and every socket call runs through m_io.call. Incoming data frames are queued in m_io
 * for ReadByte and read, while callers wait on m_io for acceptance or drained output. A channel is
 * usable only after the hub answers the hello frame with accept; a refusal, a malformed stream or
 * a socket error records a failure that ends any wait.
 */
#include "transport/hub.h"

#include <QTcpSocket>

namespace velmor {

namespace {
constexpr int kHubSendTimeoutMs = 5000;
}

QString HubAddress()
{
    // The hub address comes only from the VELMOR_HUB environment variable, with surrounding spaces
    // trimmed.
    return qEnvironmentVariable("VELMOR_HUB").trimmed();
}

bool IsHubAvailable()
{
    QString host;
    quint16 port = 0;
    // Available means only that the address parses as a host and port; nothing is contacted.
    return hub::parseHostPort(HubAddress(), host, port);
}

// ---- link ------------------------------------------------------------------------------

THubLink::~THubLink()
{
    disconnect();
}

void THubLink::connectTo(const QString &host, quint16 port, int timeoutMs, const std::function<bool()> &cancel)
{
    // The socket is created and wired inside the LinkIo context, so every handler below runs there
    // rather than on the calling thread.
    m_io.call([&] {
        auto *s = new QTcpSocket(m_io.context());
        QObject::connect(s, &QTcpSocket::connected, s, [this, s] {
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // The hello frame naming the channel is sent as soon as TCP connects, and the hub
            // answers it with accept or refuse.
            s->write(hub::frame(hub::kHello, hub::encodeHello(m_hello)));
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            m_reader.feed(s->readAll());
            char type = 0;
            QByteArray payload;
            // One read may hold several frames or part of one; the reader keeps partial bytes
            // until the rest arrives.
            while (m_reader.next(type, payload)) {
                if (type == hub::kData) {
                    m_io.pushInput(payload);
                } else if (type == hub::kAccept && !m_accepted) {
                    m_accepted = true;
                    m_io.wake();
                } else if (type == hub::kRefuse) {
                    // A refusal records the hub's text as the failure and aborts; any frames after
                    // it in the same read are not handled.
                    m_io.setFailure(TQLXCommErrorType::cetSystem, int(QAbstractSocket::ConnectionRefusedError),
                                    QStringLiteral("VXTCommHub: ") + QString::fromUtf8(payload));
                    s->abort();
                    return;
                }
            }
            // A stream the reader cannot frame marks the link as failed.
            if (m_reader.faulty()) {
                m_io.setFailure(TQLXCommErrorType::cetSystem, int(QAbstractSocket::UnknownSocketError),
                                QStringLiteral("VXTCommHub: nieprawidłowe dane od koncentratora"));
                s->abort();
            }
        });
        // Keeps the pending-output count current, so drain can tell when a send has left the
        // socket.
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { m_io.setOutputPending(s->bytesToWrite()); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, s](QAbstractSocket::SocketError e) {
            // The first failure wins, so the abort after a refusal does not overwrite the refusal
            // text.
            if (!m_io.failed())
                m_io.setFailure(TQLXCommErrorType::cetSystem, int(e), QStringLiteral("VXTCommHub: ") + s->errorString());
        });
        s->connectToHost(host, port);
        m_socket = s;
    });
    // A timeout of zero or less waits without limit, ending only on acceptance, failure or cancel.
    const QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    const LinkIo::WaitResult r = m_io.waitUntil([this] { return m_accepted.load(); }, deadline, cancel);
    if (r == LinkIo::WaitResult::Done)
        return;
    QString text;
    switch (r) {
    case LinkIo::WaitResult::Failed:
        text = m_io.failure().text;
        break;
    case LinkIo::WaitResult::Cancelled:
        text = QStringLiteral("VXTCommHub: przerwano łączenie");
        break;
    default:
        text = QStringLiteral("VXTCommHub: brak odpowiedzi z %1:%2").arg(host).arg(port);
        break;
    }
    // Any outcome other than acceptance tears the socket down before raising, so a failed connect
    // leaves no half-open link.
    disconnect();
    throw EHubError(text);
}

void THubLink::disconnect()
{
    if (m_socket) {
        m_io.call([this] {
            // Whatever was queued for the hub (a last write, a reset) still goes out.
            m_socket->disconnectFromHost();
            // Waits at most 200 ms for a graceful close before the socket is deleted.
            if (m_socket->state() != QAbstractSocket::UnconnectedState)
                m_socket->waitForDisconnected(200);
            delete m_socket;
            m_socket = nullptr;
        });
    }
    // These resets run even without a socket, so a second call, e.g. from the destructor after
    // Disconnect, only clears the state again.
    m_accepted = false;
    m_io.discardInput();
    m_io.setOutputPending(0);
}

bool THubLink::IsConnected() const
{
    // A link counts as connected only with a socket, an accept from the hub and no recorded
    // failure.
    return m_socket && m_accepted.load() && !m_io.failed();
}

LinkIo::WaitResult THubLink::send(char type, const QByteArray &payload, QDeadlineTimer deadline,
                                  const std::function<bool()> &cancel)
{
    if (!IsConnected())
        return LinkIo::WaitResult::Failed;
    const QByteArray bytes = hub::frame(type, payload);
    // The write runs in the socket's context, and the pending count is set right after it so that
    // drain does not see a stale zero.
    m_io.call([&] {
        m_socket->write(bytes);
        m_io.setOutputPending(m_socket->bytesToWrite());
    });
    // Waits until the output has left the socket, the deadline passes or cancel returns true.
    return m_io.drain(deadline, cancel);
}

bool THubLink::WriteString(const QByteArray &bytes)
{
    // Uses a fixed 5000 ms limit and no cancel; the result is true only when the whole frame has
    // left the socket.
    return send(hub::kData, bytes, QDeadlineTimer(kHubSendTimeoutMs), {}) == LinkIo::WaitResult::Done;
}

bool THubLink::ReadByte(char &b)
{
    return m_io.takeByte(b);
}

void THubLink::Reset()
{
    // Local input is dropped before the hub is told to reset, and the result of the send is not
    // checked.
    m_io.discardInput();
    send(hub::kReset, QByteArray(), QDeadlineTimer(kHubSendTimeoutMs), {});
}

bool THubLink::Configure(int value)
{
    return send(hub::kConfig, hub::encodeInt(value), QDeadlineTimer(kHubSendTimeoutMs), {}) == LinkIo::WaitResult::Done;
}

// ---- hub object ------------------------------------------------------------------------

std::shared_ptr<THubLink> THubClient::Connect(int channelId, const QString &channelName, bool flag,
                                              const QString &linkName, const CancelToken *cancel)
{
    QString host;
    quint16 port = 0;
    if (!hub::parseHostPort(m_address, host, port))
        throw EHubError(QStringLiteral("VXTCommHub: nieprawidłowy adres koncentratora \"%1\"").arg(m_address));
    // The channel number must fit in 16 bits, from 0 to 65535.
    if (channelId < 0 || channelId > 0xFFFF)
        throw EHubError(QStringLiteral("VXTCommHub: nieprawidłowy numer kanału %1").arg(channelId));
    std::shared_ptr<THubLink> link(new THubLink(hub::Hello{channelId, channelName, flag, linkName}));
    // A null token never cancels.
    link->connectTo(host, port, m_connectTimeout, [cancel] { return cancel && cancel->isCancelled(); });
    return link;
}

void THubClient::Disconnect(const std::shared_ptr<THubLink> &link) noexcept
{
    if (link)
        link->disconnect();
}

// ---- transport adapter -----------------------------------------------------------------

THubTransport::THubTransport(const QString &address, int channelId, const QString &channelName, bool flag,
                             const QString &linkName)
    : m_client(address), m_hello{channelId, channelName, flag, linkName}
{
}

THubTransport::~THubTransport()
{
    close();
}

QString THubTransport::describe() const
{
    return kHubPortEntry + QLatin1Char(' ') + QString::number(m_hello.channelId) + QLatin1Char(' ') + m_hello.channelName;
}

bool THubTransport::open()
{
    // Any previous link is closed first, so calling open again reconnects.
    close();
    setError(TQLXCommErrorType::cetNone, 0, QString());
    try {
        m_link = m_client.Connect(m_hello.channelId, m_hello.channelName, m_hello.flag, m_hello.linkName, cancelToken());
    } catch (const EHubError &e) {
        // Every hub error, whatever its cause, is reported as a refused connection carrying the
        // exception text.
        setError(TQLXCommErrorType::cetSystem, int(QAbstractSocket::ConnectionRefusedError), e.message());
        return false;
    }
    return true;
}

void THubTransport::close()
{
    if (m_link) {
        m_client.Disconnect(m_link);
        m_link.reset();
    }
}

LinkIo::Failure THubTransport::linkFailure() const
{
    LinkIo::Failure f = m_link ? m_link->io().failure() : LinkIo::Failure{};
    // With no recorded failure, or with no link, the failure reported is that the channel is not
    // connected.
    if (f.type == TQLXCommErrorType::cetNone)
        f = {TQLXCommErrorType::cetSystem, int(QAbstractSocket::NetworkError),
             QStringLiteral("VXTCommHub: kanał nie jest połączony")};
    return f;
}

bool THubTransport::write(const QByteArray &data)
{
    setError(TQLXCommErrorType::cetNone, 0, QString());
    if (!m_link)
        return finish(LinkIo::WaitResult::Failed, "Write");
    // Empty data succeeds without sending anything, but only when a link exists.
    if (data.isEmpty())
        return true;
    const QDeadlineTimer deadline = writeDeadline(data.size());
    return finish(m_link->send(hub::kData, data, deadline, [this] { return cancelled(); }), "Write");
}

bool THubTransport::read(QByteArray &buffer, int len, const QByteArray &eof)
{
    // The buffer is emptied first, so a failed read returns nothing.
    buffer.clear();
    setError(TQLXCommErrorType::cetNone, 0, QString());
    if (!m_link)
        return finish(LinkIo::WaitResult::Failed, "Read");
    const QDeadlineTimer deadline = readDeadline(len);
    return finish(m_link->io().read(buffer, len, eof, deadline, [this] { return cancelled(); }), "Read");
}

void THubTransport::purge()
{
    // Discards queued input and asks the hub to reset the channel; without a link it does nothing.
    if (m_link)
        m_link->Reset();
}

} // namespace velmor
