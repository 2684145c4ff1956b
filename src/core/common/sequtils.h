#pragma once
// Byte-sequence utilities shared by the device drivers and the communication log:
// tokenizing device replies, hexadecimal conversions, Polish letters between the device
// code pages, and printable renderings of raw bytes.

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmor {

// Walks a reply field by field. The token is the part of the rest before the first
// occurrence of the delimiter (which may be longer than one byte); the rest becomes what
// follows it. Without the delimiter (or with an empty one) the token is the whole rest.
class TByteTokenizer
{
public:
    TByteTokenizer() = default;
    explicit TByteTokenizer(const QByteArray &source) : m_rest(source) {}

    void reset(const QByteArray &source) { m_rest = source; }
    QByteArray next(const QByteArray &delim);
    const QByteArray &rest() const { return m_rest; }
    bool atEnd() const { return m_rest.isEmpty(); }

private:
    QByteArray m_rest;
};

// The same with one remembered rest for the whole program: a given source replaces the
// rest, std::nullopt continues the walk. Guarded by a mutex, but two walks still must not
// interleave; drivers should prefer their own TByteTokenizer.
QByteArray StrToken(const std::optional<QByteArray> &source, const QByteArray &delim);

// Returns s with the 18 Polish letters converted from row `from` to row `to` of the letter
// table (see codepage.h). With `oem` the string first goes from Windows-1250 to code page
// 852. An unknown row leaves the string as it is.
QByteArray StrConvertPLChars(const QByteArray &s, int from, int to, bool oem);

// One hexadecimal digit (either case) to 0..15; -1 otherwise.
int HexDigitValue(char c);
// One hexadecimal digit (either case) to 0..15; EConvertError otherwise.
int HexToByte(char c);
// 0..15 to an upper-case digit; EConvertError otherwise.
char ByteToHex(int v);
// A string of hexadecimal digits to its value (wrapping to 32 bits; empty gives 0).
int HexToInt(const QByteArray &s);
// Two upper-case digits per byte, high nibble first.
QByteArray ByteStrToHex(const QByteArray &s);
int GetCharCount(char c, const QByteArray &s);

// Printable rendering for display and error messages: 32..122 stay, common control
// bytes become names like "<ESC>", everything else "<#$hh>".
QByteArray DecodedSequence(const QByteArray &s);
// Rendering of the communication log: every byte below 32 has a name.
QByteArray StrDecoded(const QByteArray &s);

// `a` when the condition holds, else `b`.
inline QByteArray IIF(bool condition, const QByteArray &a, const QByteArray &b)
{
    return condition ? a : b;
}

// Helpers of the cash register and taximeter drivers, which work on wide text.
namespace qlx {

// The tokenizer on text, with the remembered rest kept per thread.
QString StrToken(const std::optional<QString> &source, const QString &delim);

// Polish letters of a code page 852 byte string to Windows-1250; other bytes unchanged.
QByteArray StrFromLatinII(const QByteArray &s);

// Hexadecimal text to a 32-bit value; with signExtend a text shorter than 8 digits is
// padded with "F" when its first digit is 8 or above. EConvertError for a bad digit.
qint32 HexToInt(const QString &text, bool signExtend);

} // namespace qlx

} // namespace velmor
