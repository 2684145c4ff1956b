// The periodic report: run limits, initial rates, held-back resets, currency segments, the
// summary variant and the closing notes.
#include "reportfixture.h"

#include "common/errors.h"
#include "reports/reportrange.h"
#include "reports/taxtext.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::testing;

namespace {

// Each test calls this before its own settings, so the expected files depend on a 40-character
// line, this tax number, this fiscal number and this report date. The narrow-line test overrides
// LineLen and FiscalNo afterwards.
void setUp(TDailyReportFormatter &f)
{
    f.LineLen = 40;
    f.NIP = QStringLiteral("1234567890");
    f.FiscalNo = QStringLiteral("ABC12345678");
    f.ReportDate = dt(2024, 3, 15);
}

// Reports 1..10, one a day from 1 February; B goes from 8% to 5% before report 5, and the
// memory was reset between reports 4 and 5.
std::vector<RFMRecord> tenReports()
{
    // These two rate sets are handed to the daily reports. Reports 1 to 4 carry B at 8.00 and
    // reports 5 to 10 carry B at 5.00, matching the rate change that is inserted before report 5.
    const TTaxStrings before = letters({"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"});
    const TTaxStrings after = letters({"23.00", "5.00", "99.99", "99.99", "99.99", "99.99", "99.99"});
    std::vector<RFMRecord> r;
    // The opening rate change at 9:00 on 1 February comes before report 1 at 20:00, so every
    // report has rates in force.
    r.push_back(rateChange(dt(2024, 2, 1, 9), {"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"}));
    for (int n = 1; n <= 10; ++n) {
        // The rate change (22:00 on 4 February) and the reset (7:00 on 5 February) both fall after
        // report 4 at 20:00 and before report 5. A range starting at report 5 therefore has to
        // pick them up from outside the range.
        if (n == 5) {
            r.push_back(rateChange(dt(2024, 2, 4, 22), {"23.00", "5.00", "99.99", "99.99", "99.99", "99.99", "99.99"}));
            r.push_back(reset(dt(2024, 2, 5, 7), "1", "2"));
        }
        // Report n is dated n February at 20:00, and every report has the same totals: 12.30
        // gross, 2.30 tax and one receipt.
        r.push_back(daily(n, dt(2024, 2, n, 20), n < 5 ? before : after, {"12.30"}, "12.30", "2.30", "1"));
    }
    return r;
}

// Returns the tail of lines starting at the first line that equals start exactly. It returns an
// empty list when there is no such line, so a missing heading fails the comparison instead of
// indexing out of range.
QStringList fromLine(const QStringList &lines, const QString &start)
{
    const qsizetype i = lines.indexOf(start);
    return i < 0 ? QStringList() : lines.mid(i);
}

} // namespace

TEST(PeriodicReport, RangeOfNumbersWithInitialRatesAndHeldBackReset)
{
    QTemporaryDir dir;
    TDailyReportFormatter f;
    setUp(f);
    // A file name is set so the test can check that the lines written to disk match the lines kept
    // in memory.
    f.SetReportFileName(dir.filePath(QStringLiteral("range.txt")));
    feed(f, tenReports());
    // The third argument is true, which builds the full report rather than the summary variant.
    BuildPeriodicReport(f, MakeNumberRange(QStringLiteral("5"), QStringLiteral("8")), true);
    const QStringList expected = expectedLines(QStringLiteral("periodic_5_8.txt"));
    EXPECT_TRUE(sameLines(f.Lines(), expected));
    EXPECT_TRUE(sameLines(writtenLines(f.ReportFileName()), expected));

    // The summary variant keeps only the closing summary and what follows it.
    BuildPeriodicReport(f, MakeNumberRange(QStringLiteral("5"), QStringLiteral("8")), false);
    // The summary title is centred at the 40-character line length, so the expected tail starts
    // exactly at that centred line of the full report.
    EXPECT_TRUE(sameLines(f.Lines(), fromLine(expected, FormatCenterLine(QStringLiteral("ŁĄCZNY RAPORT OKRESOWY"), 40))));
}

