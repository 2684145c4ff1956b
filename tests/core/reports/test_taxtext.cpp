// Line layout, rate codes and their printed names, the gross split and the tax statistics.
#include "reports/taxtext.h"

#include "common/errors.h"
#include "common/valuehelpers.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {
Currency m(const char *s)
{
    // Parses decimal text into Currency with MyStrToCurr, the same routine used for the other
    // amounts.
    return MyStrToCurr(QString::fromLatin1(s));
}
} // namespace

TEST(ReportLayout, ValueLinePadsToLineLengthAndJoinsWhenTooLong)
{
    // The padding fills the line to its length: 16 + 22 + 2 = 40.
    EXPECT_EQ(FormatValueLine(QStringLiteral("Ilość paragonów:"), QStringLiteral("12"), 40),
              QStringLiteral("Ilość paragonów:") + QString(22, QLatin1Char(' ')) + QStringLiteral("12"));
    const QString longLabel(30, QLatin1Char('x'));
    // The label and value need 43 characters, which is more than 40, so they are joined with no
    // space and the line runs over.
    EXPECT_EQ(FormatValueLine(longLabel, QStringLiteral("PLN 123456.00"), 40), longLabel + QStringLiteral("PLN 123456.00"));
    // An empty value returns the label alone, without padding to the width.
    EXPECT_EQ(FormatValueLine(QStringLiteral("Etykieta"), QString(), 40), QStringLiteral("Etykieta"));
    // Only left padding is added: (10-3)/2 = 3 spaces. Text that is empty gives half the width in
    // spaces, and text longer than the width is returned unchanged.
    EXPECT_EQ(FormatCenterLine(QStringLiteral("ABC"), 10), QStringLiteral("   ABC"));
    EXPECT_EQ(FormatCenterLine(QString(), 40), QString(20, QLatin1Char(' ')));
    EXPECT_EQ(FormatCenterLine(QString(50, QLatin1Char('x')), 40), QString(50, QLatin1Char('x')));
    // Left padding brings "Do: 1" up to 8 characters.
    EXPECT_EQ(FormatRightLine(QStringLiteral("Do: 1"), 8), QStringLiteral("   Do: 1"));
}

TEST(ReportLayout, SplitMoneyBothMethodsExemptAndFlat)
{
    struct Case
    {
        const char *rate, *total;
        bool newCalc, taxi;
        int taxType;
        const char *tax, *value;
    } cases[] = {
        {"23", "10.00", true, false, 0, "1.87", "8.13"},
        {"23", "10.00", false, false, 0, "1.87", "8.13"},
        {"98.99", "10.00", false, false, 0, "0.00", "10.00"},
        {"100", "10.00", true, false, 0, "0.00", "10.00"},
        {"8", "0.05", true, false, 0, "0.00", "0.05"},          // 0.0037 rounds down
        {"8", "0.07", true, false, 0, "0.01", "0.06"},          // 0.0052 rounds up
        {"8", "0.07", false, false, 0, "0.01", "0.06"},         // 0.0648 net rounds up
        {"23", "-12.30", false, false, 0, "-2.30", "-10.00"},   // returns split the same way
        {"8", "10.80", false, true, 4, "0.00", "10.80"},        // taximeter flat rate
        {"8", "10.80", false, false, 4, "0.80", "10.00"},       // type 4 means nothing elsewhere
        {"23", "92233720368.54", true, false, 0, "17246955841.27", "74986764527.27"}, // no overflow
    };
    for (const Case &c : cases) {
        Currency tax, value;
        SplitMoney(m(c.rate), m(c.total), tax, value, c.taxType, c.newCalc, c.taxi);
        EXPECT_EQ(MyCurrToStr(tax), QString::fromLatin1(c.tax)) << c.rate << " " << c.total;
        EXPECT_EQ(MyCurrToStr(value), QString::fromLatin1(c.value)) << c.rate << " " << c.total;
    }
}

