/*
 * Tests the text-to-value helpers that read dates, times, amounts, numbers and versions out of
 * loose text. Most helpers take a fallback value and return it when the text does not convert.
 * Their throwing forms raise EConvertError instead. The expected values are built with the helpers
 * below, so each case compares two values of the same type rather than two strings. Amounts are
 * parsed under Polish format settings, whose decimal separator is a comma, unless dotSettings()
 * swaps it for a dot.
 */
#include "common/errors.h"
#include "common/valuehelpers.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

// Builds an expected TDateTime. The optional returned by encode is dereferenced without a check,
// so callers must pass only real calendar dates and times.
TDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *TDateTime::encode(y, mo, d, h, mi, s);
}

// Passed as the fallback to every helper under test, so a case expecting Sentinel proves the
// helper gave up rather than parsed something.
const TDateTime Sentinel(12345.0);

// Parses an expected amount with a fixed '.' separator, independent of the settings under test.
// Text that does not parse is reported as a test failure carrying the text.
Currency cur(const char *s)
{
    Currency c;
    EXPECT_TRUE(TryStrToCurr(QString::fromUtf8(s), c, QLatin1Char('.'))) << s;
    return c;
}

// Polish settings in every respect but the decimal separator, used to check that a comma is still
// taken as the other separator.
TFormatSettings dotSettings()
{
    TFormatSettings fs = TFormatSettings::polish();
    fs.DecimalSeparator = QLatin1Char('.');
    return fs;
}

} // namespace

// The table shows the accepted shapes. MyStrToDate reads dd-mm-yyyy after trimming, accepts '-',
// '.' or '/' with a space-padded month, and ignores a trailing time. MyStrToDateTime needs the
// time and rejects hour 24. In MyStrToDateTimeDef, empty, all-zero or non-digit text gives an
// empty TDateTime, not the fallback, while a well-shaped impossible date such as 31-02 gives the
// fallback. FullStrToDateTime needs seconds, and R5StrToDateTimeDef needs all twelve digits
// yyyymmddhhmm.
TEST(DateHelpers, FixedPositionLayouts)
{
    struct Case
    {
        TDateTime (*fn)(const QString &, TDateTime);
        const char *text;
        TDateTime expected;
    };
    const Case cases[] = {
        {MyStrToDate, " 07-05-2014 ", dt(2014, 5, 7)},
        {MyStrToDate, "07.05.2014 12:30", dt(2014, 5, 7)},
        {MyStrToDate, "07/ 5/2014", dt(2014, 5, 7)},
        {MyStrToDate, "31-02-2014", Sentinel},
        {MyStrToDate, "ab-05-2014", Sentinel},
        {MyStrToDate, "07-05-", Sentinel},
        {MyStrToDateTime, "07-05-2014 12:30", dt(2014, 5, 7, 12, 30)},
        {MyStrToDateTime, "07-05-2014 24:30", Sentinel},
        {MyStrToDateTime, "07-05-2014", Sentinel},
        {MyStrToDateTimeDef, "", TDateTime()},
        {MyStrToDateTimeDef, "00-00-0000 00:00", TDateTime()},
        {MyStrToDateTimeDef, "31-02-2014 10:00", Sentinel},
        {MyStrToDateTimeDef, "xx-yy-zzzz", TDateTime()},
        {FullStrToDateTime, "2014-05-07 12:30:45", dt(2014, 5, 7, 12, 30, 45)},
        {FullStrToDateTimeDef, "2014-05-07 12:30", Sentinel},
        {R5StrToDateTimeDef, "201405071230", dt(2014, 5, 7, 12, 30)},
        {R5StrToDateTimeDef, "2014050712", Sentinel},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.fn(QString::fromUtf8(c.text), Sentinel), c.expected) << c.text;
}

