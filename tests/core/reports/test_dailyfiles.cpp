// Daily report files written by SaveAll: layout per record kind, held-back resets, the
// trailer, close-card bodies and the end of fiscal mode.
#include "reportfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::testing;

namespace {

// Seven tax-rate strings, used both for the rate change and for the reports from twoReportsAndEnd.
const TTaxStrings Rates = letters({"23.00", "8.00", "5.00", "0.00", "100", "99.99", "101"});

// Fields common to every test. ReportDate is fixed so the output does not depend on today. The
// report file is range.txt in the temporary folder, which is why range.txt appears among the
// written files. Tests call this before Init.
void setUp(TDailyReportFormatter &f, const QTemporaryDir &dir)
{
    f.LineLen = 40;
    f.NIP = QStringLiteral("1234567890");
    f.FiscalNo = QStringLiteral("ABC12345678");
    f.IsFiscal = true;
    f.ReportDate = dt(2024, 3, 15);
    f.SetReportFileName(QDir(dir.path()).filePath(QStringLiteral("range.txt")));
}

std::vector<RFMRecord> twoReportsAndEnd()
{
    // Report 7 runs 61.50 + 54.00 + 20.00 = 135.50 gross. Tax is 11.50 on A at 23.00 plus 4.00 on
    // B at 8.00, which gives 15.50.
    RFMRecord r7 = daily(7, dt(2024, 3, 5, 20), Rates, {"61.50", "54.00", "", "20.00"}, "135.50", "15.50", "7");
    // A cancelled receipt, a database change and one reset, so report 7's file carries those
    // counters and the held-back reset body.
    r7.CancelledReceiptCount = "1";
    r7.CancelledReceiptTotal = "5.5";
    r7.DBChangeCount = "TAK";
    r7.ResetCount = "1";
    // The reset at 08:15 on Mar 5 falls between report 6 (Mar 4) and report 7 (Mar 5 20:00).
    // End-of-data comes last.
    return {
        rateChange(dt(2024, 3, 1, 10), {"23.00", "8.00", "5.00", "0.00", "100", "99.99", "101"}),
        daily(6, dt(2024, 3, 4, 21), Rates, {"123.00", "108.00", "", "", "10.00"}, "241.00", "31.00", "12"),
        reset(dt(2024, 3, 5, 8, 15), "3", "1"),
        r7,
        endOfData(dt(2024, 3, 6, 9)),
    };
}

} // namespace

