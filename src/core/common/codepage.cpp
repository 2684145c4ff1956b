#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace velmor {

namespace {

// ą ć ę ł ń ó ś ź ż Ą Ć Ę Ł Ń Ó Ś Ź Ż
constexpr TPLLetterRow kWindows1250 = {0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF,
                                       0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF};
constexpr TPLLetterRow kMazovia = {0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7,
                                   0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1};
constexpr TPLLetterRow kLatin2 = {0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xAB, 0xBE,
                                  0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0x8D, 0xBD};
constexpr TPLLetterRow kIsoLatin2 = {0xB1, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0xB6, 0xBC, 0xBF,
                                     0xA1, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0xA6, 0xAC, 0xAF};

// Windows-1250 bytes 0x80..0xFF. The five bytes the code page leaves undefined stand for
// the C1 controls of the same value, so every byte survives a round trip. Converting
// through this table instead of a converter object matters: opening a converter costs
// microseconds, and a fiscal-memory folder converts hundreds of thousands of short texts.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Bytes of the characters U+0080..U+017F (the Polish letters among them), 0 for none:
// report files are written by the thousand and most of their 8-bit characters fall here.
constexpr char16_t kLatinEnd = 0x180;
constexpr std::array<unsigned char, kLatinEnd - 0x80> kCp1250Latin = [] {
    std::array<unsigned char, kLatinEnd - 0x80> bytes{};
    for (size_t i = 0; i < kCp1250High.size(); ++i)
        if (kCp1250High[i] >= 0x80 && kCp1250High[i] < kLatinEnd)
            bytes[kCp1250High[i] - 0x80] = static_cast<unsigned char>(0x80 + i);
    return bytes;
}();

// Copies the ASCII characters from src on, four at a time, and moves both pointers past
// them: report files are nearly all ASCII and are written by the thousand.
void copyAsciiRun(const QChar *&src, const QChar *end, char *&dst)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t four;
        while (end - src >= 4) {
            std::memcpy(&four, src, sizeof four);
            if (four & 0xFF80FF80FF80FF80u)
                break;
            for (int k = 0; k < 4; ++k)
                dst[k] = char(four >> (16 * k));
            dst += 4;
            src += 4;
        }
    }
    for (; src < end && src->unicode() < 0x80; ++src)
        *dst++ = char(src->unicode());
}

// The Windows-1250 byte of a character; '?' when the code page has none.
char cp1250Byte(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c < kLatinEnd)
        return kCp1250Latin[c - 0x80] ? char(kCp1250Latin[c - 0x80]) : '?';
    for (size_t i = 0; i < kCp1250High.size(); ++i)
        if (kCp1250High[i] == c)
            return char(0x80 + i);
    return '?';
}

// Encodes character by character so that an unmappable one becomes '?' rather than the
// converter's own substitute (a control byte for some code pages).
QByteArray encodeWithQuestionMark(const char *codec, const QString &text)
{
    QStringEncoder whole(codec);
    QByteArray out = whole.encode(text);
    if (!whole.hasError())
        return out;
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder one(codec);
        QByteArray b = one.encode(QStringView(text).mid(i, len));
        out += one.hasError() || b.isEmpty() ? QByteArray("?") : b;
        i += len - 1;
    }
    return out;
}

QByteArray translate(const QByteArray &bytes, const TPLLetterRow &from, const TPLLetterRow &to)
{
    std::array<unsigned char, 256> map{};
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < PLLetterCount; ++i)
        map[from[i]] = to[i];
    QByteArray out(bytes);
    for (char &c : out)
        c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return out;
}

// Every byte's character, so that decoding a file is one table look-up per byte.
constexpr std::array<char16_t, 256> cp1250Table()
{
    std::array<char16_t, 256> t{};
    for (size_t b = 0; b < 0x80; ++b)
        t[b] = char16_t(b);
    for (size_t b = 0x80; b < 0x100; ++b)
        t[b] = kCp1250High[b - 0x80];
    return t;
}
constexpr std::array<char16_t, 256> kCp1250 = cp1250Table();

} // namespace

QString fromCp1250(const QByteArray &bytes)
{
    // Plain ASCII, most of every file, takes Qt's vectorised path.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Eight bytes at a time: a block of ASCII is only widened, which the compiler vectorises.
    for (; i + 8 <= n; i += 8) {
        unsigned char block[8];
        std::memcpy(block, in + i, 8);
        quint64 word;
        std::memcpy(&word, block, 8);
        if (word & 0x8080808080808080ull) {
            for (int k = 0; k < 8; ++k)
                out[i + k] = kCp1250[block[k]];
        } else {
            for (int k = 0; k < 8; ++k)
                out[i + k] = block[k];
        }
    }
    for (; i < n; ++i)
        out[i] = kCp1250[in[i]];
    return text;
}

QByteArray toCp1250(const QString &text)
{
    QByteArray out;
    appendCp1250(out, text);
    return out;
}

void appendCp1250(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *dst = out.data() + start;
    const QChar *src = text.data();
    const QChar *const end = src + text.size();
    for (; src < end; ++src) {
        copyAsciiRun(src, end, dst);
        if (src == end)
            break;
        const char16_t c = src->unicode();
        if (c < 0x80) {
            *dst++ = char(c);
            continue;
        }
        // A character outside the basic plane is one '?', like any other without a byte.
        if (src->isHighSurrogate() && src + 1 < end && src[1].isLowSurrogate())
            ++src;
        *dst++ = cp1250Byte(c);
    }
    out.truncate(dst - out.constData());
}

QString fromCp852(const QByteArray &bytes)
{
    QStringDecoder dec("IBM852");
    return dec.decode(bytes);
}

QByteArray toCp852(const QString &text)
{
    return encodeWithQuestionMark("IBM852", text);
}

const TPLLetterRow *PLLetterRow(int row)
{
    switch (row) {
    case cpWindows1250:
        return &kWindows1250;
    case cpMazovia:
        return &kMazovia;
    case cpLatin2:
        return &kLatin2;
    case cpIsoLatin2:
        return &kIsoLatin2;
    default:
        return nullptr;
    }
}

QByteArray cp1250ToMazovia(const QByteArray &bytes)
{
    return translate(bytes, kWindows1250, kMazovia);
}

QByteArray mazoviaToCp1250(const QByteArray &bytes)
{
    return translate(bytes, kMazovia, kWindows1250);
}

} // namespace velmor
