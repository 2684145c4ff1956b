/*
 * Tests the daily report extractor on fixture files and on line lists registered with SetLines
 * under a made-up name. Parse rebuilds the records a report implies and hands each one to the
 * callback before returning the report itself. Collector keeps those records in order, so the
 * tests can check both their sequence and their fields. expectedDailyReport holds the fixture's
 * figures, and reportLines builds a minimal report with slots for special blocks, trailing blocks
 * and cumulative lines. Further tests cover rejected files, the extracted report and receipt text,
 * and the serial and hash numbers.
 */
#include "analysistest.h"

#include "analysis/dailyreportextractor.h"
#include "common/errors.h"

#include <QList>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    // Dereferences the encode result directly; every date these tests pass is a valid one.
    return *TDateTime::encode(y, mo, d, h, mi);
}

// Collects what the extractor reports.
struct Collector
{
    QList<RFMRecord> records;
    TAddRecord callback()
    {
        // The lambda captures this, so the Collector must outlive every Parse that uses its
        // callback.
        return [this](const RFMRecord &r) { records << r; };
    }
};

TTaxStrings rates(std::initializer_list<std::pair<int, const char *>> values)
{
    // The slot index is the tax letter's position, with 0 for A; C lands at 2, as the cumulative
    // test shows.
    TTaxStrings t;
    for (const auto &[k, v] : values)
        t[std::size_t(k)] = v;
    return t;
}

// The daily report of the fixture, written out by hand.
RFMRecord expectedDailyReport()
{
    RFMRecord r;
    r.RecordType = fmrtNewDailyReport;
    // Fields are byte strings compared exactly, so decimal commas against points and trailing
    // zeros all have to match what the extractor produces.
    r.PTU = rates({{0, "23,00"}, {1, "8,00"}, {4, "98.99"}});
    r.ReportPrintoutNo = "0042";
    r.ReportNumber = "0007";
    r.Sale = rates({{0, "100"}, {1, "54"}, {4, "10"}});
    r.Total = rates({{0, "118,7"}, {1, "58"}, {4, "10"}});
    r.TotalTax = "22.70";
    r.TotalSale = "164.00";
    r.ReceiptCount = "3";
    r.InvoiceCount = "1";
    r.TotalPTU = rates({{0, "1234.50"}, {1, "540.00"}});
    r.TotalTaxFromBegin = "260";
    r.TotalSaleFromBegin = "1900";
    r.FirstSale = at(2014, 5, 7, 8, 0);
    r.LastSale = at(2014, 5, 7, 20, 15);
    r.CancelledReceiptTotal = "12,5";
    r.CancelledReceiptCount = "1";
    r.ECopyCRC = "1A2B3C4D";
    r.Date = at(2014, 5, 7, 21, 30);
    return r;
}

// A daily report laid out line by line (width is irrelevant to the parser).
QStringList reportLines(const QStringList &special, const QStringList &tail,
                        const QStringList &cumulative = {u(" SP.OP.A   10,00")})
{
    // The skeleton is: printout header with "wydr.0042", a rate block between tilde lines, the
    // special slot, the daily sale block, the cumulative block, the tail slot, then the footer
    // with time 21:30, a spaced serial number and the control line.
    QStringList l{u("© FIRMA"), u("x"), u("§ NIP"), u("07-05-2014   wydr.0042"), u("  R A P O R T"), u("Stawki"), QString(),
                  u("~~~~~~~~"), u(" PTU  A   23,00 %"), u("~~~~~~~~")};
    l << special;
    l << u("07-05-2014   Raport dobowy nr 0001") << u("SPRZEDAŻ") << u(" SP.OP.A   10,00") << u("~~~~~~~~")
      << u(" SUMA PLN  10,00") << u(" Liczba paragonów 1") << u(" Liczba faktur 0") << u("~~~~~~~~")
      << u(" NARASTAJĄCO") << cumulative << u("~~~~~~~~");
    l << tail;
    l << u("000042 #001  ˇ21:30") << u("   »ABC 123 45678") << u("AB 12CD 34EF ¬") << u("‡");
    return l;
}

} // namespace

