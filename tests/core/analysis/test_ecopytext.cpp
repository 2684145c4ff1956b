/*
 * Checks how e-copy printout text is decoded, split and reshaped. SplitLine cuts an attribute
 * prefix off one line. FilterECopyFile and FilterECopyBytes turn a whole file into visible lines,
 * stripping prefixes when the header version, or the cache case, says they are present.
 * TECopyLines is compared with the filter on the same bytes, so a change to either one must be
 * matched in the other. ClearMarkers, the picture helpers and the small text helpers then work on
 * lines that are already decoded.
 */
#include "analysistest.h"

#include "analysis/dailyreportextractor.h"
#include "analysis/ecopytext.h"
#include "common/codepage.h"
#include "common/errors.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;

TEST(SplitLine, AttributeRules)
{
    // Each row gives the input line, the bound on the kept text (-1 for none), whether a split is
    // expected, and the two expected parts.
    struct Case
    {
        const char *line;
        qsizetype bound;
        bool split;
        const char *attribute;
        const char *text;
    };
    // A prefix is the first eight characters when they hold only digits, hex letters, leading
    // blanks or a minus sign. A shorter all-digit line such as "12345" still splits, leaving an
    // empty text. A blank inside the first eight, as in "1234 678", or a non-hex letter means no
    // split, and the whole line becomes the text.
    const Case cases[] = {
        {"00000000Paragon", -1, true, "00000000", "Paragon"},
        {"42000000KOD 2D", -1, true, "42000000", "KOD 2D"},
        {"0000A0F0hex attribute", -1, true, "0000A0F0", "hex attribute"},
        {"  123456leading blanks", -1, true, "  123456", "leading blanks"},
        {"-1234567signed", -1, true, "-1234567", "signed"},
        {"00000000abcdefghij", 4, true, "00000000", "abcd"},
        {"12345", -1, true, "12345", ""},
        {"Nr raportu: 7", -1, false, "", "Nr raportu: 7"},
        {"1234 678text", -1, false, "", "1234 678text"},
        {"", -1, false, "", ""},
    };
    for (const Case &c : cases) {
        // The attribute starts as "x", so the test also proves that SplitLine overwrites it,
        // clearing it to empty when there is no prefix.
        QString attribute = QStringLiteral("x"), text;
        EXPECT_EQ(SplitLine(u(c.line), c.bound, attribute, text), c.split) << c.line;
        EXPECT_EQ(attribute, u(c.attribute)) << c.line;
        EXPECT_EQ(text, u(c.text)) << c.line;
    }
}

TEST(FilterECopy, AttributePrefixFollowsTheFileVersion)
{
    // The same printouts stored without (1.00.399) and with (1.00.400) the attribute prefix.
    const QStringList old = TDailyReportExtractor::FilterECopyFile(dataFile("ecopy_v399.txt"), false, false);
    // The two data files hold the same printouts; only the newer one stores prefixes and hidden
    // lines.
    const QStringList cur = TDailyReportExtractor::FilterECopyFile(dataFile("ecopy_v400.txt"), false, false);
    ASSERT_GT(old.size(), 100);
    // In both files the entry at index 34 begins with U+00A9, which shows the newer file's prefix
    // was removed rather than left in front of that character.
    EXPECT_TRUE(old[34].startsWith(QChar(0x00A9))) << old[34].toStdString();
    EXPECT_TRUE(cur[34].startsWith(QChar(0x00A9))) << cur[34].toStdString();

    // Without the hidden lines the attributed file reads exactly as the old one (but for
    // the version line of the header).
    QStringList visible;
    // Lines starting with KOD 2D or ODCINEK are the hidden lines the newer format adds; dropping
    // them should leave the old list.
    for (const QString &line : cur)
        if (!line.startsWith(QLatin1String("KOD 2D")) && !line.startsWith(QLatin1String("ODCINEK")))
            visible << line;
    // The first eight entries are the header, which differs in its version line, so the comparison
    // starts at index 8. The size check confirms exactly two extra lines.
    EXPECT_EQ(visible.mid(8), old.mid(8));
    EXPECT_EQ(cur.size(), old.size() + 2);
}