TEST(ReportLayout, RateCodesAndTheirPrintedNames)
{
    // An empty text and codes above 99 are unused. "mix" is not unused, and an empty text is not a
    // zero rate.
    EXPECT_TRUE(IsTaxUnused(QString()));
    EXPECT_TRUE(IsTaxUnused(QStringLiteral("99,99")));
    EXPECT_TRUE(IsTaxUnused(QStringLiteral("101")));
    EXPECT_FALSE(IsTaxUnused(QStringLiteral("mix")));
    EXPECT_TRUE(IsTaxFree(QStringLiteral("98.99")));
    EXPECT_TRUE(IsTaxFree(QStringLiteral("100,00")));
    EXPECT_TRUE(IsTaxFlat(QStringLiteral("99.98")));
    EXPECT_TRUE(IsTaxZero(QStringLiteral("0.00")));
    EXPECT_FALSE(IsTaxZero(QString()));

    const QString a = QStringLiteral("A");
    // With the second argument true, a rate prints as a two-decimal percentage. An exempt rate
    // prints as its exempt label, and an unused rate prints as an empty string. Type 4 with the
    // taxi flag prints the flat label.
    EXPECT_EQ(ParseTaxRate(QStringLiteral("23"), true, 0, false), QStringLiteral("23.00%"));
    EXPECT_EQ(ParseTaxRate(QStringLiteral("98.99"), true, 0, false), QStringLiteral("SP.ZW.PTU"));
    EXPECT_EQ(ParseTaxRate(QStringLiteral("99.99"), true, 0, false), QString());
    EXPECT_EQ(ParseTaxRate(QStringLiteral("8"), true, 4, true), QStringLiteral("RYCZAŁT"));
    EXPECT_EQ(ParseTaxRate(QStringLiteral("99.99"), false, 0, false), QString());
    // With the second argument false, a used rate is returned as given, comma included.
    EXPECT_EQ(ParseTaxRate(QStringLiteral("8,00"), false, 0, false), QStringLiteral("8,00"));

    // The invoice flag appends FV, and an exempt rate uses SP.ZW. When the taxi flag is set, type
    // 3 appends "R-ryczałt" to the letter and type 4 replaces the letter with R. Without the taxi
    // flag, type 3 is plain.
    EXPECT_EQ(ParseTextTaxDesc1(QStringLiteral("23"), a, 0, true, false), QStringLiteral("SP.OP.AFV"));
    EXPECT_EQ(ParseTextTaxDesc1(QStringLiteral("100"), a, 0, false, false), QStringLiteral("SP.ZW.A"));
    EXPECT_EQ(ParseTextTaxDesc1(QStringLiteral("23"), a, 3, false, true), QStringLiteral("SP.OP.AR-ryczałt"));
    EXPECT_EQ(ParseTextTaxDesc1(QStringLiteral("23"), a, 4, false, true), QStringLiteral("SP.OP.R"));
    EXPECT_EQ(ParseTextTaxDesc1(QStringLiteral("23"), a, 3, false, false), QStringLiteral("SP.OP.A"));
    EXPECT_EQ(ParseTextTaxDesc2(QStringLiteral("98.99"), a, 0, false), QStringLiteral("A"));
    EXPECT_EQ(ParseTextTaxDesc2(QStringLiteral("23"), a, 3, true), QStringLiteral("PTU AR-ryczałt"));
    EXPECT_EQ(ParseTextTaxDesc2(QStringLiteral("23"), a, 4, true), QStringLiteral("R"));
    // Unused and exempt states have no tax-amount line, and a mixed state is marked with "+".
    EXPECT_EQ(ParseTextTaxDesc3(tsUnused, a), QString());
    EXPECT_EQ(ParseTextTaxDesc3(tsFree, a), QString());
    EXPECT_EQ(ParseTextTaxDesc3(tsZero, a), QStringLiteral("Kwota PTU A"));
    EXPECT_EQ(ParseTextTaxDesc3(tsMix, a), QStringLiteral("Kwota PTU A+"));
    EXPECT_EQ(ParseTextTaxDesc4(a, true, 0, false), QStringLiteral("SP.OP.AFV"));
    EXPECT_EQ(GetPTUShortName(a, 3, true), QStringLiteral("PTU AR"));
    EXPECT_EQ(GetPTUShortName(a, 4, true), QStringLiteral("R"));
    // Bits 0, 2 and 6 are set, so A, C and G are listed, each followed by the suffix and separated
    // by commas.
    EXPECT_EQ(BuildLetersList(0b1000101, QStringLiteral("R")), QStringLiteral("AR,CR,GR"));
    EXPECT_EQ(BuildLetersList(0, QString()), QString());
}

