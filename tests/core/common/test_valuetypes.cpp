/*
 * Tests the value types: TDateTime as a day count from 1899-12-30 with the time of day as its
 * fraction, Currency as a fixed-point integer with four decimals, and TVersion as three numeric
 * parts. TDateTime::encode returns an empty optional for an impossible date or time. dayNumber
 * always yields an int, even for doubles outside int range. Text conversions that fail throw
 * EConvertError with a fixed message.
 */
#include "common/currency.h"
#include "common/datetime.h"
#include "common/errors.h"
#include "common/version.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmor;

TEST(TDateTime, DayCountFromEpoch)
{
    EXPECT_EQ(TDateTime::fromDate(QDate(1899, 12, 30)).value(), 0.0);
    // 1900-01-01 is two days after the epoch, so the count is 2.
    EXPECT_EQ(TDateTime::fromDate(QDate(1900, 1, 1)).value(), 2.0);
    const auto dt = TDateTime::encode(2014, 3, 1, 12, 0);
    ASSERT_TRUE(dt);
    // 2014-03-01 is day 41699, and noon adds 0.5.
    EXPECT_DOUBLE_EQ(dt->value(), 41699.5);
    EXPECT_EQ(dt->date(), QDate(2014, 3, 1));
    EXPECT_EQ(dt->time(), QTime(12, 0));
    EXPECT_FALSE(TDateTime::encode(2014, 2, 31, 10, 0));
    EXPECT_FALSE(TDateTime::encode(2014, 2, 1, 24, 0));
    // A time just below midnight survives the round trip to the millisecond.
    const auto late = TDateTime::encode(2026, 12, 9, 23, 59, 59, 999);
    EXPECT_EQ(late->time(), QTime(23, 59, 59, 999));
}

// Dates read from a damaged ".fmr" may be any double; their day count stays an int.
TEST(TDateTime, DayNumberOfAnyDouble)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double days;
        int day;
    } cases[] = {
        {41699.5, 41699},
        {-1.5, -1},
        {1e300, std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min()},
        {inf, std::numeric_limits<int>::max()},
        {-inf, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto &c : cases) {
        const TDateTime d(c.days);
        EXPECT_EQ(d.dayNumber(), c.day) << c.days;
        EXPECT_EQ(d.datePart().value(), double(c.day)) << c.days;
        EXPECT_EQ(d.date().isValid(), std::fabs(c.days) < 1e6) << c.days;
    }
}

// Raw units are ten-thousandths: 12345000 raw is 1234.5000, written "1234.50". Rounding to the
// requested decimals goes half away from zero, so raw 50 (0.005) gives "0.01" and raw 5 gives
// "0.00". INT64_MIN rounds its last two of four decimals away.
TEST(Currency, FixedPointText)
{
    struct Case { std::int64_t raw; int dec; const char *text; };
    const Case cases[] = {
        {12345000, 2, "1234.50"}, {-123000, 2, "-12.30"}, {5, 2, "0.00"}, {50, 2, "0.01"},
        {-50, 2, "-0.01"}, {10000, 0, "1"}, {INT64_MIN, 2, "-922337203685477.58"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(c.dec), QString::fromLatin1(c.text)) << c.raw;
    // 12.345 becomes 123450 raw, four decimals kept exactly.
    EXPECT_EQ(Currency::fromDouble(12.345).raw(), 123450);
}

// Parts are compared as numbers, so "1.00.310" equals "1.0.310". Only the first three parts count,
// so a fourth is ignored.
TEST(TVersion, ComparisonAndParsing)
{
    // a >= b: the first part that differs decides; EveryPartAtLeast: each part by itself.
    struct Case
    {
        const char *a, *b;
        bool atLeast, everyPart;
    };
    const Case cases[] = {
        {"1.01.000", "1.00.400", true, false}, {"2.0.0", "1.9.9", true, false},
        {"1.01.005", "1.00.100", true, false}, {"1.00.400", "1.00.400", true, true},
        {"1.00.399", "1.00.400", false, false}, {"0.99.999", "1.00.000", false, false},
        {"2.01.030", "1.00.020", true, true},  {"1.00.310", "1.0.310", true, true}, // leading zeros
        {"1.0.309", "1.00.310", false, false},  {"2.01.500.7", "2.01.500", true, true}, // a fourth part is ignored
    };
    for (const Case &c : cases) {
        const TVersion a = TVersion::fromString(QString::fromLatin1(c.a));
        const TVersion b = TVersion::fromString(QString::fromLatin1(c.b));
        EXPECT_EQ(a >= b, c.atLeast) << c.a << " >= " << c.b;
        EXPECT_EQ(EveryPartAtLeast(a, b), c.everyPart) << c.a << " / " << c.b;
    }
    // Fewer than three parts do not convert.
    for (const char *bad : {"", "2.0", "1.2", "1.x.3", "a.b.c"}) {
        try {
            TVersion::fromString(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("TVersion convertion error"));
        }
    }
}
