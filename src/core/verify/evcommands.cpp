/*
 * Builds and reads the "@EV" command texts. checkCommands slices the data into chunks and wraps
 * each one with command(); the two public builders differ only in chunk size, data kind and hex
 * encoding. ParseEVCommand takes one command apart on the device side, and ParseCheckReply reads
 * the printer's verdict on the host side.
 */
#include "verify/evcommands.h"

#include <QRegularExpression>

namespace velmor {

namespace {

// Example: command(1, 3, "AB", "", 3, 2, "xy") gives "1;3@EVAB\r\r3/2/xy\r".
QByteArray command(int mark, int id, const QByteArray &uniqueId, const QByteArray &code, int dataKind, int length,
                   const QByteArray &encoded)
{
    QByteArray c = QByteArray::number(mark);
    // Without an id the ";id" part is left out, so the parser reads the id as 0 and treats the
    // command as the extra closing one.
    if (id > 0)
        c += ';' + QByteArray::number(id);
    c += "@EV" + uniqueId + '\r' + code + '\r';
    c += QByteArray::number(dataKind) + '/' + QByteArray::number(length) + '/' + encoded + '\r';
    return c;
}

QList<QByteArray> checkCommands(const QByteArray &data, const QByteArray &controlCode, int id,
                                const QByteArray &uniqueId, int chunkSize, int dataKind, bool hex)
{
    QList<QByteArray> out;
    qsizetype pos = 0;
    // The loop is do-while so that empty data still yield one command, with length 0.
    do {
        const QByteArray chunk = data.mid(pos, chunkSize);
        pos += chunk.size();
        const bool last = pos >= data.size();
        // Example: a 450-byte text in 200-byte chunks gives chunks of 200, 200 and 50 marked 1, 2
        // and 99, and only the last carries the control code. A lone chunk keeps mark 1.
        const int mark = out.isEmpty() ? 1 : last ? 99 : 2;
        // The length is the chunk's byte count before hex encoding, so a file chunk's payload is
        // twice that long.
        out << command(mark, id, uniqueId, last ? controlCode : QByteArray(), dataKind, int(chunk.size()),
                       hex ? chunk.toHex().toUpper() : chunk);
        // The extra closing command repeats the chunk's length but carries no data; the parser
        // does not check that length for id 0.
        if (last && out.size() == 1)
            out << command(99, 0, uniqueId, controlCode, dataKind, int(chunk.size()), QByteArray());
    } while (pos < data.size());
    return out;
}

} // namespace

QList<QByteArray> FileCheckCommands(const QByteArray &data, const QByteArray &controlCode, int id,
                                    const QByteArray &uniqueId)
{
    return checkCommands(data, controlCode, id, uniqueId, FileCheckChunk, 2, true);
}

QList<QByteArray> TextCheckCommands(const QByteArray &text, const QByteArray &controlCode, int id,
                                    const QByteArray &uniqueId)
{
    return checkCommands(text, controlCode, id, uniqueId, TextCheckChunk, 3, false);
}

TCheckVerdict ParseCheckReply(const QByteArray &reply)
{
    // Only the first "@EV" in the reply is read.
    const int at = reply.indexOf("@EV");
    if (at < 0)
        return TCheckVerdict::cvNotVerified;
    const int start = at + 3;
    const int slash = reply.indexOf('/', start);
    // Example: "@EV1/…" confirms, "@EV0/…" refuses, and "@EV" with nothing after it yields an
    // empty field, which refuses.
    const QByteArray field = slash < 0 ? reply.mid(start) : reply.mid(start, slash - start);
    return field == "1" ? TCheckVerdict::cvConfirmed : TCheckVerdict::cvRefused;
}

std::optional<TEVCommand> ParseEVCommand(const QByteArray &text)
{
    // mark [";" id] "@EV" unique CR code CR kind "/" length "/" data CR
    static const QRegularExpression head(QStringLiteral("^(\\d+)(?:;(\\d+))?@EV([^\\r]*)\\r([^\\r]*)\\r(\\d)/(\\d+)/"));
    // Latin-1 maps each byte to one character, so the captured lengths are byte offsets into text.
    const QRegularExpressionMatch m = head.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return std::nullopt;
    TEVCommand c;
    c.mark = m.captured(1).toInt();
    // With no ";id" the capture is empty and toInt gives 0.
    c.id = m.captured(2).toInt();
    c.uniqueId = m.captured(3).toLatin1();
    c.controlCode = m.captured(4).toLatin1();
    c.dataKind = m.captured(5).toInt();
    const int length = m.captured(6).toInt();
    QByteArray rest = text.mid(m.capturedLength(0));
    // A command not ending in CR is rejected.
    if (!rest.endsWith('\r'))
        return std::nullopt;
    rest.chop(1);
    if (c.id == 0) // the extra closing command carries no data
        return rest.isEmpty() ? std::optional<TEVCommand>(c) : std::nullopt;
    // Hex data must have an even length and use only upper-case digits, which matches the
    // upper-case hex the builder sends. Any other kind is kept as raw bytes.
    if (c.dataKind == 2) {
        static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-F]*$"));
        if (rest.size() % 2 != 0 || !hexOnly.match(QString::fromLatin1(rest)).hasMatch())
            return std::nullopt;
        c.data = QByteArray::fromHex(rest);
    } else {
        c.data = rest;
    }
    // The decoded byte count is compared: for example, hex "4142" decodes to 2 bytes and needs
    // length 2.
    if (c.data.size() != length)
        return std::nullopt;
    return c;
}

QString VerdictText(TCheckVerdict verdict)
{
    switch (verdict) {
    case TCheckVerdict::cvConfirmed: return QStringLiteral("Weryfikacja pozytywna!");
    case TCheckVerdict::cvRefused: return QStringLiteral("Weryfikacja negatywna!");
    default: return QStringLiteral("(niezweryfikowany)");
    }
}

} // namespace velmor