TEST(DailyFiles, OneFilePerReportWithHeldBackResetAndTrailer)
{
    QTemporaryDir dir;
    TDailyReportFormatter f;
    setUp(f, dir);
    f.Init();
    feed(f, twoReportsAndEnd());
    // The folder is given with a trailing separator; file names are appended to it.
    f.SaveAll(dir.path() + QLatin1Char('/'), true);

    bool crlf = false;
    EXPECT_TRUE(sameLines(writtenLines(dir.filePath(QStringLiteral("0006.txt")), &crlf),
                          expectedLines(QStringLiteral("daily_0006.txt"))));
    EXPECT_TRUE(crlf);
    // The end of fiscal mode follows the last file and goes into none.
    EXPECT_TRUE(sameLines(writtenLines(dir.filePath(QStringLiteral("0007.txt"))),
                          expectedLines(QStringLiteral("daily_0007.txt"))));
    // The end-of-data text opens the formatter's own lines, while neither daily file's expected
    // text includes it.
    EXPECT_TRUE(f.Lines().first().contains(QStringLiteral("KONIEC TRYBU FISKALNEGO")));
    // Exactly the two report files plus range.txt. entryList sorts by name, so the list order is
    // fixed.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.txt")}, QDir::Files),
              (QStringList{QStringLiteral("0006.txt"), QStringLiteral("0007.txt"), QStringLiteral("range.txt")}));

    // Windows-1250 bytes, not UTF-8.
    QFile file(dir.filePath(QStringLiteral("0007.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so the same text written as UTF-8 would not match.
    EXPECT_TRUE(file.readAll().contains("Nale\xbfno\x9c\xe6:"));
}

// Expected lines laid out by hand from the layout rules, not taken from the formatter: a
// plain day, a day after a RAM reset (its body held back until after the report's counters)
// and a narrow line where labels and values no longer fit side by side and are joined.
TEST(DailyFiles, LaidOutByHand)
{
    // ab sets letters A and B, a sets only A. The other letters carry the same values as in the
    // rate changes fed with them.
    const TTaxStrings ab = letters({"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"});
    const TTaxStrings a = letters({"23.00", "99.99", "99.99", "99.99", "99.99", "99.99", "99.99"});
    // Report 2 comes after the reset at 08:15 the same day. 24.60 gross on A gives 4.60 tax.
    RFMRecord afterReset = daily(2, dt(2024, 3, 5, 21), a, {"24.60"}, "24.60", "4.60", "2");
    afterReset.ResetCount = "1";
    // 24.60 + 10.80 = 35.40 gross, and 4.60 + 0.80 = 5.40 tax.
    RFMRecord withCancelled = daily(3, dt(2024, 3, 4, 21), ab, {"24.60", "10.80"}, "35.40", "5.40", "4");
    withCancelled.CancelledReceiptCount = "1";
    withCancelled.CancelledReceiptTotal = "5.5";
    const struct
    {
        const char *expected, *file;
        int lineLen;
        std::vector<RFMRecord> records;
    } cases[] = {
        {"hand_plain_0003.txt", "0003.txt", 40,
         {rateChange(dt(2024, 3, 1, 10), {"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"}),
          daily(3, dt(2024, 3, 4, 21), ab, {"24.60", "10.80"}, "35.40", "5.40", "4")}},
        {"hand_reset_0002.txt", "0002.txt", 40,
         {rateChange(dt(2024, 3, 1, 10), {"23.00", "99.99", "99.99", "99.99", "99.99", "99.99", "99.99"}),
          daily(1, dt(2024, 3, 4, 21), a, {"12.30"}, "12.30", "2.30", "1"), reset(dt(2024, 3, 5, 8, 15), "3", "1"),
          afterReset}},
        {"hand_narrow_0003.txt", "0003.txt", 24,
         {rateChange(dt(2024, 3, 1, 10), {"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"}),
          withCancelled}},
    };
    for (const auto &c : cases) {
        // Names the expected file in any failure from this iteration.
        SCOPED_TRACE(c.expected);
        QTemporaryDir dir;
        TDailyReportFormatter f;
        setUp(f, dir);
        // Overrides setUp's width before Init. At 24 characters, labels and values are joined.
        f.LineLen = c.lineLen;
        f.Init();
        feed(f, c.records);
        f.SaveAll(dir.path() + QLatin1Char('/'), true);
        EXPECT_TRUE(sameLines(writtenLines(dir.filePath(QString::fromLatin1(c.file))),
                              expectedLines(QString::fromLatin1(c.expected))));
    }
}

TEST(DailyFiles, ReportNumberThatIsNotANumberEndsTheRun)
{
    QTemporaryDir dir;
    TDailyReportFormatter f;
    setUp(f, dir);
    // Only the report number differs from the valid report added first, so the throw can only come
    // from parsing "X1".
    RFMRecord bad = daily(1, dt(2024, 3, 4, 21), Rates, {"1.23"}, "1.23", "0.23", "1");
    bad.ReportNumber = "X1";
    f.Add(daily(1, dt(2024, 3, 3, 21), Rates, {"1.23"}, "1.23", "0.23", "1"));
    f.Add(bad);
    // The error propagates out of SaveAll instead of being written into a file.
    EXPECT_THROW(f.SaveAll(dir.path() + QLatin1Char('/'), true), EConvertError);
}

namespace {

RFMRecord closeCard(TFMRecordType type, int no, TDateTime date, const char *id, const char *crc)
{
    // Only the card fields that the close-card bodies print are set. Empty id and CRC strings are
    // allowed.
    RFMRecord r;
    r.RecordType = type;
    r.Card.CardNo = no;
    r.Card.CloseDate = date;
    r.Card.ID = id;
    r.ECopyCRC = crc;
    return r;
}

} // namespace

// Close-card bodies of each kind before the next report, the 2013 label on one line or two,
// and a closed memory without the end-of-data record: its text opens the last file.
TEST(DailyFiles, CloseCardsAndClosedMemoryWithoutEndRecord)
{
    QTemporaryDir dir;
    TDailyReportFormatter f;
    setUp(f, dir);
    // Closed memory with no end-of-data record in the feed. Per the test's comment, the closing
    // text opens the last file.
    f.IsClosed = true;
    const TTaxStrings rates = letters({"23.00", "99.99", "99.99", "99.99", "99.99", "99.99", "99.99"});
    auto report = [&](int no, TDateTime d) { return daily(no, d, rates, {"12.30"}, "12.30", "2.30", "1"); };
    RFMRecord r2 = report(2, dt(2024, 4, 2, 20));
    // A copy CRC on report 2, which sits between the 2013 cards.
    r2.ECopyCRC = "FFEE0011";
    // A 2014 card spanning printouts 100 to 250, from Apr 2 08:00 to Apr 3 06:59.
    RFMRecord withPrintouts = closeCard(fmrtCloseCard2014_, 4, dt(2024, 4, 3, 7), "K4", "0102");
    withPrintouts.Card.FirstPrintoutDate = dt(2024, 4, 2, 8);
    withPrintouts.Card.LastPrintoutDate = dt(2024, 4, 3, 6, 59);
    withPrintouts.Card.FirstPrinoutNo = 100;
    withPrintouts.Card.LastPrinoutNo = 250;
    f.Init();
    feed(f, {
                rateChange(dt(2024, 4, 1, 9), {"23.00", "99.99", "99.99", "99.99", "99.99", "99.99", "99.99"}),
                report(1, dt(2024, 4, 1, 20)),
                closeCard(fmrtCloseCard, 1, dt(2024, 4, 2, 8), "", ""),
                closeCard(fmrtCloseCard2013, 2, dt(2024, 4, 2, 9, 30), "AB12", "1A2B3C4D"),
                r2,
                closeCard(fmrtCloseCard2013, 3, dt(2024, 4, 2, 21), "KARTA-XYZ", "AA"),
                withPrintouts,
                closeCard(fmrtCloseCard2014_, 5, dt(2024, 4, 3, 7, 30), "K5", ""),
                report(3, dt(2024, 4, 3, 20)),
            });
    f.SaveAll(dir.path() + QLatin1Char('/'), true);
    // The feed holds reports 1–3, so one file per report is compared, each against the expected
    // file with the "cards_" prefix.
    for (const char *name : {"0001.txt", "0002.txt", "0003.txt"})
        EXPECT_TRUE(sameLines(writtenLines(dir.filePath(QString::fromLatin1(name))),
                              expectedLines(QStringLiteral("cards_") + QString::fromLatin1(name))))
            << name;
}

// Layout variants of one daily report: pharmacy with invoices (version 1), a taximeter with
// flat rates, and a ticket device with the newest cumulative block (version 3).
TEST(DailyFiles, LayoutVariants)
{
    struct Case
    {
        const char *expected;
        int number;
        std::function<void(TDailyReportFormatter &)> options;
        // The rate change is fed before the report, so each report is laid out under its own
        // rates.
        RFMRecord rates, report;
    };
    std::vector<Case> cases;
    {
        const TTaxStrings ptu = letters({"8.00", "98.99", "99.99", "99.99", "99.99", "99.99", "99.99"});
        RFMRecord r = daily(12, dt(2024, 6, 10, 20), ptu, {"21.60", "5.00"}, "26.60", "1.60", "4");
        r.TotalInvoice = letters({"10.80"});
        // Invoice sale 10.80 with 0.80 tax: the A letter at 8.00.
        r.TotalInvoiceSale = "10.80";
        r.TotalInvoiceTax = "0.80";
        r.InvoiceCount = "1";
        r.Charge = "3.5";
        r.PricingCount = 2;
        r.FirstSale = dt(2024, 6, 10, 8, 5);
        r.LastSale = dt(2024, 6, 10, 19, 55);
        cases.push_back({"variant_pharmacy_v1.txt", 12,
                         [](TDailyReportFormatter &f) {
                             f.PharmacyVersion = true;
                             f.AddInvoice = true;
                             f.DailyReportVersion = 1;
                         },
                         rateChange(dt(2024, 6, 1), {"8.00", "98.99", "99.99", "99.99", "99.99", "99.99", "99.99"}), r});
    }
    {
        const TTaxStrings ptu = letters({"23.00", "8.00", "8.00", "99.98", "98.99", "99.99", "99.99"});
        RFMRecord r = daily(3, dt(2024, 6, 11, 20), ptu, {"12.30", "10.80", "21.60", "7.00", "2.00"}, "53.70", "4.70", "5");
        // Per-letter tax kinds, copied onto the rate change so both records agree.
        r.TaxType = {0, 3, 3, 4, 0, 0, 0};
        RFMRecord rates = rateChange(dt(2024, 6, 1), {"23.00", "8.00", "8.00", "99.98", "98.99", "99.99", "99.99"});
        rates.TaxType = r.TaxType;
        cases.push_back({"variant_taxi_flat.txt", 3, [](TDailyReportFormatter &f) { f.TaxiVersion = true; }, rates, r});
    }
    {
        const TTaxStrings ptu = letters({"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"});
        RFMRecord r = daily(20, dt(2024, 6, 12, 20), ptu, {"24.60"}, "24.60", "4.60", "2");
        // No flat-rate texts are set, as in records read back from ".fmr" files.
        r.SaleWithoutTax = "15";
        r.NormalTicketsCount = 3;
        r.DiscountTicketsWithRefoundCount = 1;
        r.ForeginTicketsCount = 2;
        r.TotalPTU = letters({"460.00", "80.00"});
        r.TotalTaxFromBegin = "540.00";
        r.TotalSaleFromBegin = "3000";
        r.PTUSign = 0b11;
        // Flat-rate texts absent, as in records read back from ".fmr" files.
        cases.push_back({"variant_ticket_v3.txt", 20,
                         [](TDailyReportFormatter &f) {
                             f.TicketVersion = true;
                             f.AddTotals = true;
                             f.DailyReportVersion = 3;
                         },
                         rateChange(dt(2024, 6, 1), {"23.00", "8.00", "99.99", "99.99", "99.99", "99.99", "99.99"}), r});
    }
    for (Case &c : cases) {
        QTemporaryDir dir;
        TDailyReportFormatter f;
        setUp(f, dir);
        // Cleared after setUp, and the variant options are applied after that, so a variant could
        // set it again.
        f.IsFiscal = false;
        c.options(f);
        feed(f, {c.rates, c.report});
        f.SaveAll(dir.path() + QLatin1Char('/'), true);
        // "%4.4d" zero-pads to four digits: 12 becomes "0012.txt", 3 becomes "0003.txt", 20
        // becomes "0020.txt".
        EXPECT_TRUE(sameLines(writtenLines(dir.filePath(QString::asprintf("%4.4d.txt", c.number))),
                              expectedLines(QString::fromLatin1(c.expected))))
            << c.expected;
    }
}

// Opening a folder again writes nothing: only a missing or changed file is written anew,
// whole, and no temporary file stays behind.
TEST(DailyFiles, SaveAllAgainWritesOnlyMissingOrStaleFiles)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Each call builds a fresh formatter from the same records, as opening the folder again would.
    auto saveAll = [&] {
        TDailyReportFormatter f;
        setUp(f, dir);
        f.Init();
        feed(f, twoReportsAndEnd());
        f.SaveAll(folder, true);
    };
    saveAll();
    const QStringList names{QStringLiteral("0006.txt"), QStringLiteral("0007.txt"), QStringLiteral("range.txt")};
    QMap<QString, QByteArray> first;
    // Every file gets this old timestamp after the first run, so any rewrite shows up as a changed
    // modification time.
    const QDateTime old(QDate(2020, 1, 1), QTime(12, 0));
    for (const QString &name : names) {
        QFile file(folder + name);
        // setFileTime works on an open file, so each file is opened here, read once, and its first
        // contents kept.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        first.insert(name, file.readAll());
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    auto modified = [&](const QString &name) { return QFileInfo(folder + name).lastModified() != old; };

    saveAll();
    // Second run: even identical contents must not be rewritten.
    for (const QString &name : names)
        EXPECT_FALSE(modified(name)) << qPrintable(name);

    // One daily file damaged, the other gone: both come back as they were; the rest stays.
    {
        QFile damaged(folder + QStringLiteral("0006.txt"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("uszkodzony");
        // The damaged file keeps the old timestamp, so it can only be caught by its contents, not
        // by its time.
        ASSERT_TRUE(damaged.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("0007.txt")));
    saveAll();
    for (const QString &name : names) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        // Both daily files come back byte for byte as first written.
        EXPECT_EQ(file.readAll(), first.value(name)) << qPrintable(name);
    }
    // 0006.txt was rewritten; range.txt, whose contents did not change, was not.
    EXPECT_TRUE(modified(QStringLiteral("0006.txt")));
    EXPECT_FALSE(modified(QStringLiteral("range.txt")));
    // Hidden files are listed too, so a leftover temporary file would add an entry beyond the
    // three names.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{names[0], names[1], names[2]}));
}