TEST(FilterECopy, LaterVersionsCarryTheAttributeAsWell)
{
    QFile f(dataFile("ecopy_v400.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray v400 = f.readAll();
    const QStringList cur = FilterECopyBytes(v400, false, false, false);
    ASSERT_TRUE(v400.contains("Wersja Kopii E: 1.00.400"));
    // A later minor version with a lower last part is newer all the same.
    for (const char *version : {"1.01.000", "2.00.000", "1.00.401"}) {
        QByteArray bytes = v400;
        bytes.replace("Wersja Kopii E: 1.00.400", QByteArray("Wersja Kopii E: ") + version);
        EXPECT_TRUE(ECopyHasAttributes(bytes, false)) << version;
        // mid(8) skips the header, whose version text now differs from the one in cur.
        EXPECT_EQ(FilterECopyBytes(bytes, false, false, false).mid(8), cur.mid(8)) << version;
    }
    QByteArray older = v400;
    older.replace("Wersja Kopii E: 1.00.400", "Wersja Kopii E: 0.99.999");
    EXPECT_FALSE(ECopyHasAttributes(older, false));
}

TEST(FilterECopy, OnCopyOnlyKeepsHiddenLinesWholeAndMarkersAreCleaned)
{
    // With both flags true, the two hidden lines come through whole, prefix included, and
    // IsHiddenLine picks out exactly those two. No line may keep a U+00A4 or U+02C7 marker.
    const QStringList lines = TDailyReportExtractor::FilterECopyFile(dataFile("ecopy_v400.txt"), true, true);
    QStringList hidden;
    for (const QString &line : lines)
        if (IsHiddenLine(line))
            hidden << line;
    EXPECT_EQ(hidden, (QStringList{QStringLiteral("42000000KOD 2D 0123456789"),
                                   QStringLiteral("40000000ODCINEK KONTROLNY")}));
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QChar(0x00A4)) || line.contains(QChar(0x02C7)))
            << line.toStdString();
    }
}

TEST(FilterECopy, OldFilesAreCleanedWhenAskedAndCacheFilesAlwaysCarryAttributes)
{
    const QStringList old = TDailyReportExtractor::FilterECopyFile(dataFile("ecopy_v399.txt"), true, false);
    for (const QString &line : old)
        EXPECT_FALSE(line.contains(QChar(0x00A9))) << line.toStdString();

    // "cache.txt" has no header; its prefixes go all the same.
    const QStringList cache = TDailyReportExtractor::FilterECopyFile(dataFile("cache.txt"), false, false);
    ASSERT_FALSE(cache.isEmpty());
    EXPECT_TRUE(cache.first().startsWith(QChar(0x00A9)));
    EXPECT_FALSE(cache.join(QString()).contains(QLatin1String("00000000")));
}

TEST(FilterECopy, UnreadableInputIsAClearError)
{
    // A missing file, bytes whose first lines are not a header, and empty bytes without the cache
    // flag all throw Exception instead of yielding an empty list.
    EXPECT_THROW(TDailyReportExtractor::FilterECopyFile(dataFile("missing.txt"), false, false), Exception);
    // A printout file whose header is not one.
    EXPECT_THROW(FilterECopyBytes(QByteArray("just text\r\nmore text\r\n"), false, false, false), Exception);
    EXPECT_THROW(ECopyHasAttributes(QByteArray(), false), Exception);
}

TEST(DecodeECopyLines, LineEndsAndCodePage)
{
    // CR LF, a bare LF and a bare CR each end a line, and an empty line between two ends is kept.
    // The trailing bytes are decoded through the same code page as fromCp1250.
    const QByteArray bytes("a\r\nb\nc\rd\r\n\r\n\xA9\xA1\xBC\x87");
    EXPECT_EQ(DecodeECopyLines(bytes),
              (QStringList{u("a"), u("b"), u("c"), u("d"), QString(), QString::fromUtf16(u"\u00A9\u02C7\u013D\u2021")}));
    // Empty input gives no lines at all, not one empty line.
    EXPECT_TRUE(DecodeECopyLines(QByteArray()).isEmpty());
}

