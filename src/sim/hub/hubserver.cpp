/*
 * Bridges one device, either a serial port or a TCP socket, both held as m_device, to many client
 * sockets. start opens the device first and only then listens for clients. Each client gets a
 * Session with its own frame reader. A client must lend a channel with a hello frame before it may
 * send data, reset or config frames. A data frame makes its sender m_current, and bytes from the
 * device are framed back only to m_current. Sessions are keyed by socket and removed when the
 * client disconnects.
 */
#include "hubserver.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmor::sim {

HubServer::HubServer(QObject *parent) : QObject(parent) {}

HubServer::~HubServer()
{
    // Detaching this object's slots first stops abort() from reaching onClientGone, which would
    // erase from m_sessions during this loop.
    for (auto &[client, session] : m_sessions) {
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
    m_sessions.clear();
}

void HubServer::note(const QString &text)
{
    if (log)
        log(text);
}

QString HubServer::channelText(const Session &s) const
{
    return QStringLiteral("kanał %1 \"%2\"").arg(s.hello.channelId).arg(s.hello.channelName);
}

quint16 HubServer::serverPort() const
{
    // After a listen on port 0 this reports the port actually chosen. It is 0 if start never
    // reached the listen step.
    return m_server ? m_server->serverPort() : 0;
}

bool HubServer::start(const QString &device, const QHostAddress &address, quint16 port, int baud)
{
    QString host;
    quint16 devicePort = 0;
    // A name starting with "/" is always taken as a serial path. Anything else that parses as
    // host:port is dialled over TCP, and any other name is opened as a serial port.
    if (!device.startsWith(QLatin1Char('/')) && hub::parseHostPort(device, host, devicePort)) {
        m_deviceHost = host;
        m_devicePort = devicePort;
        m_deviceSocket = new QTcpSocket(this);
        m_deviceSocket->connectToHost(host, devicePort);
        // This blocks for up to 3 s. On failure only m_error is set, and the caller reads it
        // through errorString.
        if (!m_deviceSocket->waitForConnected(3000)) {
            m_error = QStringLiteral("device %1: %2").arg(device, m_deviceSocket->errorString());
            return false;
        }
        // Turning off packet coalescing sends small request frames at once.
        m_deviceSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A lost device line is only logged here; writeToDevice dials it again on the next write.
        connect(m_deviceSocket, &QTcpSocket::disconnected, this,
                [this] { note(QStringLiteral("urządzenie rozłączone; połączę ponownie przy następnym zapisie")); });
        m_device = m_deviceSocket;
    } else {
        m_serial = new QSerialPort(this);
        m_serial->setPortName(device);
        if (!m_serial->open(QIODevice::ReadWrite)) {
            m_error = QStringLiteral("device %1: %2").arg(device, m_serial->errorString());
            return false;
        }
        // Line settings are set after the open: the given baud rate, 8 data bits, no parity, one
        // stop bit and no flow control.
        m_serial->setBaudRate(baud);
        m_serial->setDataBits(QSerialPort::Data8);
        m_serial->setParity(QSerialPort::NoParity);
        m_serial->setStopBits(QSerialPort::OneStop);
        m_serial->setFlowControl(QSerialPort::NoFlowControl);
        m_device = m_serial;
    }
    // The signal is hooked on the shared QIODevice, so both kinds of device feed onDeviceData.
    connect(m_device, &QIODevice::readyRead, this, &HubServer::onDeviceData);

    m_server = new QTcpServer(this);
    if (!m_server->listen(address, port)) {
        m_error = QStringLiteral("listen %1:%2: %3").arg(address.toString()).arg(port).arg(m_server->errorString());
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &HubServer::onNewConnection);
    return true;
}

void HubServer::onNewConnection()
{
    // This drains every pending connection, since one signal can stand for several. Each session
    // starts out not lent.
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_sessions.emplace(client, Session{});
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onClientData(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] { onClientGone(client); });
    }
}

void HubServer::dropClient(QTcpSocket *client, const QString &why)
{
    note(why);
    // The refusal frame is queued before the graceful disconnect, which lets pending bytes go out.
    // The session itself is removed later in onClientGone.
    client->write(hub::frame(hub::kRefuse, why.toUtf8()));
    client->disconnectFromHost();
}