// Record texts are read from their bytes; the plain device form takes a shorter way than
// the rest, and both must agree with what the text means.
TEST(ReportLayout, RecordTextsReadAsAmountsAndRates)
{
    struct Case
    {
        const char *bytes;
        // The raw value has four decimal places, so "23.00" is 230000.
        std::int64_t money; // RecordMoney, raw
        bool empty, unused, exempt;
    } const cases[] = {
        {"23.00", 230000, false, false, false},
        {"-12.5", -125000, false, false, false},
        {"101", 1010000, false, true, false},
        {"99.99", 999900, false, true, false},
        {"98.99", 989900, false, false, true},
        {"100", 1000000, false, false, true},
        {"", 0, true, true, false},
        {" \t ", 0, true, true, false},
        {"\xA0", 0, true, true, false}, // a no-break space in Windows-1250
        {" 8.00 ", 80000, false, false, false},
        {"12,50", 125000, false, false, false},
        {"1.23456", 12346, false, false, false},
        {"12345678901234", 123456789012340000, false, false, false},
        {"1.", 10000, false, false, false},
        {".5", 5000, false, false, false},
        {"+5", 50000, false, false, false},
        {"98.990", 989900, false, false, true},
        {"mix", 0, false, false, false},
        {"23.00x", 0, false, false, false},
    };
    for (const Case &c : cases) {
        const QByteArray b(c.bytes);
        EXPECT_EQ(RecordMoney(b).raw(), c.money) << c.bytes;
        EXPECT_EQ(IsValueEmpty(b), c.empty) << c.bytes;
        EXPECT_EQ(IsTaxUnused(b), c.unused) << c.bytes;
        EXPECT_EQ(IsTaxFree(b), c.exempt) << c.bytes;
    }
    EXPECT_EQ(RecordRate(QByteArray("8.00")).raw(), 80000);
    EXPECT_EQ(RecordRate(QStringLiteral("8,5")).raw(), 85000);
    // RecordRate throws on text that is not a number, where RecordMoney gives 0.
    EXPECT_THROW(RecordRate(QByteArray("mix")), EConvertError);
}

TEST(TaxStatistics, StatisticText)
{
    struct Case
    {
        const char *ptu, *stat, *result;
    } cases[] = {
        {"8,00", "23,00", "mix"},  {"8,00", "99,99", "8,00"}, {"8,00", "", "8,00"},
        {"23.00", "23,00", "23.00"}, {"8,00", "98.99", "8,00"}, {"0", "23,00", "mix"}, // zero counts as exempt
        {"23,00", "0", "23,00"},   {"0", "99.99", "98.99"},  {"23,00", "mix", "mix"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SetTaxStat(QString::fromLatin1(c.ptu), QString::fromLatin1(c.stat)), QString::fromLatin1(c.result))
            << c.ptu << " after " << c.stat;
}

TEST(TaxStatistics, StateTable)
{
    struct Case
    {
        TTaxState from;
        const char *ptu, *stat;
        TTaxState to;
    } cases[] = {
        {tsUnused, "99.99", "", tsUnused}, {tsUnused, "99.98", "", tsUnused}, {tsUnused, "98.99", "", tsFree},
        {tsUnused, "0", "", tsZero},       {tsUnused, "8,00", "8,00", tsTax},
        {tsTax, "99.99", "mix", tsTax},    {tsTax, "100", "mix", tsTax},      {tsTax, "23", "23.00", tsTax},
        {tsTax, "8,00", "mix", tsMix},     {tsTax, "99.98", "mix", tsMix},    {tsTax, "0", "mix", tsMix},
        {tsFree, "99.99", "", tsFree},     {tsFree, "98.99", "", tsFree},     {tsFree, "0", "", tsZero},
        {tsFree, "8", "8", tsTax},         {tsFree, "99.98", "99.98", tsTax},
        {tsMix, "99.99", "", tsMix},       {tsMix, "23", "23", tsMix},        {tsMix, "0", "", tsMix},
        {tsZero, "99.99", "", tsZero},     {tsZero, "98.99", "", tsZero},     {tsZero, "0", "", tsZero},
        {tsZero, "8", "8", tsMix},         {tsZero, "99.98", "", tsMix},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SetTaxStat(QString::fromLatin1(c.ptu), QString::fromLatin1(c.stat), c.from), c.to)
            << TaxStateName(c.from) << " + " << c.ptu;
}

TEST(ReportFiles, CreateReportFileNameGroupsByHundreds)
{
    // Files are grouped in folders by hundreds: 2143 goes to 2100, and 1 to 99 go to 0001. 0000
    // and non-numeric names are left without a folder.
    const std::pair<const char *, const char *> cases[] = {
        {"0007.txt", "0001/0007.txt"}, {"0099.txt", "0001/0099.txt"}, {"0100.txt", "0100/0100.txt"},
        {"2143.txt", "2100/2143.txt"}, {"0000.txt", "0000.txt"},      {"cache.txt", "cache.txt"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CreateReportFileName(QString::fromLatin1(in)), QString::fromLatin1(out));
}