// The result is a fraction of a day: 12:00 is 12/24 = 0.5. Long runs of leading zeros still parse.
// Every bad form below throws EConvertError with the same message rather than returning a value.
TEST(DateHelpers, MyStrToTime)
{
    EXPECT_EQ(MyStrToTime(QStringLiteral(" 7:05 ")).toQDateTime().time(), QTime(7, 5, 0));
    EXPECT_DOUBLE_EQ(MyStrToTime(QStringLiteral("12:00")).value(), 0.5);
    EXPECT_DOUBLE_EQ(MyStrToTime(QStringLiteral("0000000000000000000012:0000000000000000")).value(), 0.5);
    // Digit runs longer than an int (e-copy lines are the device's text) are no time either.
    for (const char *bad : {"0705", "", "12:", "25:00", "7:5x", "ab:10", "99999999999:00", "00:2147483648",
                            "-2147483648:00"}) {
        try {
            MyStrToTime(QString::fromUtf8(bad));
            ADD_FAILURE() << bad;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Zły format czasu")) << bad;
        }
    }
}

// The settings' own separator is tried first, then the other one, so both "12,34" and "12.34" give
// 12.34 under either settings. Text with both separators, letters or a value too large for
// Currency throws. The Def forms return the given fallback for empty or bad text.
TEST(AmountHelpers, MyStrToCurrTriesSystemFormatThenTheOtherSeparator)
{
    const TFormatSettings pl = TFormatSettings::polish();
    EXPECT_EQ(MyStrToCurr(QStringLiteral(" 12,34 "), pl), cur("12.34"));
    EXPECT_EQ(MyStrToCurr(QStringLiteral("12.34"), pl), cur("12.34"));
    EXPECT_EQ(MyStrToCurr(QStringLiteral("-0.5"), pl), cur("-0.5"));
    EXPECT_EQ(MyStrToCurr(QStringLiteral("12,34"), dotSettings()), cur("12.34"));
    EXPECT_EQ(MyStrToCurr(QStringLiteral("1.23456"), pl), cur("1.2346")); // rounds to four decimals
    EXPECT_THROW(MyStrToCurr(QStringLiteral("1.234,5"), pl), EConvertError);
    EXPECT_THROW(MyStrToCurr(QStringLiteral("abc"), pl), EConvertError);
    EXPECT_THROW(MyStrToCurr(QStringLiteral("99999999999999999999"), pl), EConvertError);
    EXPECT_EQ(MyStrToCurrDef(QString(), cur("7"), pl), cur("7"));
    EXPECT_EQ(MyStrToCurrDef(QStringLiteral("x"), cur("7"), pl), cur("7"));
}

