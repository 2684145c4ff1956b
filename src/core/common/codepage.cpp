#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

} // namespace

QString fromCp1250(const QByteArray &bytes)
{
    QStringDecoder dec("windows-1250");
    return dec.decode(bytes);
}

QByteArray toCp1250(const QString &text)
{
    return encodeWithQuestionMark("windows-1250", text);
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