// Laid out by hand from the layout rules: a rate change between the two reports of the range
// (the rates in force before the range head it as the initial rates), and the summary over
// both rate sets.
TEST(PeriodicReport, RateChangeInsideTheRangeLaidOutByHand)
{
    TDailyReportFormatter f;
    setUp(f);
    // Report 1 uses only A. Report 2 also uses B at 8.00, after the rate change at 7:00 on 2
    // February.
    const TTaxStrings a = letters({"23.00", "99.99", "99.99", "99.99", "99.99", "99.99", "99.99"});
    const TTaxStrings ab = letters({"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"});
    feed(f, {
                rateChange(dt(2024, 2, 1, 9), {"23.00", "99.99", "99.99", "99.99", "99.99", "99.99", "99.99"}),
                daily(1, dt(2024, 2, 1, 20), a, {"12.30"}, "12.30", "2.30", "1"),
                rateChange(dt(2024, 2, 2, 7), {"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"}),
                daily(2, dt(2024, 2, 2, 20), ab, {"12.30", "10.80"}, "23.10", "3.10", "2"),
            });
    // Both reports are in the range, so the initial rates are those of the 9:00 change on 1
    // February, and the summary spans the A-only and A-plus-B sets.
    BuildPeriodicReport(f, MakeNumberRange(QStringLiteral("1"), QStringLiteral("2")), true);
    EXPECT_TRUE(sameLines(f.Lines(), expectedLines(QStringLiteral("hand_periodic_rates.txt"))));
}

TEST(PeriodicReport, SameRangeByDates)
{
    TDailyReportFormatter f;
    setUp(f);
    feed(f, tenReports());
    // Reports 5 to 8 are dated 5 to 8 February, so this date range selects exactly the same
    // reports as the range by numbers.
    BuildPeriodicReport(f, MakeDateRange(QDate(2024, 2, 5), QDate(2024, 2, 8)), true);
    QStringList expected = expectedLines(QStringLiteral("periodic_5_8.txt"));
    // Only the fifth line, the range heading, differs between the two forms of the range. It shows
    // the dates as dd-MM-yyyy.
    expected[4] = FormatValueLine(QStringLiteral("Podany Zakres dat:"), QStringLiteral("05-02-2024 08-02-2024"), 40);
    EXPECT_TRUE(sameLines(f.Lines(), expected));
}

TEST(PeriodicReport, NothingInRange)
{
    QTemporaryDir dir;
    TDailyReportFormatter f;
    setUp(f);
    f.SetReportFileName(dir.filePath(QStringLiteral("range.txt")));
    feed(f, tenReports());
    // The three ranges are one past the last report, one reversed (8 down to 5), and a year with
    // no reports. Each must yield the single message line.
    for (auto range : {MakeNumberRange(QStringLiteral("11"), QStringLiteral("20")),
                       MakeNumberRange(QStringLiteral("8"), QStringLiteral("5")),
                       MakeDateRange(QDate(2023, 1, 1), QDate(2023, 12, 31))}) {
        // The same formatter and file are reused, so each call must replace the earlier lines and
        // file contents, not append to them.
        BuildPeriodicReport(f, range, true);
        EXPECT_EQ(f.Lines(), QStringList{QStringLiteral("Brak danych w zakresie")});
        EXPECT_EQ(writtenLines(f.ReportFileName()), QStringList{QStringLiteral("Brak danych w zakresie")});
    }
    TDailyReportFormatter empty;
    // A formatter fed no records, given empty range texts, gives the same one-line message.
    empty.PeriodicalReport(true, QString(), true, QString());
    EXPECT_EQ(empty.Lines(), QStringList{QStringLiteral("Brak danych w zakresie")});
}

