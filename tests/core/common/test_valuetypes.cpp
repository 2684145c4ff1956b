#include "common/currency.h"
#include "common/datetime.h"
#include "common/errors.h"
#include "common/version.h"

#include <gtest/gtest.h>

using namespace velmor;

TEST(TDateTime, DayCountFromEpoch)
{
    EXPECT_EQ(TDateTime::fromDate(QDate(1899, 12, 30)).value(), 0.0);
    EXPECT_EQ(TDateTime::fromDate(QDate(1900, 1, 1)).value(), 2.0);
    const auto dt = TDateTime::encode(2014, 3, 1, 12, 0);
    ASSERT_TRUE(dt);
    EXPECT_DOUBLE_EQ(dt->value(), 41699.5);
    EXPECT_EQ(dt->date(), QDate(2014, 3, 1));
    EXPECT_EQ(dt->time(), QTime(12, 0));
    EXPECT_FALSE(TDateTime::encode(2014, 2, 31, 10, 0));
    EXPECT_FALSE(TDateTime::encode(2014, 2, 1, 24, 0));
    // A time just below midnight survives the round trip to the millisecond.
    const auto late = TDateTime::encode(2026, 12, 9, 23, 59, 59, 999);
    EXPECT_EQ(late->time(), QTime(23, 59, 59, 999));
}

TEST(Currency, FixedPointText)
{
    struct Case { std::int64_t raw; int dec; const char *text; };
    const Case cases[] = {
        {12345000, 2, "1234.50"}, {-123000, 2, "-12.30"}, {5, 2, "0.00"}, {50, 2, "0.01"},
        {-50, 2, "-0.01"}, {10000, 0, "1"}, {INT64_MIN, 2, "-922337203685477.58"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(c.dec), QString::fromLatin1(c.text)) << c.raw;
    EXPECT_EQ(Currency::fromDouble(12.345).raw(), 123450);
}

TEST(TVersion, PartWiseComparisonAndParsing)
{
    EXPECT_FALSE(TVersion::fromString("1.01.005") >= TVersion::fromString("1.00.100"));
    EXPECT_TRUE(TVersion::fromString("1.00.400") >= TVersion::fromString("1.00.400"));
    EXPECT_TRUE(TVersion::fromString("2.01.500.7") >= TVersion::fromString("1.00.400"));
    for (const char *bad : {"", "1.2", "1.x.3", "a.b.c"}) {
        try {
            TVersion::fromString(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("TVersion convertion error"));
        }
    }
}
