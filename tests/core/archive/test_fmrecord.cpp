/*
 * Tests the binary fiscal-memory record format. EncodeFMRecord writes a record-type byte and then
 * tagged values. DecodeFMRecord reads them into an existing RFMRecord and leaves the fields the
 * format does not store as they were; SaveFMRecToFile and LoadFromFMRecFromFile do the same
 * through a file. Records that end after the card close date still decode, while a cut inside a
 * value or a wrong tag byte throws EReadError and leaves the record unchanged. The predicates
 * classifying TFMRecordType values are counted over every kind. sampleRecord fills most fields
 * with non-default values, and clearUnstored resets the unstored ones in an expected record.
 */
#include "archive/fmrecord.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

RFMRecord sampleRecord()
{
    RFMRecord r;
    r.RecordType = fmrtNewDailyReport2017;
    r.Status.BeginDate = TDateTime(41000.5);
    r.Status.EndDate = TDateTime(41001.25);
    r.Status.BeginNo = 200;
    r.Status.EndNo = 70000;
    r.Status.PTUStat = {"23.00", "8.00", "5.00", "0.00", "100", "101", "101"};
    r.Status.FlatPTUUsed = {tsTax, tsFree, tsMix, tsZero, tsUnused, tsUnused, tsTax};
    r.Status.FlatPTUStat = {"a", "b", "c", "d", "e", "f", "g"};
    r.Currency.Name = "PLN";
    r.Currency.ChangeDate = TDateTime(40000);
    r.Currency.RecordDate = TDateTime(40000.75);
    r.Year = "14";
    r.Month = "05";
    r.Day = "07";
    r.ReportNumber = "0042";
    r.TotalSale = "1234.50";
    r.Sale = {"1.00", "2.00", "", "", "", "", "7.00"};
    r.TotalInvoicePTU[6] = "9.99";
    r.TotalInvoiceTaxFromBegin = "77.77";
    r.Date = TDateTime(41766.875);
    r.FreeRatesNames = "ZW";
    r.Card.CardNo = -1;
    r.Card.CloseDate = TDateTime(41767);
    // Values at the 8-, 16- and 32-bit limits make the encoder use each integer width.
    r.TaxType = {1, -1, 127, 128, -32768, 32768, -2147483647 - 1};
    r.PricingCount = 3;
    r.CanceledPricingCount = 1;
    r.Charge = "12.00";
    r.FiscalizationDate = TDateTime(40500);
    r.ECopyCRC = "1A2B3C4D";
    r.ResetType = rtALL;
    r.SaleAfterReset = true;
    r.FirstSale = TDateTime(41766.3);
    r.LastSale = TDateTime(41766.9);
    r.NormalTicketsCount = 5;
    r.DiscountTicketsWithRefoundCount = 6;
    r.DiscountTicketsWithoutRefoundCount = 7;
    r.ForeginTicketsCount = 8;
    r.SaleWithoutTax = "3.00";
    return r;
}

// Fields the file does not store: they keep what the target record held.
void clearUnstored(RFMRecord &r)
{
    // Only CardNo and CloseDate of the card are stored, so a fresh card keeps just those two.
    r.Status.PTUUsed = {};
    r.SumTotalInvoiceSale.clear();
    RFMCloseCard card;
    card.CardNo = r.Card.CardNo;
    card.CloseDate = r.Card.CloseDate;
    r.Card = card;
    r.CloseFiscalDate = TDateTime();
    r.FlatPTU = {};
    r.FlatPTUTotal.clear();
    r.FlatRateTotalSale.clear();
    r.FlatTotalSale.clear();
    r.PTUSign = 0;
    r.FlatPTUSign = 0;
}

} // namespace

