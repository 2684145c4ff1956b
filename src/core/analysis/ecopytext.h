#pragma once
// Electronic-copy printout text: the marker characters the devices print, the attribute
// prefix of newer files and cache files, loading a file into its line list, and the text
// helpers of the preview and printing (marker cleaning, picture lines, the copy title).
//
// Lines are decoded from Windows-1250 once per file; every helper works on the decoded text.

#include "archive/fileheader.h"
#include "archive/fmrecord.h"

#include <QByteArray>
#include <QChar>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace velmor {

// Marker characters (decoded; the Windows-1250 byte in the comment).
namespace marker {
inline constexpr QChar PrintoutStart{char16_t(0x00A9)};  // A9 first header line of a printout
inline constexpr QChar ReportFollows{char16_t(0x00A7)};  // A7 last header line before a daily report
inline constexpr QChar NumberTime{char16_t(0x02C7)};     // A1 document number and time; ends a daily report
inline constexpr QChar UniqueNo{char16_t(0x00BB)};       // BB " »" then the device's unique number
inline constexpr QChar DocumentEnd{char16_t(0x2021)};    // 87 closes a document
inline constexpr QChar Receipt{char16_t(0x00A4)};        // A4 first line of a receipt
inline constexpr QChar Ticket{char16_t(0x013D)};         // BC five lines below the receipt line: ticket
inline constexpr QChar Pharmacy{char16_t(0x2020)};       // 86 pharmacy document
inline constexpr QChar InvoiceNo{char16_t(0x00B0)};      // B0 after an invoice title; printout number line
inline constexpr QChar ItemName{char16_t(0x00A0)};       // A0 the item name ends before it
inline constexpr QChar ItemAmount{char16_t(0x00A8)};     // A8 the item's total follows it
inline constexpr QChar TaxSummary{char16_t(0x2018)};     // 91 sale and tax of one rate
inline constexpr QChar TotalTax{char16_t(0x00B4)};       // B4 total tax
inline constexpr QChar InvoiceTotal{char16_t(0x2026)};   // 85 invoice total
inline constexpr QChar ReceiptTotal{char16_t(0x00B7)};   // B7 receipt total
inline constexpr QChar Hash{char16_t(0x00AC)};           // AC the hash text stands before it
inline constexpr QChar Discount{char16_t(0x201C)};       // 93 discount or surcharge amount follows
inline constexpr QChar DocNoEnd{char16_t(0x00A6)};       // A6 ends the document number after "F"
inline constexpr QChar Picture{char16_t(0x201D)};        // 94 hexadecimal picture data follows
inline constexpr QChar ReportCRC{char16_t(0x00D4)};      // D4 the daily report's checksum follows
inline constexpr QChar Rule{u'~'};                       // separator lines of the daily report
} // namespace marker

// Attributes of lines the viewers leave out (the filter can keep them whole instead).
inline constexpr QStringView HiddenAttribute1 = u"40000000";
inline constexpr QStringView HiddenAttribute2 = u"42000000";
// First electronic-copy version whose lines carry the 8-character attribute.
inline constexpr const char *AttributeECopyVersion = "1.00.400";

// ---- line list ----

// Splits a file's bytes into decoded lines (CR LF, bare LF or bare CR end a line).
QStringList DecodeECopyLines(const QByteArray &bytes);

// Splits one attributed line. The attribute is the first 8 characters when they read as a
// decimal integer or as a hexadecimal one; the text then is what follows, at most textBound
// characters (a negative bound takes the rest). Otherwise the attribute is empty and the
// text is the whole line. Returns whether an attribute was found.
bool SplitLine(QStringView line, qsizetype textBound, QString &attribute, QString &text);

// "40000000" or "42000000".
bool IsHiddenAttribute(QStringView attribute);
// A line kept whole by the filter whose attribute is a hidden one.
bool IsHiddenLine(QStringView line);

// Whether the lines of a file carry the attribute prefix: always for a cache file, otherwise
// when the header's electronic-copy version is at least 1.00.400. Raises velmor::Exception
// (header) or EConvertError (version) when a non-cache file has no readable header.
bool ECopyHasAttributes(const QByteArray &bytes, bool cacheFile);
// The same for a header already read. Raises EConvertError for an unreadable version.
bool HeaderHasAttributes(const TReportFileHeader &header);

// The line list of a file's bytes: without attributes the lines as they are; with them each
// line replaced by its text (bounded by the length of line 0). withMarkers passes the lines
// through ClearMarkers (in files of either kind); withOnCopyOnly keeps lines with a hidden
// attribute whole, prefix included. Raises as ECopyHasAttributes.
QStringList FilterECopyBytes(const QByteArray &bytes, bool cacheFile, bool withMarkers, bool withOnCopyOnly);
// The same for lines already decoded.
QStringList FilterECopyLines(QStringList lines, bool hasAttributes, bool withMarkers, bool withOnCopyOnly);

