#pragma once
// The communication hub: owns one device connection (a serial port or a device on TCP) and
// lends numbered, named channels to client programs over loopback TCP. A channel number is
// lent to one client at a time; the device's bytes go to the channel that wrote last, since
// the devices only ever answer the request they were sent.

#include "transport/hubprotocol.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QIODevice;
class QSerialPort;
class QTcpServer;
class QTcpSocket;

namespace velmor::sim {

class HubServer : public QObject
{
    Q_OBJECT
public:
    explicit HubServer(QObject *parent = nullptr);
    ~HubServer() override;

    // device: a serial device path (a pseudo-terminal too) or host:port. Port 0 picks a free port.
    bool start(const QString &device, const QHostAddress &address, quint16 port, int baud = 9600);
    quint16 serverPort() const;
    QString errorString() const { return m_error; }
    // One line per event (channel lent, refused, bytes passed, faults).
    std::function<void(const QString &)> log;

private:
    struct Session
    {
        hub::FrameReader reader;
        hub::Hello hello;
        bool lent = false;
    };

    void onNewConnection();
    void onClientData(QTcpSocket *client);
    void onClientGone(QTcpSocket *client);
    void onDeviceData();
    void dropClient(QTcpSocket *client, const QString &why);
    bool writeToDevice(const QByteArray &bytes);
    void note(const QString &text);
    QString channelText(const Session &s) const;

    QTcpServer *m_server = nullptr;
    QSerialPort *m_serial = nullptr;
    QTcpSocket *m_deviceSocket = nullptr;
    QIODevice *m_device = nullptr;
    QString m_deviceHost;
    quint16 m_devicePort = 0;
    std::map<QTcpSocket *, Session> m_sessions;
    QTcpSocket *m_current = nullptr; // the channel that wrote last
    QString m_error;
};

} // namespace velmor::sim