TEST(FMRecordFile, IntegersUseTheSmallestFormAndRecordStartsWithItsType)
{
    RFMRecord r;
    r.RecordType = fmrtPTUChange;
    r.Status.BeginNo = 200;
    r.Status.EndNo = -1;
    r.Card.CardNo = 70000;
    const QByteArray b = EncodeFMRecord(r);
    EXPECT_EQ(b.left(2), QByteArray::fromHex("0206"));
    // type, two dates, then BeginNo and EndNo
    EXPECT_EQ(b.mid(2, 9), QByteArray::fromHex("110000000000000000"));
    // BeginNo 200 and EndNo -1 take far fewer bytes than the eight-byte dates before them.
    EXPECT_EQ(b.mid(20, 5), QByteArray::fromHex("03C80002FF"));
    // CardNo 70000 needs a wider form; it is found by search because its offset depends on the
    // fields before it.
    EXPECT_NE(b.indexOf(QByteArray::fromHex("0470110100")), -1);
}

TEST(FMRecordFile, RoundTripKeepsStoredFieldsAndLeavesTheOthers)
{
    const RFMRecord written = sampleRecord();
    RFMRecord target;
    // CloseFiscalDate and PTUSign are not stored, so the values preset here must survive decoding.
    target.CloseFiscalDate = TDateTime(99);
    target.PTUSign = 4;
    DecodeFMRecord(EncodeFMRecord(written), target);
    RFMRecord expected = written;
    clearUnstored(expected);
    expected.CloseFiscalDate = TDateTime(99);
    expected.PTUSign = 4;
    EXPECT_EQ(target, expected);

    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("0001.fmr"));
    SaveFMRecToFile(f, written);
    RFMRecord fromFile;
    LoadFromFMRecFromFile(f, fromFile);
    RFMRecord e2 = written;
    clearUnstored(e2);
    EXPECT_EQ(fromFile, e2);
}

TEST(FMRecordFile, LongStringsAreCutAndPolishTextSurvives)
{
    RFMRecord r;
    // Strings longer than 255 bytes are cut to 255.
    r.ReportNumber = QByteArray(300, '7');
    // Bytes above 0x7F are stored as they are, with no re-encoding.
    r.ResetReason = "Awaria zasilania \xA3\xB9\xEA"; // Windows-1250 "Łąę"
    RFMRecord back;
    DecodeFMRecord(EncodeFMRecord(r), back);
    EXPECT_EQ(back.ReportNumber, QByteArray(255, '7'));
    EXPECT_EQ(back.ResetReason, r.ResetReason);
}

TEST(FMRecordFile, OlderFilesEndAfterTheCardCloseDate)
{
    // A default record's optional tail: groups (a) to (g) with zero integers, empty strings.
    const int tail = 7 * 2 + (2 * 2 + 1) + 9 + (1 + 2 + 1) + (7 * 2 + 7) + 2 * 9 + (4 * 2 + 1);
    const QByteArray blank = EncodeFMRecord(RFMRecord());
    const QByteArray older = blank.left(blank.size() - tail);
    RFMRecord target = sampleRecord();
    // Fields in the remaining bytes are overwritten with defaults, e.g. an empty ReportNumber,
    // while tail fields such as TaxType keep the target's values.
    DecodeFMRecord(older, target);
    EXPECT_EQ(target.TaxType, sampleRecord().TaxType);
    EXPECT_EQ(target.SaleWithoutTax, sampleRecord().SaleWithoutTax);
    EXPECT_EQ(target.FirstSale, sampleRecord().FirstSale);
    EXPECT_EQ(target.ReportNumber, QByteArray());
    EXPECT_EQ(target.Card.CloseDate, TDateTime());
}

