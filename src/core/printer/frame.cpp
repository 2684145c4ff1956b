/*
 * Builds and parses the byte strings exchanged with the printer: command frames (ESC "P" … ESC "\"
 * with a hex XOR check, or STX/ETX with their own check for the TAXI protocol), K17 channel
 * packets, fiscal-memory commands, and the "@EP" electronic-copy requests and blocks with their
 * two data encodings. Every function is stateless except TK17Decoder, which keeps its packet state
 * between feed calls so that a packet split across reads is rebuilt. Builders and parsers come in
 * matching pairs (BuildECopyRequest/ParseECopyRequest, BuildEPBlockReply/ParseEPBlock,
 * EncodeBlockData/ExtractData, K17Packets/UnpackK17Packets), so a format change on one side needs
 * the same change on the other.
 */
#include "printer/frame.h"

#include "common/errors.h"
#include "common/sequtils.h"
#include "printer/fieldreader.h"

namespace velmor {

namespace {

const char kHex[] = "0123456789ABCDEF";

const QByteArray kFrameStart("\x1bP", 2);
const QByteArray kFrameEnd("\x1b\\", 2);
const QByteArray kEP("@EP");

} // namespace

// The XOR starts from 0xFF. Example: "AB" (0x41, 0x42) gives 0xFF^0x41 = 0xBE, then ^0x42 = 0xFC.
unsigned char PrinterXor(const QByteArray &data)
{
    unsigned char x = 0xFF;
    for (char c : data)
        x ^= static_cast<unsigned char>(c);
    return x;
}

// The high nibble comes first and the letters are uppercase, so 0xFC becomes "FC".
QByteArray HexByte(unsigned char b)
{
    QByteArray r(2, '0');
    r[0] = kHex[b >> 4];
    r[1] = kHex[b & 0x0F];
    return r;
}

QByteArray PrinterCheckSum(const QByteArray &data)
{
    return HexByte(PrinterXor(data));
}

QByteArray BuildCommandFrame(const QByteArray &data, int mode, TProtocolVersion protocol)
{
    QByteArray s = data;
    // TAXI frames carry their own check, so the printer checksum is not added for that protocol.
    if ((mode & wmCheckSum) && protocol != TProtocolVersion::prTALVERO_TAXI)
        s += PrinterCheckSum(s);
    if (mode & wmFrame) {
        if (protocol == TProtocolVersion::prTALVERO_TAXI) {
            QByteArray f;
            f.reserve(s.size() + 5);
            f += ctl::STX;
            if (!(mode & wmNoLeadingCR))
                f += ctl::CR;
            f += s;
            // The TAXI check is a plain XOR from 0 over STX, the optional CR and the data, written
            // as two hex digits before ETX.
            unsigned char x = 0;
            for (char c : f)
                x ^= static_cast<unsigned char>(c);
            f += HexByte(x);
            f += ctl::ETX;
            s = f;
        } else {
            s = kFrameStart + s + kFrameEnd;
        }
    }
    return s;
}

QByteArray K17Packets(const QByteArray &frame, unsigned char channel)
{
    QByteArray out;
    // Each packet has three header bytes: DC2, channel and length. Chunks are at most K17MaxChunk
    // bytes, so a frame of 2*K17MaxChunk+1 bytes becomes three packets, the last holding one byte.
    out.reserve(frame.size() + 3 * (frame.size() / K17MaxChunk + 1));
    int pos = 0;
    while (pos < frame.size()) {
        const int left = frame.size() - pos;
        const int n = left < K17MaxChunk + 1 ? left : K17MaxChunk;
        out += ctl::DC2;
        out += static_cast<char>(channel);
        out += static_cast<char>(n);
        out.append(frame.constData() + pos, n);
        pos += n;
    }
    return out;
}

QList<TK17Packet> SplitK17Packets(const QByteArray &raw)
{
    QList<TK17Packet> packets;
    int pos = 0;
    const int size = raw.size();
    while (pos < size) {
        if (raw[pos] != ctl::DC2) {
            // Bytes outside any packet: keep them up to the next DC2.
            int end = raw.indexOf(ctl::DC2, pos);
            if (end < 0)
                end = size;
            TK17Packet p;
            p.payload = raw.mid(pos, end - pos);
            p.complete = true;
            packets.append(p);
            pos = end;
            continue;
        }
        TK17Packet p;
        // A header cut short ends the split. The packet keeps the channel byte when it arrived and
        // gets no payload.
        if (pos + 3 > size) {
            // Header not complete yet.
            p.channel = pos + 1 < size ? static_cast<unsigned char>(raw[pos + 1]) : 0;
            packets.append(p);
            break;
        }
        p.channel = static_cast<unsigned char>(raw[pos + 1]);
        const int len = static_cast<unsigned char>(raw[pos + 2]);
        // When the length byte promises more than has arrived, the packet takes what is there and
        // is marked incomplete.
        const int avail = qMin(len, size - pos - 3);
        p.payload = raw.mid(pos + 3, avail);
        p.complete = avail == len;
        packets.append(p);
        pos += 3 + avail;
    }
    return packets;
}

// A state machine over the bytes: 0 is outside a packet, 1 expects the channel, 2 expects the
// length, and any other state copies payload. The state and the remaining count survive between
// calls, so a packet split across reads continues. Payload of other channels is dropped, while
// bytes outside packets are always kept.
void TK17Decoder::feed(const QByteArray &raw, QByteArray &payload)
{
    const int size = raw.size();
    int i = 0;
    while (i < size) {
        switch (m_state) {
        case 0: {
            // Outside a packet: bytes up to the next DC2 are kept as they are.
            int end = raw.indexOf(ctl::DC2, i);
            if (end < 0)
                end = size;
            payload.append(raw.constData() + i, end - i);
            i = end;
            if (i < size) {
                m_state = 1;
                ++i;
            }
            break;
        }
        case 1:
            m_current = static_cast<unsigned char>(raw[i++]);
            m_state = 2;
            break;
        case 2:
            m_remaining = static_cast<unsigned char>(raw[i++]);
            // A zero-length packet goes straight back to the outside state.
            m_state = m_remaining > 0 ? 3 : 0;
            break;
        default: {
            const int n = qMin(m_remaining, size - i);
            if (m_current == m_channel)
                payload.append(raw.constData() + i, n);
            i += n;
            m_remaining -= n;
            if (m_remaining == 0)
                m_state = 0;
            break;
        }
        }
    }
}

QByteArray UnpackK17Packets(const QByteArray &raw, unsigned char channel)
{
    QByteArray out;
    out.reserve(raw.size());
    TK17Decoder d(channel);
    d.feed(raw, out);
    return out;
}

bool HasK17Header(const QByteArray &raw, unsigned char channel)
{
    // A packet whose header was cut after its channel byte still counts.
    for (const TK17Packet &p : SplitK17Packets(raw))
        if (p.channel == channel)
            return true;
    return false;
}

// Returns the length to keep up to one byte past ESC "\", capped at what was collected, or -1 when
// no frame end has arrived. Example: 7 bytes with ESC "\" at index 4 gives 7; 6 bytes ending in it
// gives min(7, 6) = 6.
int ReplyCutLength(const QByteArray &collected)
{
    if (collected.size() <= 2)
        return -1;
    const int at = collected.indexOf(kFrameEnd);
    if (at < 0)
        return -1;
    return qMin(at + 3, static_cast<int>(collected.size()));
}

bool TcpPacketComplete(const QByteArray &collected)
{
    // ESC "P" opens a frame (after a stray byte, in a chunk that ended there): not an end.
    return collected.size() > 2 && collected.at(collected.size() - 2) == ctl::ESC && !collected.endsWith('P');
}

QByteArray FramePayload(const QByteArray &reply)
{
    // Returns the bytes between ESC "P" and ESC "\", or everything after ESC "P" when no end has
    // arrived, and empty when there is no start.
    const int start = reply.indexOf(kFrameStart);
    if (start < 0)
        return QByteArray();
    const int from = start + 2;
    const int end = reply.indexOf(kFrameEnd, from);
    return end < 0 ? reply.mid(from) : reply.mid(from, end - from);
}

bool CheckPacketCRC(const QByteArray &packet)
{
    const int n = packet.size();
    // Seven bytes is the smallest packet with at least one checked byte: ESC "P", data, two check
    // digits, ESC "\". Example: a 10-byte packet checks bytes 2..5 (0-based) against the digits at
    // 6 and 7.
    if (n < 7)
        return false;
    // Bytes 3 .. n-4 (1-based): between ESC "P" and the two check digits.
    const unsigned char x = PrinterXor(QByteArray::fromRawData(packet.constData() + 2, n - 6));
    const QByteArray want = HexByte(x);
    return packet.at(n - 4) == want.at(0) && packet.at(n - 3) == want.at(1);
}

QByteArray FMSetFirstRecordByDateCommand(const QByteArray &year, const QByteArray &month, const QByteArray &day,
                                         const QByteArray &hour, const QByteArray &minute,
                                         const QByteArray &second, int versionEx)
{
    static const char *const prefixes[] = {"25", "52", "53", "54", "55"};
    // versionEx 0..4 picks the prefix and any other value gives "56". Example: versionEx 2 with
    // fields y, m, d, h, n, s gives "53;y;m;d;h;n;s#s".
    QByteArray s = (versionEx >= 0 && versionEx <= 4) ? QByteArray(prefixes[versionEx]) : QByteArray("56");
    for (const QByteArray *f : {&year, &month, &day, &hour, &minute, &second}) {
        s += ';';
        s += *f;
    }
    s += "#s";
    return s;
}

QByteArray FMSetFirstRecordByNumberCommand(const QByteArray &number, int versionEx)
{
    static const char *const prefixes[] = {"26", "62", "63", "64", "65"};
    // Example: versionEx 0 with number "12" gives "26#s12/".
    QByteArray s = (versionEx >= 0 && versionEx <= 4) ? QByteArray(prefixes[versionEx]) : QByteArray("66");
    s += "#s";
    s += number;
    s += '/';
    return s;
}

QByteArray FMReadRecordCommand(bool newMacedonianVersion, bool readAgain)
{
    if (readAgain)
        return QByteArrayLiteral("37#s");
    return newMacedonianVersion ? QByteArrayLiteral("28#s") : QByteArrayLiteral("27#s");
}

QByteArray BuildECopyRequest(const TEPRequest &r)
{
    // Layout: the big-packets flag, then ";1;0" for a cache read, "@EP", code/source/location CR
    // from CR to CR encoding/. Example: big packets with code 1, source 2, location L, from F, to
    // T and encoding 1 gives "1@EP1/2/L\rF\rT\r1/". ParseECopyRequest reads the same layout back.
    QByteArray s;
    s += r.bigPackets ? '1' : '0';
    if (r.cache)
        s += ";1;0";
    s += kEP;
    s += QByteArray::number(r.code);
    s += '/';
    s += QByteArray::number(r.source);
    s += '/';
    s += r.location;
    s += ctl::CR;
    s += r.from;
    s += ctl::CR;
    s += r.to;
    s += ctl::CR;
    s += QByteArray::number(r.encoding);
    s += '/';
    return s;
}

std::optional<TEPRequest> ParseECopyRequest(const QByteArray &text)
{
    const int at = text.indexOf(kEP);
    if (at < 0)
        return std::nullopt;
    TEPRequest r;
    const QByteArray prefix = text.left(at);
    r.bigPackets = prefix.startsWith('1');
    r.cache = prefix.contains(";1;0");
    TFieldReader f(text.mid(at + 3));
    const int code = TFieldReader::toIntDef(f.next('/'), -1);
    const int source = TFieldReader::toIntDef(f.next('/'), -1);
    // Without a non-negative code and source there is no request; a missing encoding defaults to
    // 1.
    if (code < 0 || source < 0)
        return std::nullopt;
    r.code = code;
    r.source = source;
    r.location = f.next(ctl::CR);
    r.from = f.next(ctl::CR);
    r.to = f.next(ctl::CR);
    r.encoding = TFieldReader::toIntDef(f.next('/'), 1);
    return r;
}

QByteArray ExtractData(const QByteArray &data, int encoding)
{
    QByteArray out;
    // Encoding 2 is hex pairs. A trailing odd digit is ignored and a non-hex pair throws
    // EConvertError.
    if (encoding == 2) {
        out.reserve(data.size() / 2);
        for (int i = 0; i + 1 < data.size(); i += 2) {
            const int hi = HexDigitValue(data[i]);
            const int lo = HexDigitValue(data[i + 1]);
            if (hi < 0 || lo < 0)
                throw EConvertError(QStringLiteral("'%1' nie jest poprawną wartością szesnastkową")
                                        .arg(QString::fromLatin1(data.mid(i, 2))));
            out += static_cast<char>((hi << 4) | lo);
        }
        return out;
    }
    out.reserve(data.size());
    for (int i = 0; i < data.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // Otherwise 0x86 escapes the next byte, which is XORed with 0x20, so 0x86 0x2D gives 0x0D;
        // a lone 0x86 at the end is dropped.
        if (c == 0x86) {
            if (++i < data.size())
                out += static_cast<char>(static_cast<unsigned char>(data[i]) ^ 0x20);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

QByteArray EncodeStuffed(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 8);
    for (char ch : data) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Every control byte below 0x20 and 0x86 itself are escaped. For example, 0x0D becomes
        // 0x86 0x2D and 0x86 becomes 0x86 0xA6, which ExtractData undoes.
        if (c == 0x86 || c < 0x20) {
            out += static_cast<char>(0x86);
            out += static_cast<char>(c ^ 0x20);
        } else {
            out += ch;
        }
    }
    return out;
}

QByteArray EncodeHex(const QByteArray &data)
{
    return data.toHex().toUpper();
}

QByteArray EncodeBlockData(const QByteArray &data, int encoding)
{
    return encoding == 2 ? EncodeHex(data) : EncodeStuffed(data);
}

TEPBlock ParseEPBlock(const QByteArray &reply)
{
    const int at = reply.indexOf(kEP);
    if (at < 0)
        throw EConvertError(QStringLiteral("Brak znacznika @EP w odpowiedzi"));
    // Reads the fields in the order BuildEPBlockReply writes them: number/status/name CR, two
    // skipped "/" fields, then the data up to CR.
    TFieldReader f(reply.mid(at + 3));
    TEPBlock b;
    b.number = f.nextInt('/');
    b.status = f.nextInt('/');
    b.fileName = f.next(ctl::CR);
    f.skip('/', 2);
    b.data = f.next(ctl::CR);
    return b;
}

QByteArray BuildEPBlockReply(int number, int status, const QByteArray &fileName, const QByteArray &encodedData)
{
    QByteArray text;
    text.reserve(encodedData.size() + fileName.size() + 32);
    text += kEP;
    text += QByteArray::number(number);
    text += '/';
    text += QByteArray::number(status);
    text += '/';
    text += fileName;
    text += ctl::CR;
    // The two fields that ParseEPBlock skips are always written as zero.
    text += "0/0/";
    text += encodedData;
    text += ctl::CR;
    return BuildCommandFrame(text, wmCheckSum | wmFrame, TProtocolVersion::prCLASSIC);
}

int ParseReportRangeReply(const QByteArray &reply)
{
    const int at = reply.indexOf(kEP);
    if (at < 0)
        return -1;
    TFieldReader f(reply.mid(at + 3));
    // After "@EP" the first two "/" fields are skipped, and up to four characters of the next
    // field are read as a decimal number; a missing "@EP" or a non-number gives -1.
    f.skip('/', 2);
    const QByteArray field = f.next(ctl::CR).left(4);
    bool ok = false;
    const int n = field.toInt(&ok, 10);
    return ok ? n : -1;
}

} // namespace velmor
