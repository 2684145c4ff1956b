#include "ecopytext.h"

#include "archive/fileheader.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/sequtils.h"
#include "common/version.h"
#include "reports/taxtext.h"

#include <QBuffer>
#include <algorithm>
#include <array>
#include <cstring>

namespace velmor {

namespace {

bool isDecimalDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isHexDigit(QChar c)
{
    return c.unicode() < 128 && HexDigitValue(char(c.unicode())) >= 0;
}

bool allHexDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isHexDigit);
}

// What the system's integer conversion accepts: leading blanks, a sign, then decimal digits
// or a hexadecimal prefix ("$", "0x", "x") with hexadecimal digits. Eight characters always
// fit in 32 bits.
bool readsAsInteger(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    QStringView rest = s.mid(i);
    if (rest.startsWith(QLatin1Char('$')) || rest.startsWith(QLatin1Char('x'), Qt::CaseInsensitive))
        return allHexDigits(rest.mid(1));
    if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return allHexDigits(rest.mid(2));
    return !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), isDecimalDigit);
}

// Characters ClearMarkers turns into spaces.
constexpr char16_t ClearedAbove255[] = {0x02C7, 0x2020, 0x2018, 0x2026, 0x0159, 0x02DB,
                                        0x02DD, 0x203A, 0x2022, 0x015F, 0x201C, 0x013D};
constexpr char16_t ClearedLatin1[] = {0xA0, 0xA8, 0xAB, 0xB4, 0xB7, 0xB8, 0xBB, 0xAC, 0xB0,
                                      0xA9, 0xA4, 0xA7, 0xA6, 0xF6, 0xB1, 0xB6, 0xF7, 0xB5};

constexpr std::array<bool, 256> clearedTable()
{
    std::array<bool, 256> t{};
    for (char16_t c : ClearedLatin1)
        t[c] = true;
    return t;
}
constexpr std::array<bool, 256> ClearedTable = clearedTable();

bool isClearedMarker(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 256)
        return ClearedTable[u];
    for (char16_t m : ClearedAbove255)
        if (u == m)
            return true;
    return false;
}

const QStringView CopyTitles[] = {u"P A R A G O N   F I S K A L N Y", u"F I S K A L N Y   D O B O W Y",
                                  u"F A K T U R A", u"R A P O R T   F I S K A L N Y   D O B O W Y"};

// The data of one picture source line: the trimmed text after "”".
QString pictureData(const QString &line)
{
    return line.mid(line.indexOf(marker::Picture) + 1).trimmed();
}

// Calls f with every line of the file's text (CR LF, bare LF or bare CR end a line). The
// line ends are found in the bytes, where memchr finds them fastest; Windows-1250 has one
// byte per character, so a line stands at the same place in the text as in the bytes.
template<typename F>
void forEachLine(const QByteArray &bytes, const QString &text, F f)
{
    const char *const data = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n) {
        const auto *lf = static_cast<const char *>(std::memchr(data + start, '\n', size_t(n - start)));
        const qsizetype lfAt = lf ? lf - data : n;
        const auto *cr = static_cast<const char *>(std::memchr(data + start, '\r', size_t(lfAt - start)));
        const qsizetype end = cr ? cr - data : lfAt;
        f(QStringView(text).mid(start, end - start));
        start = end + 1;
        if (cr && start < n && data[start] == '\n')
            ++start;
    }
}

bool isAttribute(QStringView head)
{
    // Eight decimal digits, as nearly every attribute is, read as an integer.
    if (head.size() == 8) {
        unsigned notDigit = 0;
        for (QChar c : head)
            notDigit |= unsigned(c.unicode() - u'0') > 9;
        if (!notDigit)
            return true;
    }
    return readsAsInteger(head) || allHexDigits(head);
}

void clearMarkersInPlace(QString &line)
{
    for (QChar &c : line)
        if (isClearedMarker(c))
            c = QLatin1Char(' ');
    if (line.indexOf(marker::DocumentEnd) > 0)
        line.fill(QLatin1Char(' '));
}

// What the filter keeps of one line of an attributed file: the line whole when it has no
// attribute (or keeps a hidden one), else its text.
QStringView filteredText(QStringView line, qsizetype bound, bool withOnCopyOnly)
{
    const QStringView head = line.left(8);
    if (!isAttribute(head) || (withOnCopyOnly && IsHiddenAttribute(head)))
        return line;
    return line.mid(head.size(), bound);
}

// One line of an attributed file as the filter leaves it.
QString filterLine(QStringView line, qsizetype bound, bool withMarkers, bool withOnCopyOnly)
{
    QString out = filteredText(line, bound, withOnCopyOnly).toString();
    if (withMarkers && !(withOnCopyOnly && IsHiddenLine(line)))
        clearMarkersInPlace(out);
    return out;
}