TEST(FMRecordFile, DamagedFilesRaiseAndLeaveTheRecord)
{
    const QByteArray good = EncodeFMRecord(sampleRecord());
    const RFMRecord before = sampleRecord();
    // Every cut inside a value fails; cuts between optional groups are accepted.
    int accepted = 0;
    // Every prefix from 0 bytes up to one byte short of the whole is tried; a refused prefix must
    // leave the record equal to before.
    for (qsizetype n = 0; n < good.size(); ++n) {
        RFMRecord r = before;
        try {
            DecodeFMRecord(good.left(n), r);
            ++accepted;
        } catch (const EReadError &) {
            EXPECT_EQ(r, before) << n;
        }
    }
    // Exactly 7 prefixes decode: those ending where an optional group would start.
    EXPECT_EQ(accepted, 7); // the starts of groups (a) to (g)

    const auto expectInvalid = [&](QByteArray bytes, const char *what) {
        RFMRecord r;
        try {
            DecodeFMRecord(bytes, r);
            ADD_FAILURE() << what;
        } catch (const EReadError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid property value")) << what;
        }
    };
    QByteArray badType = good;
    badType[0] = char(0x05);
    expectInvalid(badType, "integer type byte");
    QByteArray badKind = good;
    badKind[1] = char(27);
    expectInvalid(badKind, "record kind out of range");
    QByteArray badDate = good;
    badDate[2] = char(0x06);
    expectInvalid(badDate, "date type byte");
    // SaleAfterReset is the last byte of group (d), just before group (e)
    RFMRecord withFalse = sampleRecord();
    withFalse.SaleAfterReset = false;
    // 14 + 14 + 18 + 13 = 59 bytes from group (e) to the end; the byte just before them is
    // SaleAfterReset.
    const QByteArray tailFromE = EncodeFMRecord(withFalse).mid(EncodeFMRecord(withFalse).size() - (7 * 2 + 7 * 2 + 2 * 9 + (2 + 2 + 2 + 2 + 5)));
    QByteArray badBool = good;
    const qsizetype boolPos = good.size() - tailFromE.size() - 1;
    // Checks the expected byte at the computed position before corrupting it, so a layout change
    // fails here instead of testing the wrong byte.
    ASSERT_EQ(good[boolPos], char(0x09));
    badBool[boolPos] = char(0x0A);
    expectInvalid(badBool, "boolean byte");
}

TEST(FMRecordFile, DateStoredAsIntegerIsAccepted)
{
    QByteArray b = EncodeFMRecord(RFMRecord());
    // BeginDate: replace "11 + 8 bytes" by "03 + 2 bytes"
    b.replace(2, 9, QByteArray::fromHex("03C800"));
    RFMRecord r;
    DecodeFMRecord(b, r);
    EXPECT_EQ(r.Status.BeginDate, TDateTime(200));
}

TEST(FMRecordFile, MissingFileRaises)
{
    RFMRecord r;
    EXPECT_THROW(LoadFromFMRecFromFile(QStringLiteral("/nonexistent/0001.fmr"), r), Exception);
    // Record file names are the number padded to four digits.
    EXPECT_EQ(FMRecordFileName(7), QStringLiteral("0007.fmr"));
}

TEST(FMRecordType, KindClasses)
{
    int daily = 0, totals = 0, pharmacy = 0, resets = 0, cards = 0;
    // Every kind from 0 to FMRecordTypeCount - 1 is classified and counted.
    for (int i = 0; i < FMRecordTypeCount; ++i) {
        const auto t = TFMRecordType(i);
        daily += IsDailyReportType(t);
        totals += IsTotalsDailyReportType(t);
        pharmacy += IsPharmacyDailyReportType(t);
        resets += IsResetType(t);
        cards += IsCloseCardType(t);
        // Every totals or pharmacy kind is a daily report.
        if (IsTotalsDailyReportType(t) || IsPharmacyDailyReportType(t)) {
            EXPECT_TRUE(IsDailyReportType(t)) << i;
        }
    }
    // With 8 totals kinds and 4 pharmacy kinds all inside 9 daily kinds, at least 3 kinds must be
    // both totals and pharmacy.
    EXPECT_EQ(daily, 9);
    EXPECT_EQ(totals, 8);
    EXPECT_EQ(pharmacy, 4);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(cards, 3);
    EXPECT_TRUE(IsDailyReportType(fmrtNewDailyReport));
    EXPECT_FALSE(IsTotalsDailyReportType(fmrtNewDailyReport));
    EXPECT_FALSE(IsDailyReportType(fmrtNewDailyReport2016));
    EXPECT_FALSE(IsDailyReportType(fmrtStdDailyReport));
    EXPECT_TRUE(IsPharmacyDailyReportType(fmrtNewPhmDailyReport2017));
    EXPECT_TRUE(IsCloseCardType(fmrtCloseCard2014_));
    EXPECT_TRUE(IsResetType(fmrtRAMReset2013));
}
