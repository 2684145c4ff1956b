// Byte-sequence utilities: tokenizers, hex conversions, Polish letters, printable renderings.
#include "common/codepage.h"
#include "common/errors.h"
#include "common/sequtils.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <functional>

using namespace velmor;

namespace {
// Builds raw bytes from integers, so bytes above 127 need no escaped literals.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}
} // namespace

TEST(StrToken, WalksReplyFieldByField)
{
    // StrToken keeps its rest between calls: std::nullopt continues with it, and once it is used
    // up every call returns empty.
    EXPECT_EQ(StrToken(QByteArray("a;b;c"), ";"), "a");
    EXPECT_EQ(StrToken(std::nullopt, ";"), "b");
    EXPECT_EQ(StrToken(std::nullopt, ";"), "c");
    EXPECT_EQ(StrToken(std::nullopt, ";"), "");
    EXPECT_EQ(StrToken(std::nullopt, ";"), "");

    // A two-character delimiter is matched as a whole, so "x;;y" splits into x and y.
    EXPECT_EQ(StrToken(QByteArray("x;;y"), ";;"), "x");
    EXPECT_EQ(StrToken(std::nullopt, ";;"), "y");

    // A new source replaces whatever rest was left.
    StrToken(QByteArray("1/2/3"), "/");
    EXPECT_EQ(StrToken(QByteArray("p/q"), "/"), "p");
    EXPECT_EQ(StrToken(std::nullopt, "/"), "q");
}

TEST(StrToken, EmptyDelimiterTakesWholeRestInsteadOfLooping)
{
    // With an empty delimiter the whole rest is taken at once, leaving the tokenizer at its end.
    TByteTokenizer t("abc");
    EXPECT_EQ(t.next(""), "abc");
    EXPECT_TRUE(t.atEnd());
}

TEST(StrToken, LocalTokenizerKeepsItsOwnRest)
{
    // Local tokenizers keep their own rests, untouched by each other and by the shared StrToken.
    TByteTokenizer a("1;2"), b("x;y");
    StrToken(QByteArray("g;h"), ";");
    EXPECT_EQ(a.next(";"), "1");
    EXPECT_EQ(b.next(";"), "x");
    EXPECT_EQ(a.next(";"), "2");
    EXPECT_EQ(b.next(";"), "y");
    // The shared rest set by "g;h" survives the local calls in between.
    EXPECT_EQ(StrToken(std::nullopt, ";"), "h");
    EXPECT_EQ(a.rest(), "");
}

TEST(StrToken, WideTextRestIsPerThread)
{
    // The wide-text StrToken keeps its rest per thread: the other thread tokenizes its own text,
    // and the main thread then still goes on with b and c.
    EXPECT_EQ(qlx::StrToken(QStringLiteral("ą;b;c"), QStringLiteral(";")), QStringLiteral("ą"));
    QString other;
    QThread *t = QThread::create([&] {
        qlx::StrToken(QStringLiteral("x|y"), QStringLiteral("|"));
        other = qlx::StrToken(std::nullopt, QStringLiteral("|"));
    });
    t->start();
    t->wait();
    delete t;
    EXPECT_EQ(other, QStringLiteral("y"));
    EXPECT_EQ(qlx::StrToken(std::nullopt, QStringLiteral(";")), QStringLiteral("b"));
    EXPECT_EQ(qlx::StrToken(std::nullopt, QStringLiteral(";")), QStringLiteral("c"));
    // After the last token the wide form returns a null string.
    EXPECT_EQ(qlx::StrToken(std::nullopt, QStringLiteral(";")), QString());
}

