/*
 * Implements the byte helpers. One token routine serves both the byte and the text tokenizers, and
 * a 256-entry byte map converts Polish letters. Hex parsing is strict and throws EConvertError.
 * One renderer makes raw bytes printable using either of two control-byte name tables.
 */
#include "sequtils.h"

#include "codepage.h"
#include "errors.h"

#include <QMutex>
#include <array>

namespace velmor {

namespace {

// Example: rest "12;34;56" with delim ";" gives "12" and leaves "34;56". The third call gives "56"
// and empties rest, so any further call returns an empty token.
template <typename Str>
Str takeToken(Str &rest, const Str &delim)
{
    const qsizetype pos = delim.isEmpty() ? -1 : rest.indexOf(delim);
    Str token;
    if (pos < 0) {
        token = rest;
        rest.clear();
    } else {
        token = rest.left(pos);
        rest = rest.mid(pos + delim.size());
    }
    return token;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHexByte(QByteArray &out, unsigned char b)
{
    // Byte 0xA5 becomes "<#$A5>": upper-case digits, high nibble first.
    out += "<#$";
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
    out += '>';
}

// Names of the control bytes, indexed by byte value; nullptr where the rendering has none.
using NameTable = std::array<const char *, 32>;

constexpr NameTable kLogNames = {"<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>",
                                 "<BS>",  "<WCK>", "<LF>",  "<VT>",  "<FF>",  "<CR>",  "<SO>",  "<SI>",
                                 "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>", "<SYN>", "<ETB>",
                                 "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>"};

// The display rendering leaves out NUL, VT, SI, DC2, SYN, EM, SUB, GS, RS and US.
constexpr NameTable kDisplayNames = {nullptr, "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>",
                                     "<BS>",  "<WCK>", "<LF>",  nullptr, "<FF>",  "<CR>",  "<SO>",  nullptr,
                                     "<DLE>", "<DC1>", nullptr, "<DC3>", "<DC4>", "<NAK>", nullptr, "<ETB>",
                                     "<CAN>", nullptr, nullptr, "<ESC>", "<FS>",  nullptr, nullptr, nullptr};

QByteArray render(const QByteArray &s, const NameTable &names)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes 123..255 also fall through to hex, so '{' shows as "<#$7B>". So does a control
        // byte the table leaves unnamed: SUB is "<#$1A>" on display but "<SUB>" in the log.
        if (b >= 32 && b <= 122)
            out += ch;
        else if (b < 32 && names[b])
            out += names[b];
        else
            appendHexByte(out, b);
    }
    return out;
}

} // namespace

QByteArray TByteTokenizer::next(const QByteArray &delim)
{
    return takeToken(m_rest, delim);
}

QByteArray StrToken(const std::optional<QByteArray> &source, const QByteArray &delim)
{
    // Function-local statics: the remembered rest lives for the whole program, and the lock covers
    // a reset together with the token taken from it.
    static QMutex mutex;
    static TByteTokenizer shared;
    QMutexLocker lock(&mutex);
    if (source)
        shared.reset(*source);
    return shared.next(delim);
}

QByteArray StrConvertPLChars(const QByteArray &s, int from, int to, bool oem)
{
    QByteArray src = oem ? toCp852(fromCp1250(s)) : s;
    const TPLLetterRow *fromRow = PLLetterRow(from);
    const TPLLetterRow *toRow = PLLetterRow(to);
    // An unknown row returns src, which with oem has already been through the code page 852
    // conversion.
    if (!fromRow || !toRow)
        return src;
    // The identity map comes first, so bytes that are not Polish letters pass unchanged. If a byte
    // appears twice in the from row, it takes the later to-row entry.
    std::array<unsigned char, 256> map{};
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < PLLetterCount; ++i)
        map[(*fromRow)[i]] = (*toRow)[i];
    for (char &c : src)
        c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return src;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int HexToByte(char c)
{
    const int v = HexDigitValue(c);
    if (v >= 0)
        return v;
    throw EConvertError(QStringLiteral("Invalid hex AnsiChar (#%1)").arg(static_cast<unsigned char>(c)));
}

char ByteToHex(int v)
{
    if (v < 0 || v > 15)
        throw EConvertError(QStringLiteral("Invalid ByteToHex conversion"));
    return kHexDigits[v];
}

int HexToInt(const QByteArray &s)
{
    quint32 value = 0;
    for (char c : s) {
        int digit;
        try {
            digit = HexToByte(c);
        } catch (const EConvertError &) {
            // A bad digit anywhere reports the whole string rather than the single character.
            throw EConvertError(QStringLiteral("Invalid hex AnsiString (%1)").arg(QString::fromLatin1(s)));
        }
        // Digits past eight shift the leading ones out: "1F" gives 31, "FFFFFFFF" gives -1 after
        // the cast, and "100000000" gives 0.
        value = (value << 4) | static_cast<quint32>(digit);
    }
    return static_cast<qint32>(value);
}

QByteArray ByteStrToHex(const QByteArray &s)
{
    return s.toHex().toUpper();
}

int GetCharCount(char c, const QByteArray &s)
{
    return static_cast<int>(s.count(c));
}

QByteArray DecodedSequence(const QByteArray &s)
{
    return render(s, kDisplayNames);
}

QByteArray StrDecoded(const QByteArray &s)
{
    return render(s, kLogNames);
}

namespace qlx {

QString StrToken(const std::optional<QString> &source, const QString &delim)
{
    // One rest per thread, so walks on different threads do not disturb each other, unlike the
    // byte version's shared rest.
    thread_local QString rest;
    if (source)
        rest = *source;
    return takeToken(rest, delim);
}

QByteArray StrFromLatinII(const QByteArray &s)
{
    return StrConvertPLChars(s, cpLatin2, cpWindows1250, false);
}

qint32 HexToInt(const QString &text, bool signExtend)
{
    QString s = text.toUpper();
    if (signExtend && s.size() < 8) {
        // QChar ordering puts A..F above 8 as well: "FF" becomes "FFFFFFFF" (-1), "7F" becomes
        // "0000007F" (127), and an empty text becomes "00000000" (0).
        const QChar fill = (!s.isEmpty() && s.at(0) >= QLatin1Char('8')) ? QLatin1Char('F') : QLatin1Char('0');
        s = QString(8 - s.size(), fill) + s;
    }
    quint32 value = 0;
    for (QChar c : s) {
        quint32 digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else
            throw EConvertError(text + QStringLiteral(" is not valid hex value"));
        value = (value << 4) | digit;
    }
    return static_cast<qint32>(value);
}

} // namespace qlx

} // namespace velmor