TEST(DailyReport, ParseRebuildsTheRecordsOfTheFile)
{
    // Both file versions must give the same report and the same records.
    for (const char *file : {"ecopy_v400.txt", "ecopy_v399.txt"}) {
        Collector got;
        TDailyReportExtractor ex(got.callback(), TFormatSettings::polish());
        const RFMRecord report = ex.Parse(dataFile(file), false);
        EXPECT_EQ(report, expectedDailyReport()) << file;
        EXPECT_EQ(ex.DailyReportVersion, 1);

        // Four records in order: rate change, currency change, reset, and finally the report
        // itself.
        ASSERT_EQ(got.records.size(), 4) << file;
        RFMRecord change;
        change.RecordType = fmrtPTUChange;
        change.PTU = rates({{0, "23,00"}, {1, "8,00"}, {4, "98.99"}});
        change.Date = at(2014, 5, 7);
        EXPECT_EQ(got.records[0], change);

        RFMRecord currency;
        currency.RecordType = fmrtCurrencyChange;
        currency.Date = currency.Currency.RecordDate = at(2014, 5, 7, 21, 0);
        currency.Currency.Name = "EUR";
        EXPECT_EQ(got.records[1], currency);

        RFMRecord reset;
        reset.RecordType = fmrtRAMReset2013;
        reset.Date = at(2014, 5, 7, 20, 30);
        reset.ResetNumber = "0003";
        reset.ResetReason = "Awaria zasilania";
        reset.ResetDBCount = "1";
        EXPECT_EQ(got.records[2], reset);
        EXPECT_EQ(got.records[3], report);
    }
}

TEST(DailyReport, FirstFileReportsTheRatesAsTheFirstRateSetting)
{
    Collector got;
    TDailyReportExtractor ex(got.callback(), TFormatSettings::polish());
    // With the second argument true, the file counts as the first one, so its own rates are
    // reported as the opening rate setting.
    const RFMRecord report = ex.Parse(dataFile("ecopy_v400.txt"), true);
    // The printed rate change is ignored; the report's own rates come first, all statuses unused.
    ASSERT_EQ(got.records.size(), 4);
    EXPECT_EQ(got.records[0].RecordType, fmrtPTUChange);
    EXPECT_EQ(got.records[0].PTU, rates({{0, "23,00"}, {1, "8,00"}, {4, "98.99"}}));
    EXPECT_EQ(got.records[0].Status.PTUStat[3], QByteArray("99,99"));
    EXPECT_EQ(got.records[0].Status.PTUUsed, TTaxStates{});
    EXPECT_EQ(got.records[1].RecordType, fmrtCurrencyChange);
    EXPECT_EQ(report.RecordType, fmrtNewDailyReport);
    EXPECT_EQ(report.Status.PTUStat[0], QByteArray("99,99"));
}

TEST(DailyReport, SpecialBlocksAndResetKinds)
{
    const QStringList special{u("  FISKALIZACJA"), u("02-05-2014 09:15"), QString(), u("KONIEC TRYBU FISKALNEGO"),
                              u("07-05-2014 21:40"), QString()};
    const QStringList tail{u(" Z E R O W A N I E   B A Z Y *"), QString(), u("Data: 07-05-2014 20:00"),
                           u("Nr zerowania 0004"), u("Zmiana towaru"), QString(),
                           u("ZEROWANIE BAZY PAMIĘCI PODRĘCZNEJ"), QString(), u("Data: 07-05-2014 20:05"),
                           u("Nr zerowania 0005"), u("Serwis"), QString(), u("Wykonano zmiany 12"), u("a"), u("b")};
    Collector got;
    TDailyReportExtractor ex(got.callback(), TFormatSettings::polish());
    ex.SetLines(QStringLiteral("mem"), reportLines(special, tail));
    const RFMRecord report = ex.Parse(QStringLiteral("mem"), false);

    EXPECT_EQ(report.FiscalizationDate, at(2014, 5, 2, 9, 15));
    EXPECT_EQ(report.ReportNumber, QByteArray("0001"));
    EXPECT_EQ(report.DBChangeCount, QByteArray("12"));
    EXPECT_EQ(report.Date, at(2014, 5, 7, 21, 30));
    EXPECT_EQ(ex.DailyReportVersion, 0);
    ASSERT_EQ(got.records.size(), 4);
    EXPECT_EQ(got.records[0].ResetType, 0); // spaced title: neither "BAZY" test reads it
    EXPECT_TRUE(got.records[0].SaleAfterReset);
    EXPECT_EQ(got.records[0].ResetNumber, QByteArray("0004"));
    EXPECT_EQ(got.records[1].ResetType, rtECopyMemory); // "PODRĘCZNEJ" wins over "ZEROWANIE BAZY"
    EXPECT_EQ(got.records[1].ResetReason, QByteArray("Serwis"));
    EXPECT_EQ(got.records[2].RecordType, fmrtEndOfData);
    EXPECT_EQ(got.records[2].Date, at(2014, 5, 7, 21, 40));
    EXPECT_EQ(got.records[3], report);
}