TEST(Hex, DigitsAndErrorTexts)
{
    EXPECT_EQ(HexToByte('0'), 0);
    EXPECT_EQ(HexToByte('9'), 9);
    EXPECT_EQ(HexToByte('a'), 10);
    EXPECT_EQ(HexToByte('F'), 15);
    EXPECT_EQ(HexDigitValue('c'), 12);
    EXPECT_EQ(HexDigitValue('G'), -1);
    EXPECT_EQ(ByteToHex(11), 'B');
    // An empty text converts to 0, and the highest positive 32-bit value converts without loss.
    EXPECT_EQ(HexToInt(QByteArray("")), 0);
    EXPECT_EQ(HexToInt(QByteArray("1aF")), 0x1AF);
    EXPECT_EQ(HexToInt(QByteArray("7FFFFFFF")), 0x7FFFFFFF);
    // Each byte becomes two uppercase digits.
    EXPECT_EQ(ByteStrToHex(bytes({0x00, 0x1B, 0xB9, 0xFF})), "001BB9FF");

    struct Case
    {
        std::function<void()> call;
        QString message;
    };
    // Error texts name the bad character by its decimal code: G is 71 and the byte 0xB9 is 185.
    const Case cases[] = {
        {[] { HexToByte('G'); }, QStringLiteral("Invalid hex AnsiChar (#71)")},
        {[] { HexToByte(static_cast<char>(0xB9)); }, QStringLiteral("Invalid hex AnsiChar (#185)")},
        {[] { ByteToHex(16); }, QStringLiteral("Invalid ByteToHex conversion")},
        {[] { ByteToHex(-1); }, QStringLiteral("Invalid ByteToHex conversion")},
        {[] { HexToInt(QByteArray("12 4")); }, QStringLiteral("Invalid hex AnsiString (12 4)")},
        {[] { qlx::HexToInt(QStringLiteral("12x"), false); }, QStringLiteral("12x is not valid hex value")},
        {[] { qlx::HexToInt(QStringLiteral("-1"), true); }, QStringLiteral("-1 is not valid hex value")},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.message.toStdString();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(Hex, QlxSignExtension)
{
    // With the signed flag the top bit of the digits given sets the sign. Example: FFF0 is 65520
    // and, as 16 bits, 65520 − 65536 = −16; the single digit 8 gives 8 − 16 = −8.
    EXPECT_EQ(qlx::HexToInt(QStringLiteral("FFF0"), true), -16);
    EXPECT_EQ(qlx::HexToInt(QStringLiteral("FFF0"), false), 65520);
    EXPECT_EQ(qlx::HexToInt(QStringLiteral("fff0"), true), -16);
    EXPECT_EQ(qlx::HexToInt(QStringLiteral("7FF0"), true), 0x7FF0);
    EXPECT_EQ(qlx::HexToInt(QStringLiteral("8"), true), -8);
    EXPECT_EQ(qlx::HexToInt(QStringLiteral("80000000"), true), static_cast<qint32>(0x80000000u));
    EXPECT_EQ(qlx::HexToInt(QString(), true), 0);
    EXPECT_EQ(qlx::HexToInt(QString(), false), 0);
}

TEST(Renderings, DecodedSequenceAndStrDecoded)
{
    // The display form keeps printable ASCII and names ESC, while 0x12 is shown as hex.
    EXPECT_EQ(DecodedSequence(bytes({0x1B, 0x50, 0x31, 0x23, 0x65, 0x1B, 0x5C})), "<ESC>P1#e<ESC>\\");
    EXPECT_EQ(DecodedSequence(bytes({0x12})), "<#$12>");
    EXPECT_EQ(StrDecoded(bytes({0x09})), "<WCK>");
    // The log form also renders '{' as hex, while DecodedSequence keeps bytes 32 to 122 literally.
    EXPECT_EQ(StrDecoded(bytes({0xB9, '{', 'z', ' '})), "<#$B9><#$7B>z ");

    // Every byte below 32: the log names all, the display rendering leaves some as hex.
    const char *logNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "WCK", "LF",
                                "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    // Control bytes that the display rendering leaves as hex rather than naming them.
    const QList<int> displayHex = {0x00, 0x0B, 0x0F, 0x12, 0x16, 0x19, 0x1A, 0x1D, 0x1E, 0x1F};
    for (int b = 0; b < 32; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        const QByteArray named = QByteArray("<") + logNames[b] + ">";
        EXPECT_EQ(StrDecoded(one), named) << b;
        const QByteArray hex = QByteArray("<#$") + QByteArray::number(b, 16).rightJustified(2, '0').toUpper() + ">";
        EXPECT_EQ(DecodedSequence(one), displayHex.contains(b) ? hex : named) << b;
    }
    for (int b = 32; b <= 122; ++b)
        EXPECT_EQ(DecodedSequence(QByteArray(1, static_cast<char>(b))), QByteArray(1, static_cast<char>(b)));
    // Bytes above 122 appear as hex in the display form, up to 0xFF.
    EXPECT_EQ(DecodedSequence(bytes({0x7F, 0xFF})), "<#$7F><#$FF>");
}

TEST(Misc, CharCountAndIif)
{
    // Counts every delimiter, adjacent ones included; an empty text gives 0.
    EXPECT_EQ(GetCharCount(';', "a;b;;c"), 3);
    EXPECT_EQ(GetCharCount(';', ""), 0);
    EXPECT_EQ(IIF(true, "a", "b"), "a");
    EXPECT_EQ(IIF(false, "a", "b"), "b");
}

TEST(PolishLetters, TableRowsRoundTrip)
{
    const QString letters = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    // Each of the eighteen letters takes one byte in Windows-1250.
    const QByteArray cp1250 = toCp1250(letters);
    ASSERT_EQ(cp1250.size(), 18);
    EXPECT_EQ(fromCp1250(cp1250), letters);

    const QByteArray mazovia = bytes({0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7, 0x8F, 0x95, 0x90, 0x9C,
                                      0xA5, 0xA3, 0x98, 0xA0, 0xA1});
    // With the OEM flag false the bytes are mapped straight between rows; the helpers give the
    // same result.
    EXPECT_EQ(StrConvertPLChars(cp1250, cpWindows1250, cpMazovia, false), mazovia);
    EXPECT_EQ(cp1250ToMazovia(cp1250), mazovia);
    EXPECT_EQ(mazoviaToCp1250(mazovia), cp1250);

    // Rows 2 and 7 agree with the system's code 852 and ISO 8859-2 tables.
    EXPECT_EQ(StrConvertPLChars(cp1250, cpWindows1250, cpLatin2, false), toCp852(letters));
    QStringEncoder iso("ISO-8859-2");
    EXPECT_EQ(StrConvertPLChars(cp1250, cpWindows1250, cpIsoLatin2, false), QByteArray(iso.encode(letters)));

    // Converting to each row and back must give the original text, digits, spaces and the comma
    // included.
    for (int row : {cpMazovia, cpLatin2, cpIsoLatin2}) {
        const QByteArray text = toCp1250(QStringLiteral("Zażółć gęślą jaźń 12,50 zł"));
        const QByteArray there = StrConvertPLChars(text, cpWindows1250, row, false);
        EXPECT_EQ(StrConvertPLChars(there, row, cpWindows1250, false), text) << row;
    }
    // A row this program does not carry leaves the text alone.
    EXPECT_EQ(StrConvertPLChars(cp1250, cpWindows1250, 5, false), cp1250);
}

TEST(PolishLetters, OemStepAndLatinII)
{
    const QString text = QStringLiteral("Łódź, ul. Żółta 5");
    const QByteArray cp852 = toCp852(text);
    // The OEM step takes Windows-1250 to 852 before the row conversion.
    EXPECT_EQ(StrConvertPLChars(toCp1250(text), cpLatin2, cpMazovia, true),
              StrConvertPLChars(cp852, cpLatin2, cpMazovia, false));
    // Code 852 text comes back as Windows-1250, and control bytes pass through unchanged.
    EXPECT_EQ(qlx::StrFromLatinII(cp852), toCp1250(text));
    EXPECT_EQ(qlx::StrFromLatinII("abc\x01"), "abc\x01");
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
    // The euro sign has a Windows-1250 byte but none in 852; characters with no byte become '?'.
    EXPECT_EQ(toCp1250(QStringLiteral("a€b")), "a\x80" "b");
    EXPECT_EQ(toCp1250(QStringLiteral("a漢b")), "a?b");
    EXPECT_EQ(toCp852(QStringLiteral("€")), "?");
    EXPECT_EQ(fromCp1250(QByteArray("\xB9\x9C", 2)), QStringLiteral("ąś"));
    // A surrogate pair yields one '?', and a lone high surrogate also yields one.
    EXPECT_EQ(toCp1250(QStringLiteral("a\U0001F600b")), "a?b"); // one mark for a surrogate pair
    EXPECT_EQ(toCp1250(QString(QChar(0xD800))), "?");
}

// ASCII goes over in blocks: a letter at any place in or between blocks, a pair straddling
// one, and text added after bytes already there.
TEST(CodePage, LettersAnywhereAmongAsciiRuns)
{
    // Placing the letter at each of eleven positions moves it through and between ASCII blocks,
    // and every other byte must stay 'x'.
    for (int at = 0; at < 11; ++at) {
        QString text(11, QLatin1Char('x'));
        text[at] = QChar(0x0105); // ą
        QByteArray expected(11, 'x');
        expected[at] = '\xB9';
        EXPECT_EQ(toCp1250(text), expected) << at;
    }
    EXPECT_EQ(toCp1250(QStringLiteral("abc\U0001F600defgh")), "abc?defgh");
    QByteArray out("NIP: ");
    // Appending keeps the bytes already in the array and adds the converted text after them.
    appendCp1250(out, QStringLiteral("Należność"));
    EXPECT_EQ(out, "NIP: Nale\xBFno\x9C\xE6");
}

// The conversions' own table against the system's Windows-1250 converter, byte by byte.
TEST(CodePage, Windows1250AgreesWithTheSystemConverter)
{
    // All 256 byte values, decoded by the system converter for reference.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    QStringDecoder dec("windows-1250");
    ASSERT_TRUE(dec.isValid());
    const QString reference = dec.decode(all);
    // Each byte must decode to one character for the position-by-position comparison to hold.
    ASSERT_EQ(reference.size(), 256);
    EXPECT_EQ(fromCp1250(all), reference);
    // Encoding the reference back must give all 256 bytes in order, so the table works both ways.
    EXPECT_EQ(toCp1250(reference), all);
}