// Range texts are read with their century whatever the short date form; a text with a
// two-digit year is refused rather than taken as 1924.
TEST(PeriodicReport, DateTextsUnderTwoDigitYearForms)
{
    const struct
    {
        // format is the short date form in force; from and to carry four-digit years; shortFrom is
        // the same first date written with a two-digit year.
        const char *format, *from, *to, *shortFrom;
    } cases[] = {
        {"M/d/yy", "2/5/2024", "2/8/2024", "2/5/24"},
        {"dd.MM.yy", "05.02.2024", "08.02.2024", "05.02.24"},
        {"yy-MM-dd", "2024-02-05", "2024-02-08", "24-02-05"},
    };
    for (const auto &c : cases) {
        TDailyReportFormatter f;
        setUp(f);
        // The range texts are parsed under this short date form. Each form puts the year in a
        // different position.
        f.FormatSettings.ShortDateFormat = QString::fromLatin1(c.format);
        feed(f, tenReports());
        // A false first argument makes the texts be read as dates. 5 to 8 February must map to
        // reports 5 and 8 whichever form is in force.
        f.PeriodicalReport(false, QString::fromLatin1(c.from), true, QString::fromLatin1(c.to));
        EXPECT_EQ(f.NrFrom(), 5) << c.format;
        EXPECT_EQ(f.NrTo(), 8) << c.format;
        // The two-digit-year text must throw EConvertError under every one of the three forms.
        EXPECT_THROW(f.PeriodicalReport(false, QString::fromLatin1(c.shortFrom), true, QString::fromLatin1(c.to)),
                     EConvertError)
            << c.format;
    }
}

// The exempt lines of the summary, for receipts and invoices.
TEST(PeriodicReport, SummaryExemptLinesWithInvoices)
{
    TDailyReportFormatter f;
    setUp(f);
    // With AddInvoice set, the summary also prints invoice sale lines whose labels end in FV.
    f.AddInvoice = true;
    // E is set to "100", which the tax text tests treat as exempt.
    const TTaxStrings rates = letters({"23.00", "99.99", "99.99", "99.99", "100", "99.99", "99.99"});
    // Receipt sales are A 12.30 (10.00 net plus 2.30 tax at 23%) and E 5.00 exempt, so the total
    // is 17.30 with 2.30 tax.
    RFMRecord r = daily(1, dt(2024, 2, 1, 20), rates, {"12.30", "", "", "", "5.00"}, "17.30", "2.30", "2");
    // Invoice sales are A 24.60, which is 20.00 net at 23%, and E 7.00, which stays 7.00 as
    // exempt.
    r.TotalInvoice = letters({"24.60", "", "", "", "7.00"});
    feed(f, {rateChange(dt(2024, 2, 1, 9), {"23.00", "99.99", "99.99", "99.99", "100", "99.99", "99.99"}), r});
    f.PeriodicalReport(true, QString(), false, QString());
    QStringList sales;
    // Only the sale lines, whose labels start with "SP.", are compared. The rest of the report is
    // not checked here.
    for (const QString &line : f.Lines())
        if (line.startsWith(QLatin1String("SP.")))
            sales << line;
    const QStringList expected{
        FormatValueLine(QStringLiteral("SP.OP.A"), QStringLiteral("10.00"), 40),
        FormatValueLine(QStringLiteral("SP.ZW.E"), QStringLiteral("5.00"), 40),
        FormatValueLine(QStringLiteral("SP.OP.AFV"), QStringLiteral("20.00"), 40),
        FormatValueLine(QStringLiteral("SP.ZW.EFV"), QStringLiteral("7.00"), 40),
    };
    EXPECT_TRUE(sameLines(sales, expected));
}

TEST(PeriodicReport, CurrencySegmentsInVersion2)
{
    TDailyReportFormatter f;
    setUp(f);
    // Version 2 makes the report split its summary by currency segments.
    f.DailyReportVersion = 2;
    const TTaxStrings rates = letters({"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"});
    // Report 1 sells A 24.60 (4.60 tax) and B 10.80 (0.80 tax), giving 35.40 gross and 5.40 tax.
    RFMRecord r1 = daily(1, dt(2024, 5, 2, 20), rates, {"24.60", "10.80"}, "35.40", "5.40", "3");
    // First and last sale times are set only on reports 1 and 3; report 2 leaves them at whatever
    // the daily helper gives.
    r1.FirstSale = dt(2024, 5, 2, 8);
    r1.LastSale = dt(2024, 5, 2, 19, 30);
    RFMRecord r3 = daily(3, dt(2024, 5, 4, 20), rates, {"6.15"}, "6.15", "1.15", "2");
    r3.FirstSale = dt(2024, 5, 4, 9);
    r3.LastSale = dt(2024, 5, 4, 18);
    // The currency switches to EUR between reports 2 and 3, and to USD after report 3. This gives
    // PLN for reports 1 and 2, EUR for report 3, and a USD segment with no reports.
    feed(f, {
                rateChange(dt(2024, 5, 1, 9), {"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"}),
                r1,
                daily(2, dt(2024, 5, 3, 20), rates, {"12.30"}, "12.30", "2.30", "1"),
                currencyChange(dt(2024, 5, 4, 6), "EUR"),
                r3,
                currencyChange(dt(2024, 5, 5, 6), "USD"),
            });
    // The header's second value is right-aligned in 11 characters ("          3"), the same width
    // MakeNumberRange gives HeaderTo.
    f.AddHeader(QStringLiteral("1"), QString::asprintf("%11d", 3), true);
    f.PeriodicalReport(true, QString(), true, QString());
    EXPECT_TRUE(sameLines(f.Lines(), expectedLines(QStringLiteral("periodic_currency_v2.txt"))));
    ASSERT_EQ(f.Summaries().size(), 2u); // the USD segment after the last report is dropped
}