void appendLE(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

// ---- line list ----

QStringList DecodeECopyLines(const QByteArray &bytes)
{
    QStringList lines;
    forEachLine(bytes, fromCp1250(bytes), [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

bool SplitLine(QStringView line, qsizetype textBound, QString &attribute, QString &text)
{
    const QStringView head = line.left(8);
    if (!isAttribute(head)) {
        attribute.clear();
        text = line.toString();
        return false;
    }
    attribute = head.toString();
    text = line.mid(qMin<qsizetype>(8, line.size()), textBound < 0 ? -1 : textBound).toString();
    return true;
}

bool IsHiddenAttribute(QStringView attribute)
{
    return attribute == HiddenAttribute1 || attribute == HiddenAttribute2;
}

bool IsHiddenLine(QStringView line)
{
    return IsHiddenAttribute(line.left(8));
}

bool ECopyHasAttributes(const QByteArray &bytes, bool cacheFile)
{
    if (cacheFile)
        return true;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return HeaderHasAttributes(ParseReportFileHeader(buffer));
}

bool HeaderHasAttributes(const TReportFileHeader &header)
{
    return TVersion::fromString(header.ECopyVersion) >= TVersion::fromString(QLatin1String(AttributeECopyVersion));
}

QStringList FilterECopyLines(QStringList lines, bool hasAttributes, bool withMarkers, bool withOnCopyOnly)
{
    if (!hasAttributes) {
        // Older files carry no attributes; the cleaning asked for still applies.
        if (withMarkers)
            for (QString &line : lines)
                clearMarkersInPlace(line);
        return lines;
    }
    const qsizetype bound = lines.isEmpty() ? 0 : lines.first().size();
    for (QString &line : lines)
        line = filterLine(line, bound, withMarkers, withOnCopyOnly);
    return lines;
}

QStringList FilterECopyBytes(const QByteArray &bytes, bool cacheFile, bool withMarkers, bool withOnCopyOnly)
{
    const bool attributes = ECopyHasAttributes(bytes, cacheFile);
    if (!attributes)
        return FilterECopyLines(DecodeECopyLines(bytes), false, withMarkers, withOnCopyOnly);
    // Decoded once, each line cut straight to its text.
    QStringList lines;
    qsizetype bound = -1;
    forEachLine(bytes, fromCp1250(bytes), [&](QStringView line) {
        if (bound < 0)
            bound = line.size();
        lines.append(filterLine(line, bound, withMarkers, withOnCopyOnly));
    });
    return lines;
}

// ---- compact line list ----

TECopyLines::TECopyLines(const QByteArray &bytes, bool hasAttributes) : m_text(fromCp1250(bytes))
{
    m_spans.reserve(size_t(bytes.size() / 40 + 1)); // lines are rarely shorter
    qsizetype bound = -1;
    forEachLine(bytes, m_text, [&](QStringView line) {
        if (bound < 0)
            bound = line.size();
        append(hasAttributes ? filteredText(line, bound, false) : line);
    });
}

TECopyLines::TECopyLines(const QStringList &lines) : m_text(lines.join(QString()))
{
    m_spans.reserve(size_t(lines.size()));
    qsizetype from = 0;
    for (const QString &line : lines) {
        m_spans.push_back({from, line.size()});
        from += line.size();
    }
}

void TECopyLines::append(QStringView line)
{
    m_spans.push_back({line.isNull() ? 0 : line.data() - m_text.constData(), line.size()});
}

QStringList TECopyLines::toStringList() const
{
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append((*this)[i].toString());
    return lines;
}

// ---- text helpers ----

QString ClearMarkers(const QString &line)
{
    QString out = line;
    clearMarkersInPlace(out);
    return out;
}

QString ParseFromCenter(const QString &text, QChar openChar, QChar closeChar)
{
    const qsizetype open = text.indexOf(openChar);
    if (open < 0)
        return QString();
    const qsizetype close = text.lastIndexOf(closeChar);
    if (close < 0)
        return text.mid(open + 1).trimmed();
    if (close <= open)
        return QString();
    return text.mid(open + 1, close - open).trimmed();
}

QString CopyLine(QStringView text, QChar begin, QChar end)
{
    const qsizetype b = IndexOfChar(text, begin);
    const qsizetype e = IndexOfChar(text, end);
    if (b < 0 || e <= b)
        return QString();
    return text.mid(b + 1, e - b - 1).toString();
}

bool IsTotalEmpty(const QString &text)
{
    return text.contains(QLatin1Char('-'));
}

QString UnicodeFix(const QByteArray &bytes)
{
    // Windows-1250 is a single-byte code page: decoding the whole string decodes each byte.
    return fromCp1250(bytes);
}

QString MakeString(QChar c, int count)
{
    return QString(qMax(0, count), c);
}

void AddKopiaTitle(QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const QString title = FormatCenterLine(QStringLiteral("K O P I A"), int(lines.first().size()));
    // Built anew rather than inserted into: a list of all found documents has thousands of
    // titles in tens of thousands of lines.
    QStringList result;
    result.reserve(lines.size());
    for (QString &line : lines) {
        const bool isTitle =
            std::any_of(std::begin(CopyTitles), std::end(CopyTitles), [&line](QStringView t) { return line.contains(t); });
        result.append(std::move(line));
        if (isTitle)
            result.append(title);
    }
    lines = std::move(result);
}

void SetTaxType(RFMRecord &record, QChar letter, int type)
{
    const int index = letter.unicode() < 128 ? TaxIndex(char(letter.unicode())) : -1;
    if (index >= 0)
        record.TaxType[std::size_t(index)] = type;
}

// ---- picture lines ----

void FormatPictures(QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(marker::Picture))
            continue;
        qsizetype end = i;
        QString data;
        while (end < lines.size() && lines[end].contains(marker::Picture))
            data += pictureData(lines[end++]);
        const QString head = PictureLineMarker.toString()
                             + QString::asprintf("%3.3d ", int(pictureData(lines[i]).size()));
        lines.remove(i + 1, end - i - 1);
        lines[i] = head + data;
    }
}

bool IsPictureInLine(const QString &line)
{
    return line.contains(PictureLineMarker);
}

namespace {

// Where a picture line's data begins and how many hexadecimal characters make one row; false
// when the line holds no readable picture or one beyond the bounds.
bool pictureGeometry(const QString &line, qsizetype &dataStart, int &rowChars, int &height)
{
    const qsizetype at = line.indexOf(PictureLineMarker);
    if (at < 0)
        return false;
    const qsizetype numberStart = at + PictureLineMarker.size();
    const qsizetype space = line.indexOf(QLatin1Char(' '), numberStart);
    if (space < 0 || space - numberStart > 9)
        return false;
    bool ok = false;
    rowChars = line.mid(numberStart, space - numberStart).toInt(&ok);
    if (!ok || rowChars <= 0 || rowChars > MaxPictureRowChars)
        return false;
    dataStart = space + 1;
    const qsizetype rows = (line.size() - dataStart) / rowChars;
    if (rows <= 0 || rows > MaxPictureRows)
        return false;
    height = int(rows);
    return true;
}

} // namespace

TPictureSize PictureLineSize(const QString &line)
{
    qsizetype dataStart = 0;
    int rowChars = 0;
    int height = 0;
    if (!pictureGeometry(line, dataStart, rowChars, height))
        return {};
    return {4 * rowChars, height};
}

TMonoPicture DecodePictureLine(const QString &line)
{
    TMonoPicture picture;
    qsizetype dataStart = 0;
    int rowChars = 0;
    int height = 0;
    if (!pictureGeometry(line, dataStart, rowChars, height))
        return picture;
    const QStringView data = QStringView(line).mid(dataStart);
    picture.Width = 4 * rowChars;
    picture.Height = height;
    picture.Rows.reserve(picture.Height);
    for (int y = 0; y < picture.Height; ++y) {
        QList<bool> row(picture.Width, false);
        for (int x = 0; x < rowChars; ++x) {
            const QChar c = data[qsizetype(y) * rowChars + x];
            const int nibble = isHexDigit(c) ? HexDigitValue(char(c.unicode())) : 0;
            for (int bit = 0; bit < 4; ++bit)
                row[4 * x + bit] = (nibble >> (3 - bit)) & 1;
        }
        picture.Rows.append(row);
    }
    return picture;
}

void GetPictureFromLine(const QString &line, QIODevice &stream)
{
    const TMonoPicture picture = DecodePictureLine(line);
    if (picture.Width == 0 || picture.Height == 0)
        return;
    // 1 bit per pixel, rows bottom-up and padded to 4 bytes; colour 1 is black.
    const int rowBytes = ((picture.Width + 31) / 32) * 4;
    const quint32 pixelBytes = quint32(rowBytes) * quint32(picture.Height);
    const quint32 offset = 14 + 40 + 8;
    QByteArray bmp;
    bmp.append("BM");
    appendLE(bmp, offset + pixelBytes, 4);
    appendLE(bmp, 0, 4);
    appendLE(bmp, offset, 4);
    appendLE(bmp, 40, 4);
    appendLE(bmp, quint32(picture.Width), 4);
    appendLE(bmp, quint32(picture.Height), 4);
    appendLE(bmp, 1, 2);
    appendLE(bmp, 1, 2);
    appendLE(bmp, 0, 4);
    appendLE(bmp, pixelBytes, 4);
    appendLE(bmp, 2835, 4);
    appendLE(bmp, 2835, 4);
    appendLE(bmp, 2, 4);
    appendLE(bmp, 0, 4);
    appendLE(bmp, 0x00FFFFFF, 4); // white
    appendLE(bmp, 0x00000000, 4); // black
    for (int y = picture.Height - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < picture.Width; ++x)
            if (picture.Rows[y][x])
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        bmp.append(row);
    }
    stream.write(bmp);
}

} // namespace velmor