// The compact line list the walk reads holds exactly the lines of the filter.
TEST(ECopyLines, SameLinesAsTheFilter)
{
    // A data file that cannot be opened gives empty bytes instead of stopping the test.
    const auto read = [](const char *name) {
        QFile f(dataFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Attributes (decimal, hexadecimal, none, cut short), the first line's bound, line ends
    // of every kind and every byte value.
    QByteArray odd("00000000first line sets the bound\r\n0000A0F0hex\n12345\r\rnot an attribute\r\n"
                   "00000000this text runs past the bound of the first line\r\n\r\n00000000");
    // Bytes 1 to 255 are appended, with CR and LF replaced by blanks so that everything stays on
    // the last line; byte 0 is left out.
    for (int b = 1; b < 256; ++b)
        odd.append(char(b == '\r' || b == '\n' ? ' ' : b));
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool cache;
    } cases[] = {
        {"before 1.00.400", read("ecopy_v399.txt"), false},
        {"from 1.00.400", read("ecopy_v400.txt"), false},
        {"cache file", read("cache.txt"), true},
        {"odd lines", odd, true},
        {"no line end", QByteArray("00000000one"), true},
        {"empty", QByteArray(), true},
    };
    for (const auto &c : cases) {
        const QStringList filtered = FilterECopyBytes(c.bytes, c.cache, false, false);
        // TECopyLines takes the attribute decision from ECopyHasAttributes, so both paths must
        // agree for every case, including empty input.
        const TECopyLines compact(c.bytes, ECopyHasAttributes(c.bytes, c.cache));
        EXPECT_EQ(compact.toStringList(), filtered) << c.what;
        // Building from an already filtered list must round-trip unchanged.
        EXPECT_EQ(TECopyLines(filtered).toStringList(), filtered) << c.what;
        // Indexes -1 and size() are out of range and must return an empty string rather than fail.
        EXPECT_TRUE(compact.at(-1).isEmpty() && compact.at(compact.size()).isEmpty()) << c.what;
    }
}

// Decoding goes by blocks of eight bytes; every byte must read the same wherever it stands.
TEST(DecodeECopyLines, EveryByteReadsTheSameAtAnyPlace)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all.append(char(b));
    QString expected;
    for (char c : all)
        expected += fromCp1250(QByteArray(1, c));
    // Shifts of 0 to 7 leading bytes place every byte at each position inside an eight-byte block,
    // and each result must equal a byte-by-byte decode.
    for (int shift = 0; shift < 8; ++shift) {
        const QStringList lines = DecodeECopyLines(QByteArray(shift, 'x') + all);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first(), QString(shift, QLatin1Char('x')) + expected) << shift;
    }
}