// Eleven resets, a narrow line and a ten-character fiscal number, in the summary variant.
TEST(PeriodicReport, ResetLimitNarrowTitleAndShortFiscalNumber)
{
    TDailyReportFormatter f;
    setUp(f);
    // A 20-character line forces the title onto two lines, and lets longer value lines overrun the
    // width.
    f.LineLen = 20;
    // With ten characters, the fiscal number is printed split after its first three characters, as
    // "ABC 1234567".
    f.FiscalNo = QStringLiteral("ABC1234567");
    const TTaxStrings rates = letters({"23.00", "99.99", "99.99", "99.99", "99.99", "99.99", "99.99"});
    std::vector<RFMRecord> records{rateChange(dt(2024, 2, 1, 9), {"23.00", "99.99", "99.99", "99.99", "99.99", "99.99", "99.99"})};
    // The eleven resets fall at 10:00 to 20:00 on 1 February, all before report 1 at 22:00, and
    // all are counted in the summary.
    for (int i = 0; i < 11; ++i)
        records.push_back(reset(dt(2024, 2, 1, 10 + i), "1", "1"));
    records.push_back(daily(1, dt(2024, 2, 1, 22), rates, {"12.30"}, "12.30", "2.30", "1"));
    feed(f, records);
    f.PeriodicalReport(true, QString(), false, QString());
    const QString sep(20, QLatin1Char('~'));
    // FormatCenterLine pads on the left only, so "ŁĄCZNY RAPORT" (13 characters) gets (20-13)/2 =
    // 3 spaces, "OKRESOWY" gets 6, and the 11-character fiscal number gets 4. Value lines too long
    // for 20 characters are joined unpadded, and an eleven-reset count adds the limit line.
    const QStringList expected{
        QStringLiteral("   ŁĄCZNY RAPORT"),
        QStringLiteral("      OKRESOWY"),
        sep,
        QStringLiteral("Zakres dat: 01-02-2024 01-02-2024"),
        QStringLiteral("Zakres nr:          1          1"),
        sep,
        QStringLiteral("Waluta:          PLN"),
        QStringLiteral("Zakres dat:01-02-2024 01-02-2024"),
        QStringLiteral("Zakres nr:         1          1"),
        sep,
        QStringLiteral("SP.OP.A        10.00"),
        QStringLiteral("SP.ZW.          0.00"),
        QStringLiteral("Kwota PTU A     2.30"),
        QStringLiteral("Suma PTU:       2.30"),
        sep,
        QStringLiteral("Należność: PLN 12.30"),
        sep,
        QStringLiteral("Ilość paragonów:   1"),
        sep,
        QStringLiteral("Ilość zerowań RAM:11"),
        sep,
        QStringLiteral("PRZEKROCZONO LIMIT ZEROWAŃ"),
        sep,
        QString(),
        QStringLiteral("    ABC 1234567"),
    };
    EXPECT_TRUE(sameLines(f.Lines(), expected));
}

