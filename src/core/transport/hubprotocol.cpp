/*
 * Builds and parses the frames that carry hub traffic. frame() puts a type byte and a big-endian
 * length in front of a payload, and the encode/decode pairs fill the Hello and integer payloads.
 * FrameReader cuts an incoming stream back into frames, keeping a read position into its buffer,
 * and turns faulty for good on a bad type or length.
 */
#include "transport/hubprotocol.h"

#include <QtEndian>

namespace velmor::hub {

namespace {
bool knownType(char t)
{
    return t == kHello || t == kAccept || t == kRefuse || t == kData || t == kReset || t == kConfig;
}
} // namespace

QByteArray frame(char type, const QByteArray &payload)
{
    QByteArray out;
    // The header is five bytes: frame('D', "ab") gives 'D', 00 00 00 02, 'a', 'b', seven bytes in
    // all.
    out.reserve(5 + payload.size());
    out.append(type);
    char len[4];
    qToBigEndian<quint32>(quint32(payload.size()), len);
    out.append(len, 4);
    out.append(payload);
    return out;
}

QByteArray encodeHello(const Hello &hello)
{
    QByteArray out;
    char id[2];
    qToBigEndian<quint16>(quint16(hello.channelId), id);
    out.append(id, 2);
    out.append(hello.flag ? '\1' : '\0');
    out.append(hello.channelName.toUtf8());
    // The NUL ends the channel name, so a name holding a NUL is cut there on decoding; the link
    // name runs to the end of the payload.
    out.append('\0');
    out.append(hello.linkName.toUtf8());
    return out;
}

bool decodeHello(const QByteArray &payload, Hello &hello)
{
    if (payload.size() < 4)
        return false;
    // The search starts after the flag byte, so a zero number or flag byte is never taken as the
    // separator.
    const qsizetype nul = payload.indexOf('\0', 3);
    if (nul < 0)
        return false;
    hello.channelId = qFromBigEndian<quint16>(payload.constData());
    hello.flag = payload.at(2) != 0;
    hello.channelName = QString::fromUtf8(payload.mid(3, nul - 3));
    hello.linkName = QString::fromUtf8(payload.mid(nul + 1));
    return true;
}

QByteArray encodeInt(qint32 value)
{
    char b[4];
    qToBigEndian<qint32>(value, b);
    return QByteArray(b, 4);
}

bool decodeInt(const QByteArray &payload, qint32 &value)
{
    if (payload.size() != 4)
        return false;
    value = qFromBigEndian<qint32>(payload.constData());
    return true;
}

void FrameReader::feed(const QByteArray &bytes)
{
    if (!m_faulty)
        m_buffer.append(bytes);
}

bool FrameReader::next(char &type, QByteArray &payload)
{
    if (m_faulty)
        return false;
    const qsizetype avail = m_buffer.size() - m_head;
    if (avail < 1)
        return false;
    const char t = m_buffer.at(m_head);
    if (!knownType(t)) {
        m_faulty = true;
        return false;
    }
    if (avail < 5)
        return false;
    const quint32 len = qFromBigEndian<quint32>(m_buffer.constData() + m_head + 1);
    // This is checked before waiting for the payload, so a wild length cannot make the buffer grow
    // without bound.
    if (len > quint32(kMaxPayload)) {
        m_faulty = true;
        return false;
    }
    if (avail < 5 + qsizetype(len))
        return false;
    type = t;
    payload = m_buffer.mid(m_head + 5, len);
    m_head += 5 + len;
    if (m_head == m_buffer.size()) {
        m_buffer.clear();
        m_head = 0;
    } else if (m_head > 65536) {
        m_buffer.remove(0, m_head);
        m_head = 0;
    }
    return true;
}

bool parseHostPort(const QString &text, QString &host, quint16 &port)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
    // The last colon splits, so "::1:4000" gives host "::1"; no colon, or an empty host, is
    // refused.
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint p = t.mid(colon + 1).toUInt(&ok);
    if (!ok || p == 0 || p > 65535)
        return false;
    host = t.left(colon);
    port = quint16(p);
    return true;
}

} // namespace velmor::hub