// A separator is dropped only between a digit and a group of exactly three digits. Thus "1 234"
// joins, but "12 34" (two digits) and "1 2345" (four digits) stay. " 234" and "a 123" stay because
// no digit comes before the space. In "1 234 5" only the first space goes.
TEST(AmountHelpers, StringWithoutThousandSeparators)
{
    const std::pair<const char *, const char *> cases[] = {
        {"1 234 567,89", "1234567,89"}, {"12 34", "12 34"},     {"1 234", "1234"},
        {"1 2345", "1 2345"},           {"1 234.5", "1234.5"},  {" 234", " 234"},
        {"a 123", "a 123"},             {"1 234 5", "1234 5"}, {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(StringWithoutThousandSeparators(QString::fromUtf8(in), QLatin1Char(' ')), QString::fromUtf8(out))
            << in;
}

// TryGetLastCurr finds the last number in the text. With its flag set, thousand separators are
// removed first, so "1 234,50" reads whole. A token mixing '.' and ',' does not convert, and the
// call reports false.
TEST(AmountHelpers, LastAndFirstNumber)
{
    const TFormatSettings pl = TFormatSettings::polish();
    Currency v;
    EXPECT_TRUE(TryGetLastCurr(QStringLiteral("SUMA PLN 1 234,50"), v, true, pl));
    EXPECT_EQ(v, cur("1234.50"));
    EXPECT_FALSE(TryGetLastCurr(QStringLiteral("SUMA 1.234,50"), v, true, pl));
    // Without the separator removal the space ends the number: only 234,50 is found.
    EXPECT_TRUE(TryGetLastCurr(QStringLiteral("SUMA PLN 1 234,50"), v, false, pl));
    EXPECT_EQ(v, cur("234.50"));
    EXPECT_EQ(GetLastCurr(QStringLiteral("Rabat -12,30"), pl), cur("-12.30"));
    // Trailing text after the last number ("zł") does not stop it being found.
    EXPECT_EQ(GetLastCurr(QStringLiteral("A 23,00 % 4.30 zł"), pl), cur("4.30"));
    EXPECT_EQ(GetLastCurr(QStringLiteral("3.00"), dotSettings()), cur("3"));
    EXPECT_FALSE(TryGetLastCurr(QStringLiteral("bez liczby"), v, true, pl));
    EXPECT_FALSE(TryGetLastCurr(QString(), v, true, pl));
    // Text without a number makes the throwing form raise EConvertError with this exact message.
    try {
        GetLastCurr(QStringLiteral("TIRS"), pl);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Currency format exception"));
    }
    EXPECT_EQ(GetLastCurrDef(QStringLiteral("x"), cur("5"), pl), cur("5"));

    // GetFirstCurr takes the first number, here 23,00 rather than 4.30, and keeps a sign and
    // thousand groups ("-1 234,5"). A lone digit that is the last character of the text, or the
    // whole text, is not found, while "12" at the end is.
    EXPECT_EQ(GetFirstCurr(QStringLiteral("A 23,00 % 4.30 zł"), pl), cur("23"));
    EXPECT_EQ(GetFirstCurr(QStringLiteral("x -1 234,5 y"), pl), cur("-1234.5"));
    EXPECT_FALSE(TryGetFirstCurr(QStringLiteral("abc 5"), v, true, pl)); // last character alone
    EXPECT_FALSE(TryGetFirstCurr(QStringLiteral("5"), v, true, pl));
    EXPECT_TRUE(TryGetFirstCurr(QStringLiteral("ab 12"), v, true, pl));
    EXPECT_EQ(v, cur("12"));
    EXPECT_THROW(GetFirstCurr(QStringLiteral("none"), pl), EConvertError);
    EXPECT_EQ(GetFirstCurrDef(QStringLiteral("none"), cur("1"), pl), cur("1"));
}

// MyCurrToStr always writes two decimals with a dot; -0.005 rounds away from zero to "-0.01".
// CompareCurrency is true only when the text converts and equals the amount, so empty or
// non-numeric text is false even against zero.
TEST(AmountHelpers, TextFormsAndComparison)
{
    const TFormatSettings pl = TFormatSettings::polish();
    EXPECT_EQ(MyCurrToStr(cur("1234.5")), QStringLiteral("1234.50"));
    EXPECT_EQ(MyCurrToStr(cur("-0.005")), QStringLiteral("-0.01"));
    EXPECT_EQ(MyCurrToStr(Currency()), QStringLiteral("0.00"));

    EXPECT_TRUE(CompareCurrency(QStringLiteral("99.99"), cur("99.99"), pl));
    EXPECT_TRUE(CompareCurrency(QStringLiteral("101"), cur("101"), pl));
    EXPECT_FALSE(CompareCurrency(QStringLiteral("23"), cur("22"), pl));
    EXPECT_FALSE(CompareCurrency(QString(), Currency(), pl));
    EXPECT_FALSE(CompareCurrency(QStringLiteral("mix"), Currency(), pl));
    EXPECT_FALSE(CompareCurrency(QStringLiteral("A"), Currency(), pl));

    // GetLastInt returns the last digit run with its leading zeros, only when something stands
    // before it. A bare number or digits followed by letters give an empty string.
    EXPECT_EQ(GetLastInt(QStringLiteral("Nr: 0042 ")), QStringLiteral("0042"));
    EXPECT_EQ(GetLastInt(QStringLiteral("0042")), QString());
    EXPECT_EQ(GetLastInt(QStringLiteral("Nr 42x")), QString());
    EXPECT_EQ(GetLastInt(QString()), QString());
}

// Versions compare part by part as numbers. A part that is not a number makes fromString throw.
TEST(VersionHelpers, Comparison)
{
    EXPECT_TRUE(TVersion::fromString(QStringLiteral("1.01.005")) >= TVersion::fromString(QStringLiteral("1.00.100")));
    EXPECT_TRUE(TVersion::fromString(QStringLiteral("2.01.030")) >= TVersion::fromString(QStringLiteral("1.00.020")));
    EXPECT_THROW(TVersion::fromString(QStringLiteral("1.x.3")), EConvertError);
}