TEST(TaxStatistics, AddTaxChangeUpdatesTheNormalOrFlatPair)
{
    TDailyReportFormatter f;
    // With TaxiVersion set, a tax type of 3 on a letter routes its new rate to the flat pair
    // rather than the normal pair.
    f.TaxiVersion = true;
    // New rates: A 8,00, B 8,00 and C 5,00. B is marked as type 3 by the next line.
    RFMRecord r = rateChange(dt(2024, 1, 1), {"8,00", "8,00", "5,00"});
    r.TaxType = {0, 3, 0, 0, 0, 0, 0};
    // Before the change, A and B are taxed at 23,00, and the rest are unused at 99,99.
    r.Status.PTUStat = letters({"23,00", "23,00", "99,99", "99,99", "99,99", "99,99", "99,99"});
    r.Status.PTUUsed = {tsTax, tsTax, tsUnused, tsUnused, tsUnused, tsUnused, tsUnused};
    r.Status.FlatPTUStat = letters({"99,99", "99,99"});
    f.AddTaxChange(r);
    // A goes from 23,00 to 8,00. A different taxed rate merges to "mix", as in the statistic
    // tables in the tax text tests.
    EXPECT_EQ(r.Status.PTUStat[0], QByteArray("mix"));
    EXPECT_EQ(r.Status.PTUUsed[0], tsMix);
    EXPECT_EQ(r.Status.PTUStat[1], QByteArray("23,00")); // a flat letter leaves the normal pair alone
    EXPECT_EQ(r.Status.FlatPTUStat[1], QByteArray("8,00"));
    EXPECT_EQ(r.Status.FlatPTUUsed[1], tsTax);
    // C was unused, so its new rate is taken as is and becomes taxed.
    EXPECT_EQ(r.Status.PTUStat[2], QByteArray("5,00"));
    EXPECT_EQ(r.Status.PTUUsed[2], tsTax);
    EXPECT_EQ(r.Status.PTUUsed[3], tsUnused);
}

TEST(PeriodicReport, FastTaxReportOfSearchedReceipts)
{
    TDailyReportFormatter f;
    f.LineLen = 40;
    f.FormatSettings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    f.FormatSettings.LongTimeFormat = QStringLiteral("HH:mm:ss");
    TPerLetter<Currency> rates{}, sales{};
    rates[0] = Currency::fromUnits(23);
    rates[1] = Currency::fromUnits(8);
    // Currency keeps four decimal places in its raw value, so 123000 is 12.30 and 108000 is 10.80.
    sales[0] = Currency::fromRaw(123000); // 12.30
    sales[1] = Currency::fromRaw(108000); // 10.80
    // The first amount is the gross total of 23.10. Receipt numbers 15 and 27 and their times are
    // printed as the ranges, with the dates in ShortDateFormat and the times in LongTimeFormat.
    const QString text = f.FastTaxReport(Currency::fromRaw(231000), Currency(), rates, sales, 15, dt(2024, 2, 1, 8, 30),
                                         27, dt(2024, 2, 3, 18));
    const QString sep(40, QLatin1Char('~'));
    auto line = [](const char *label, const char *value) {
        return FormatValueLine(QString::fromUtf8(label), QString::fromUtf8(value), 40);
    };
    // A at 23% on 12.30 gives 2.30 tax and 10.00 net, and B at 8% on 10.80 gives 0.80 tax and
    // 10.00 net. The tax sum is 3.10 and the amount due is 23.10. Letters with no rate still print
    // 0.00.
    const QStringList expected{
        QStringLiteral("Podsumowanie sprzedaży na podstawie paragonów"),
        QStringLiteral("Obejmuje zakres numerów"),
        line("Od: ", "15"), line("Do: ", "27"),
        QStringLiteral("Obejmuje zakres dat"),
        line("Od: ", "01.02.2024 08:30:00"), line("Do: ", "03.02.2024 18:00:00"),
        sep,
        line("Kwota PTU A", "2.30"), line("Kwota PTU B", "0.80"), line("Kwota PTU C", "0.00"), line("Kwota PTU D", "0.00"),
        line("Kwota PTU E", "0.00"), line("Kwota PTU F", "0.00"), line("Kwota PTU G", "0.00"),
        sep,
        line("SP.OP.A", "10.00"), line("SP.OP.B", "10.00"), line("SP.OP.C", "0.00"), line("SP.OP.D", "0.00"),
        line("SP.OP.E", "0.00"), line("SP.OP.F", "0.00"), line("SP.OP.G", "0.00"),
        sep,
        line("Suma PTU:", "3.10"), line("Należność:", "23.10"),
    };
    EXPECT_TRUE(sameLines(f.Lines(), expected));
    // The returned text is the same lines, each ended by a newline, including the last.
    EXPECT_EQ(text, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}
