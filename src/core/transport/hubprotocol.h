#pragma once
// The link between a hub client and the hub over loopback TCP. Every message is a frame:
// one type byte, a 32-bit big-endian payload length, the payload.
//   'H' client -> hub  open a channel: u16 number, u8 flag, channel name, NUL, link name (UTF-8)
//   'A' hub -> client  channel lent (payload: a note for the log)
//   'E' hub -> client  refused (payload: the reason, UTF-8); the hub then closes the connection
//   'D' both ways      device bytes
//   'R' client -> hub  discard what is pending for this channel
//   'C' client -> hub  configuration call: i32 value
// Closing the connection gives the channel back.

#include <QByteArray>
#include <QString>

namespace velmor::hub {

constexpr char kHello = 'H';
constexpr char kAccept = 'A';
constexpr char kRefuse = 'E';
constexpr char kData = 'D';
constexpr char kReset = 'R';
constexpr char kConfig = 'C';
constexpr int kMaxPayload = 1 << 20;

QByteArray frame(char type, const QByteArray &payload = QByteArray());

struct Hello
{
    int channelId = 0;
    QString channelName;
    bool flag = true;
    QString linkName;
};
QByteArray encodeHello(const Hello &hello);
bool decodeHello(const QByteArray &payload, Hello &hello);
QByteArray encodeInt(qint32 value);
bool decodeInt(const QByteArray &payload, qint32 &value);

// Splits a byte stream into frames; an unknown type or an oversized length makes the stream
// faulty for good (the peer is then disconnected).
class FrameReader
{
public:
    void feed(const QByteArray &bytes);
    bool next(char &type, QByteArray &payload);
    bool faulty() const { return m_faulty; }

private:
    QByteArray m_buffer;
    qsizetype m_head = 0;
    bool m_faulty = false;
};

// "host:port" with a port from 1 to 65535.
bool parseHostPort(const QString &text, QString &host, quint16 &port);

} // namespace velmor::hub