void HubServer::onClientData(QTcpSocket *client)
{
    const auto it = m_sessions.find(client);
    if (it == m_sessions.end())
        return;
    Session &s = it->second;
    // The reader buffers partial input, and next() yields only complete frames, so one read can
    // carry several frames.
    s.reader.feed(client->readAll());
    char type = 0;
    QByteArray payload;
    while (s.reader.next(type, payload)) {
        // A second hello on a session that is already lent falls through to the final branch and
        // drops the client.
        if (type == hub::kHello && !s.lent) {
            hub::Hello hello;
            if (!hub::decodeHello(payload, hello)) {
                dropClient(client, QStringLiteral("nieprawidłowe żądanie kanału"));
                return;
            }
            for (const auto &[other, os] : m_sessions) {
                // Only other sessions that already hold the channel count as a clash; clients
                // still before their hello do not.
                if (other != client && os.lent && os.hello.channelId == hello.channelId) {
                    dropClient(client, QStringLiteral("kanał %1 jest zajęty").arg(hello.channelId));
                    return;
                }
            }
            s.hello = hello;
            s.lent = true;
            note(QStringLiteral("%1 połączony jako \"%2\"%3")
                     .arg(channelText(s), hello.linkName, hello.flag ? QString() : QStringLiteral(" (bez flagi)")));
            client->write(hub::frame(hub::kAccept, channelText(s).toUtf8()));
        } else if (!s.lent) {
            dropClient(client, QStringLiteral("najpierw trzeba otworzyć kanał"));
            return;
        } else if (type == hub::kData) {
            // Setting m_current before the write routes the device's reply to this client; the
            // next client that writes takes replies over.
            m_current = client;
            note(QStringLiteral("%1 -> urządzenie: %2 B").arg(channelText(s)).arg(payload.size()));
            if (!writeToDevice(payload))
                note(QStringLiteral("zapis do urządzenia nie powiódł się"));
        } else if (type == hub::kReset) {
            note(QStringLiteral("%1: reset").arg(channelText(s)));
            // On a serial port this also discards output not yet sent.
            if (m_serial)
                m_serial->clear(QSerialPort::AllDirections);
            if (m_device)
                m_device->readAll(); // whatever the device sent so far was for the old request
        } else if (type == hub::kConfig) {
            qint32 value = 0;
            // The value is only logged; a payload that does not decode is ignored.
            if (hub::decodeInt(payload, value))
                note(QStringLiteral("%1: konfiguracja %2").arg(channelText(s)).arg(value));
        } else {
            dropClient(client, QStringLiteral("nieoczekiwana ramka"));
            return;
        }
    }
    // Frames decoded before the damage have already been handled. The client is cut off without a
    // refusal frame.
    if (s.reader.faulty()) {
        note(QStringLiteral("%1: uszkodzona ramka, rozłączam").arg(channelText(s)));
        client->abort();
    }
}

void HubServer::onClientGone(QTcpSocket *client)
{
    const auto it = m_sessions.find(client);
    if (it == m_sessions.end())
        return;
    if (it->second.lent)
        note(QStringLiteral("%1 zwolniony").arg(channelText(it->second)));
    // Clearing m_current keeps device bytes from being sent to a socket about to be deleted.
    if (m_current == client)
        m_current = nullptr;
    m_sessions.erase(it);
    // Deleted later, because this runs inside the socket's own signal.
    client->deleteLater();
}

bool HubServer::writeToDevice(const QByteArray &bytes)
{
    if (m_deviceSocket && m_deviceSocket->state() == QAbstractSocket::UnconnectedState) {
        // A device on TCP that dropped the line is dialled again; the write is queued meanwhile.
        m_deviceSocket->connectToHost(m_deviceHost, m_devicePort);
    }
    // Succeeds only when the device exists and accepts the whole buffer.
    return m_device && m_device->write(bytes) == bytes.size();
}

void HubServer::onDeviceData()
{
    const QByteArray bytes = m_device->readAll();
    if (bytes.isEmpty())
        return;
    // With no current writer, or one that has gone, the device bytes are dropped and only logged.
    const auto it = m_current ? m_sessions.find(m_current) : m_sessions.end();
    if (it == m_sessions.end()) {
        note(QStringLiteral("urządzenie -> brak kanału: %1 B pominięte").arg(bytes.size()));
        return;
    }
    note(QStringLiteral("urządzenie -> %1: %2 B").arg(channelText(it->second)).arg(bytes.size()));
    m_current->write(hub::frame(hub::kData, bytes));
}

} // namespace velmor::sim