TEST(DailyReport, BadTaxLetterOrBrokenSaleBlockKeepsWhatWasRead)
{
    QStringList lines = reportLines({}, {});
    // Inserting at 9 puts the H line after the A rate and before the closing tilde line. The rate
    // read before it must survive.
    lines.insert(9, u(" PTU  H   5,00 %")); // ends the rates: H is no tax letter
    // After that insert, index 13 is the "SP.OP.A" line of the daily sale block.
    lines[13] = u(" SP.OP.A   bad");    // the sale block stops at an unreadable amount
    TDailyReportExtractor ex({}, TFormatSettings::polish());
    ex.SetLines(QStringLiteral("mem"), lines);
    RFMRecord report;
    ASSERT_NO_THROW(report = ex.Parse(QStringLiteral("mem"), false));
    EXPECT_EQ(report.PTU[0], QByteArray("23,00"));
    EXPECT_TRUE(report.Sale[0].isEmpty());
}

TEST(DailyReport, CumulativeBlockKeepsTheLastFigureOfEachLetter)
{
    const QStringList cumulative{u(" SP.OP.A   100,00"),   u(" Kwota PTU A   18,70"), u(" SP.OP.B   54,00"),
                                 u(" Kwota PTU C   1,20"), u(" Kwota PTU AFV   2,30"), u(" Kwota PTU H   1,00"),
                                 u(" SUMA PTU   22,20"),   u(" Należność:   PLN 1 900,00")};
    TDailyReportExtractor ex({}, TFormatSettings::polish());
    ex.SetLines(QStringLiteral("mem"), reportLines({}, {}, cumulative));
    const RFMRecord report = ex.Parse(QStringLiteral("mem"), false);
    // The tax line of a letter wins over its sale line; a letter outside A..G is passed over.
    EXPECT_EQ(report.TotalPTU, rates({{0, "18.70"}, {1, "54.00"}, {2, "1.20"}}));
    // The "AFV" line fills the invoice tax set instead, normalised to "2,3". "SUMA PTU" and
    // "Należność" give the totals from the beginning, with the thousands space and the zero
    // decimals dropped.
    EXPECT_EQ(report.TotalInvoicePTU, rates({{0, "2,3"}}));
    EXPECT_EQ(report.TotalTaxFromBegin, QByteArray("22,2"));
    EXPECT_EQ(report.TotalSaleFromBegin, QByteArray("1900"));
}

TEST(DailyReport, FilesWithoutADailyReportAreRejected)
{
    // A default-constructed extractor has no callback; these tests use only its errors and text
    // functions.
    TDailyReportExtractor ex;
    QStringList nine;
    for (int i = 0; i < 9; ++i)
        nine << u("§ line of text");
    ex.SetLines(QStringLiteral("nine"), nine);
    // Both entry points must fail with the same message on nine text lines.
    for (const auto &call : {std::function<void()>([&] { ex.Parse(QStringLiteral("nine"), false); }),
                             std::function<void()>([&] { ex.ParseDailyReportText(QStringLiteral("nine")); })}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), u("Błędny format pliku"));
        }
    }
    // Twelve lines without any marker characters are rejected too.
    QStringList noMark(12, u("plain text line"));
    ex.SetLines(QStringLiteral("plain"), noMark);
    EXPECT_THROW(ex.Parse(QStringLiteral("plain"), false), Exception);
    // A report whose printout header or end mark is missing.
    QStringList noStart = reportLines({}, {});
    // Replacing the "©" first line removes the printout start that the text extraction looks for.
    noStart[0] = u("x");
    ex.SetLines(QStringLiteral("nostart"), noStart);
    EXPECT_THROW(ex.ParseDailyReportText(QStringLiteral("nostart")), Exception);
}