// The lines FilterECopyBytes gives without cleaning or hidden lines kept whole, held
// compactly: the file decoded once into one text, each line a span of it. Loading a file
// this way makes no string per line, and a text can be searched for in the whole file.
class TECopyLines
{
public:
    TECopyLines() = default;
    // A file's bytes; hasAttributes as ECopyHasAttributes tells.
    TECopyLines(const QByteArray &bytes, bool hasAttributes);
    // Lines already filtered.
    explicit TECopyLines(const QStringList &lines);

    qsizetype size() const { return qsizetype(m_spans.size()); }
    QStringView operator[](qsizetype i) const
    {
        const Span &span = m_spans[size_t(i)];
        return QStringView(m_text.constData() + span.from, span.length);
    }
    // Empty outside the list.
    QStringView at(qsizetype i) const { return i >= 0 && i < size() ? (*this)[i] : QStringView(); }
    // The text the lines are spans of, and where a line's span begins in it. Between two
    // lines the text may hold what the filter left out (an attribute, a line end).
    QStringView text() const { return m_text; }
    qsizetype offset(qsizetype i) const { return m_spans[size_t(i)].from; }
    QStringList toStringList() const;

private:
    struct Span
    {
        qsizetype from;
        qsizetype length;
    };
    void append(QStringView line);

    QString m_text;
    std::vector<Span> m_spans;
};

// ---- text helpers ----

// Index of the first c in the text at or after `from` (not negative), -1 when there is none.
// The walk looks for markers in short lines hundreds of thousands of times; a plain loop does
// that faster than QStringView::indexOf, which goes through the general text search.
inline qsizetype IndexOfChar(QStringView text, QChar c, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == c)
            return i;
    return -1;
}

inline bool ContainsChar(QStringView text, QChar c)
{
    return IndexOfChar(text, c) >= 0;
}

// Marker characters replaced by spaces; a line with "‡" after its first character becomes
// spaces of the same length.
QString ClearMarkers(const QString &line);
// Empty without openChar; else the text after the first openChar up to and including the
// last closeChar (the rest of the line without one), trimmed.
QString ParseFromCenter(const QString &text, QChar openChar, QChar closeChar);
// The text between the first `begin` and the first `end` after it (both excluded); empty
// when either is missing.
QString CopyLine(QStringView text, QChar begin, QChar end);
// A total that the device printed as "-" (or with a dash) stands for no value.
bool IsTotalEmpty(const QString &text);
// Each byte decoded on its own as Windows-1250.
QString UnicodeFix(const QByteArray &bytes);
// `count` copies of c (none for a negative count).
QString MakeString(QChar c, int count);
// Inserts "K O P I A", centred to the width of line 0 (FormatCenterLine of
// reports/taxtext.h), after every printout title line.
void AddKopiaTitle(QStringList &lines);
// TaxType of the letter ("A".."G"); other letters are ignored.
void SetTaxType(RFMRecord &record, QChar letter, int type);

// ---- picture lines ----

// Marker of a formed picture line: "#!#%$", three digits (hex characters per row), a space,
// then the rows' data.
inline constexpr QStringView PictureLineMarker = u"#!#%$";

// Replaces every run of lines holding "”" by one picture line.
void FormatPictures(QStringList &lines);
bool IsPictureInLine(const QString &line);

// A two-colour picture: rows of pixels, true = black.
struct TMonoPicture
{
    int Width = 0;
    int Height = 0;
    QList<QList<bool>> Rows;
};
// Bounds of a picture a line may hold: wider than any printer's head, taller than any logo.
// A line beyond them (damaged data) holds no picture, so it never leads to a huge allocation.
inline constexpr int MaxPictureRowChars = 1024; // 4096 pixels
inline constexpr int MaxPictureRows = 4096;

struct TPictureSize
{
    int Width = 0; // pixels
    int Height = 0;
    bool isEmpty() const { return Width <= 0 || Height <= 0; }
};
// The size of a line's picture without decoding it; empty as DecodePictureLine.
TPictureSize PictureLineSize(const QString &line);

// Decodes a picture line; an empty picture when it holds none, its width is 0 or it is
// beyond the bounds above. Characters that are not hexadecimal digits give white pixels.
TMonoPicture DecodePictureLine(const QString &line);
// Writes the picture of a line as a 1-bit BMP; nothing for an empty picture.
void GetPictureFromLine(const QString &line, QIODevice &stream);

} // namespace velmor