TEST(ClearMarkers, MarkersBecomeSpacesAndAnEndMarkBlanksTheLine)
{
    struct Case
    {
        const char16_t *in;
        const char16_t *out;
    };
    const Case cases[] = {
        {u"\u00A4P A R A G O N", u" P A R A G O N"},
        {u"Chleb\u00A0 2 x3,50 \u00A87,00A", u"Chleb  2 x3,50  7,00A"},
        {u"\u00B7SUMA \u201C\u2018\u2026\u00B4\u00AC\u02C7\u00BB\u00A6\u00A7\u00B0", u" SUMA           "},
        {u"Zażółć gęślą jaźń", u"Zażółć gęślą jaźń"},
        {u"\u2021 koniec", u"\u2021 koniec"},
        {u"x\u2021yz", u"    "},
        {u"\u2021x\u2021", u"\u2021x\u2021"},
        {u"", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClearMarkers(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(TextHelpers, ParseFromCenterCopyLineAndSmallOnes)
{
    // Takes the text after the first opening character. Without a closing character the trimmed
    // rest is returned, as in "a [ rest ", and without an opening character the result is empty.
    EXPECT_EQ(ParseFromCenter(u("a [x [y] z] b"), QLatin1Char('['), QLatin1Char(']')), u("x [y] z]"));
    EXPECT_EQ(ParseFromCenter(u("a [ rest "), QLatin1Char('['), QLatin1Char(']')), u("rest"));
    EXPECT_EQ(ParseFromCenter(u("no open"), QLatin1Char('['), QLatin1Char(']')), QString());
    EXPECT_EQ(ParseFromCenter(u("] before ["), QLatin1Char('['), QLatin1Char(']')), QString());
    // The text between the first 'F' and U+00A6 is returned; when U+00A6 is missing, the result is
    // empty.
    EXPECT_EQ(CopyLine(QString::fromUtf16(u"  F000123\u00A6 #001"), QLatin1Char('F'), QChar(0x00A6)), u("000123"));
    EXPECT_EQ(CopyLine(u("F only"), QLatin1Char('F'), QChar(0x00A6)), QString());
    EXPECT_TRUE(IsTotalEmpty(u("  -  ")));
    EXPECT_FALSE(IsTotalEmpty(u("12,50")));
    EXPECT_EQ(UnicodeFix(QByteArray("\xA3\xB9\x9C")), u("Łąś"));
    EXPECT_EQ(MakeString(QLatin1Char('-'), 3), u("---"));
    // A negative count gives an empty string, not an error.
    EXPECT_EQ(MakeString(QLatin1Char('-'), -1), QString());
    RFMRecord r;
    // 'C' stores 4 at index 2. 'H' lies outside the seven slots A to G and changes nothing, so
    // only one slot is set.
    SetTaxType(r, QLatin1Char('C'), 4);
    SetTaxType(r, QLatin1Char('H'), 4);
    EXPECT_EQ(r.TaxType, (TTaxInts{0, 0, 4, 0, 0, 0, 0}));
}

TEST(AddKopiaTitle, InsertsCentredTitleAfterEachPrintoutTitle)
{
    QStringList lines{QString(20, QLatin1Char('=')), u("  P A R A G O N   F I S K A L N Y"), u("item"),
                      u("R A P O R T   F I S K A L N Y   D O B O W Y"), u("F A K T U R A")};
    // The title is inserted after each of the three spaced titles, including the last line of the
    // list; the separator line and the item line get none.
    AddKopiaTitle(lines);
    const QString title = u("     K O P I A");
    EXPECT_EQ(lines, (QStringList{QString(20, QLatin1Char('=')), u("  P A R A G O N   F I S K A L N Y"), title,
                                  u("item"), u("R A P O R T   F I S K A L N Y   D O B O W Y"), title,
                                  u("F A K T U R A"), title}));
    QStringList empty;
    AddKopiaTitle(empty);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Pictures, RunsOfPictureLinesBecomeOneDecodableLine)
{
    // A run of lines starting with U+201D merges into one line. It holds "#!#%$", the hex digits
    // per row as three digits, a blank and the data. "FF00 " and "00FF" give width 004, because
    // trailing blanks are dropped, and the data FF0000FF. A lone marker gives "000 ".
    QStringList lines{u("before"), QString::fromUtf16(u"\u201D FF00 "), QString::fromUtf16(u"\u201D00FF"),
                      u("between"), QString::fromUtf16(u"\u201D")};
    FormatPictures(lines);
    EXPECT_EQ(lines, (QStringList{u("before"), u("#!#%$004 FF0000FF"), u("between"), u("#!#%$000 ")}));
    EXPECT_TRUE(IsPictureInLine(lines[1]));
    EXPECT_FALSE(IsPictureInLine(lines[0]));

    // Four hex digits per row give 16 pixels, and 8 digits of data make 2 rows. FF00 sets the
    // first eight pixels of row 0, and 00FF sets the last eight of row 1.
    const TMonoPicture p = DecodePictureLine(lines[1]);
    ASSERT_EQ(p.Width, 16);
    ASSERT_EQ(p.Height, 2);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(p.Rows[0][x], x < 8) << x;
        EXPECT_EQ(p.Rows[1][x], x >= 8) << x;
    }

    QBuffer bmp;
    bmp.open(QIODevice::WriteOnly);
    GetPictureFromLine(lines[1], bmp);
    const QByteArray b = bmp.data();
    // A 14-byte file header, a 40-byte info header, two 4-byte palette entries, and two rows of 16
    // one-bit pixels, each padded from 2 to 4 bytes.
    ASSERT_EQ(b.size(), 14 + 40 + 8 + 2 * 4);
    EXPECT_TRUE(b.startsWith("BM"));
    // Rows are stored bottom-up: the last row first.
    EXPECT_EQ(b.mid(62), QByteArray("\x00\xFF\x00\x00\xFF\x00\x00\x00", 8));

    QBuffer none;
    none.open(QIODevice::WriteOnly);
    // The empty "000 " line and a width that is not a number write nothing to the device.
    GetPictureFromLine(lines[3], none);
    GetPictureFromLine(u("#!#%$abc FF"), none);
    EXPECT_TRUE(none.data().isEmpty());
}

TEST(Pictures, DamagedPictureLinesHoldNoPictureAndAllocateNothingHuge)
{
    const struct
    {
        QString line;
        int width, height;
    } cases[] = {
        {u("#!#%$004 FF0000FF"), 16, 2},
        {u("#!#%$004 FFzz00FF"), 16, 2},                            // bad digits: white pixels
        {u("#!#%$004 FF0000F"), 16, 1},                             // a partial last row is left out
        {u("#!#%$999999999 FF"), 0, 0},                             // row wider than the data
        {u("#!#%$2147483647 FF"), 0, 0},                            // 4 x width would overflow
        {u("#!#%$99999999999999999999 FF"), 0, 0},                  // not a number
        {u("#!#%$1025 ") + QString(1025 * 2, QLatin1Char('F')), 0, 0}, // wider than any head
        {u("#!#%$001 ") + QString(4097, QLatin1Char('F')), 0, 0},      // taller than any logo
        {u("#!#%$-04 FFFF"), 0, 0},
        {u("#!#%$004"), 0, 0},
    };
    for (const auto &c : cases) {
        // PictureLineSize must agree with the decoder in every case, so a size check gives the
        // same verdict as a full decode.
        const TPictureSize size = PictureLineSize(c.line);
        const TMonoPicture p = DecodePictureLine(c.line);
        EXPECT_EQ(size.Width, c.width) << qPrintable(c.line.left(30));
        EXPECT_EQ(size.Height, c.height) << qPrintable(c.line.left(30));
        EXPECT_EQ(p.Width, c.width);
        EXPECT_EQ(p.Rows.size(), c.height);
    }
}