TEST(DailyReport, TextSerialAndHashNumber)
{
    TDailyReportExtractor ex;
    const QString file = dataFile("ecopy_v400.txt");
    const QString text = ex.ParseDailyReportText(file);
    const QStringList lines = text.split(QLatin1String("\r\n"));
    EXPECT_TRUE(lines.first().startsWith(u("©"))) << text.toStdString();
    EXPECT_TRUE(lines.last().startsWith(u("000042 #001 KIEROWNIK"))) << text.toStdString();
    // Lines are joined by CRLF with none after the last line, so the split's last piece is the
    // number line.
    EXPECT_EQ(lines.size(), 46);
    EXPECT_EQ(ex.ExtractSerialNumber(file), u("ABC12345678"));
    // "Nr kontrolny 0123…": the first space lies in the first half, so "Nr" goes.
    EXPECT_EQ(ex.ExtractDailyHashNumber(file), u("kontrolny0123456789ABCDEF"));

    ex.SetLines(QStringLiteral("mem"), reportLines({}, {}));
    EXPECT_EQ(ex.ExtractSerialNumber(QStringLiteral("mem")), u("ABC12345678"));
    // Spaces are dropped from both numbers, and the control line loses its first word as described
    // above.
    EXPECT_EQ(ex.ExtractDailyHashNumber(QStringLiteral("mem")), u("12CD34EF"));
    ex.SetLines(QStringLiteral("none"), {u("nothing here")});
    // Without the marker lines, both functions return an empty string instead of throwing.
    EXPECT_EQ(ex.ExtractSerialNumber(QStringLiteral("none")), QString());
    EXPECT_EQ(ex.ExtractDailyHashNumber(QStringLiteral("none")), QString());
}

TEST(DailyReport, TaxiLabelAboveTheHeaderBelongsToThePrintout)
{
    QStringList lines = reportLines({}, {});
    // A line above the "©" header must stay part of the printout in both the report text and the
    // receipt text.
    lines.prepend(u("NR REJESTR. WX 12345"));
    TDailyReportExtractor ex;
    ex.SetLines(QStringLiteral("taxi"), lines);
    EXPECT_TRUE(ex.ParseDailyReportText(QStringLiteral("taxi")).startsWith(u("NR REJESTR.")));
    EXPECT_TRUE(ex.ExtractReceiptText(QStringLiteral("taxi"), 1, 40).startsWith(u("NR REJESTR.")));
}

TEST(DailyReport, ExtractReceiptText)
{
    TDailyReportExtractor ex;
    const QStringList lines{u("a"), u("©head"), u("body"), u("ˇ12:00"), u(" »ABC"), u("hash ¬"), u("‡")};
    ex.SetLines(QStringLiteral("mem"), lines);
    // The receipt text runs from the "©" line up to, but not including, the "ˇ" time line, and
    // each line ends with CRLF. An end past the last line gives the same result, and a reversed
    // range gives nothing.
    EXPECT_EQ(ex.ExtractReceiptText(QStringLiteral("mem"), 1, 6), u("©head\r\nbody\r\n"));
    EXPECT_EQ(ex.ExtractReceiptText(QStringLiteral("mem"), 1, 100), u("©head\r\nbody\r\n"));
    EXPECT_EQ(ex.ExtractReceiptText(QStringLiteral("mem"), 5, 6), QString()); // no "»" in range
    EXPECT_EQ(ex.ExtractReceiptText(QStringLiteral("mem"), 6, 1), QString());
    // StrContain returns the 1-based position of the first argument inside the second: "b" in
    // "abc" gives 2, and a miss gives 0.
    EXPECT_EQ(TDailyReportExtractor::StrContain(u("b"), u("abc")), 2);
    EXPECT_EQ(TDailyReportExtractor::StrContain(u("x"), u("abc")), 0);
}
