// The taximeter's request packets and the decoding of its answers, without a device.
#include "common/errors.h"
#include "taxi/taxicomm.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

using Fields = QList<QByteArray>;

// Builds an expected date from its parts; the tests pass only valid dates, since the result of
// encode is dereferenced without a check.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return *TDateTime::encode(y, mo, d, h, mi);
}

// Wraps the fields into an answer with the given code and decodes it into start, which is taken by
// value so the caller's record stays as it was; the tests pair code 129 and version 0 with the
// older layout, and code 130 and version 2 with the newer one.
RFMRecord decoded(const QByteArray &code, const Fields &fields, int version = 0, RFMRecord start = {})
{
    TCorvaTaxiComm::DecodeFMPacket(TCorvaTaxiComm::BuildAnswer(code, fields), version, start);
    return start;
}

// A daily report answer: kind 10 and its fields in the device's order.
Fields dailyReport(const QByteArray &date, const QByteArray &flags, const QByteArray &number,
                   const QByteArray &dbChanges = "3", const QByteArray &firstSale = "02-01-2014 06:10",
                   const QByteArray &lastSale = "02-01-2014 21:40")
{
    // Field positions as the tests read them: 2 and 3 are the receipt counts, 4 the flags, 5 the
    // cancelled total, 6 to 12 the seven totals, 13 the report number, 14 and 15 the printout
    // count and last printout, 16 and 17 the tax and sale totals in hundredths, 18 the goods base
    // changes, 20 and 21 the first and last sale; 19 is not checked.
    return {"10",     date,    "42",   "1",     flags,     "250", "12345", "800", "0", "0", "0", "0", "0",
            number,   "57",    "311",  "2308",  "13145",   dbChanges, "x", firstSale, lastSale};
}

} // namespace

TEST(TaxiPackets, RequestsAndTheirCheckValues)
{
    struct Case
    {
        QByteArray text;
        QByteArray expected;
        // An empty check skips the CRC comparison for that case.
        QByteArray check;
    };
    // Each request is six fields, each ending in a carriage return; a negative record number such
    // as -5 goes out as 0, and in the date range the added 0.5 of a day is 12:00, which is why the
    // packet reads 12:00:00 rather than the lower bound's 08:30.
    const Case cases[] = {
        {TCorvaTaxiComm::CreateReadNipPacket(), "100\r113\r0\r0\r0\r0\r", "00"},
        {TCorvaTaxiComm::CreateReadUniqueIDPacket(), "100\r131\r0\r0\r0\r0\r", ""},
        {TCorvaTaxiComm::CreateReadFiscalInfoPacket(), "100\r132\r0\r0\r0\r0\r", ""},
        {TCorvaTaxiComm::CreateReadFMPacket(1), "100\r129\r0\r1\r0\r0\r", "08"},
        {TCorvaTaxiComm::CreateReadFMPacket(-5), "100\r129\r0\r0\r0\r0\r", ""},
        // By dates: the date of the lower bound with the time of day of the upper one.
        {TCorvaTaxiComm::CreateReadFMPacket(at(2014, 2, 1, 8, 30), TDateTime(at(2014, 3, 5).value() + 0.5)),
         "100\r129\r1\r2014-02-01 12:00:00\r0\r0\r", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.text, c.expected);
        if (!c.check.isEmpty()) {
            EXPECT_EQ(TCorvaTaxiComm::CRC(c.text), c.check) << c.text.toStdString();
        }
    }
    // A framed packet is the text between 0x02 and 0x03, with its two-character check value just
    // before the end byte.
    EXPECT_EQ(TCorvaTaxiComm::BuildPacket(TCorvaTaxiComm::CreateReadNipPacket()),
              QByteArray("\x02" "100\r113\r0\r0\r0\r0\r" "00\x03"));
}

TEST(TaxiPackets, SimpleAnswers)
{
    // The NIP comes from the first field with its surrounding spaces trimmed; the second field is
    // ignored.
    EXPECT_EQ(TCorvaTaxiComm::DecodeNIPPacket(TCorvaTaxiComm::BuildAnswer("113", {" 5260250274 ", "x"})),
              QByteArray("5260250274"));
    EXPECT_EQ(TCorvaTaxiComm::DecodeReadUniquePacket(TCorvaTaxiComm::BuildAnswer("131", {"TAX12345678"})),
              QByteArray("TAX12345678"));
    // Another answer's code, or nothing at all, gives an empty text.
    EXPECT_EQ(TCorvaTaxiComm::DecodeReadUniquePacket(TCorvaTaxiComm::BuildAnswer("113", {"TAX12345678"})),
              QByteArray());
    EXPECT_EQ(TCorvaTaxiComm::DecodeNIPPacket(QByteArray()), QByteArray());

    // Only the start date parses; the unparsable stop field leaves StopFiscalDate null instead of
    // throwing.
    const TFiscalInfo info =
        TCorvaTaxiComm::DecodeFiscalInfoPacket(TCorvaTaxiComm::BuildAnswer("132", {"02-01-2014 10:15", "bad"}));
    EXPECT_EQ(info.StartFiscalDate, at(2014, 1, 2, 10, 15));
    EXPECT_TRUE(info.StopFiscalDate.isNull());
    // An answer with code 131 is not a fiscal info answer, so both dates stay null.
    const TFiscalInfo none = TCorvaTaxiComm::DecodeFiscalInfoPacket("\x02" "131\r");
    EXPECT_TRUE(none.StartFiscalDate.isNull());
    EXPECT_TRUE(none.StopFiscalDate.isNull());
}

TEST(TaxiPackets, Conversions)
{
    // ConvertValue reads an integer count of hundredths: 12345 becomes 123.45 and 0 becomes 0.00.
    EXPECT_EQ(TCorvaTaxiComm::ConvertValue("12345"), QByteArray("123.45"));
    EXPECT_EQ(TCorvaTaxiComm::ConvertValue("0"), QByteArray("0.00"));
    // An empty rate stays empty rather than becoming 0.00, as the empty rate slot in the rate
    // change test relies on.
    EXPECT_EQ(TCorvaTaxiComm::ConvertTaxFormat(""), QByteArray());
    EXPECT_EQ(TCorvaTaxiComm::ConvertTaxFormat("800"), QByteArray("8.00"));
    EXPECT_EQ(TCorvaTaxiComm::ConvertTaxFormat("2300"), QByteArray("23.00"));
    EXPECT_EQ(TCorvaTaxiComm::ConvertToTaxType("131"), 131);
    // Non-numeric input throws EConvertError in both the tax type and the value conversion.
    EXPECT_THROW(TCorvaTaxiComm::ConvertToTaxType("x"), EConvertError);
    EXPECT_THROW(TCorvaTaxiComm::ConvertValue("abc"), EConvertError);
}

TEST(TaxiRecords, DailyReportOfTheOlderLayout)
{
    // Flags 40960: bits 13 (goods base changed) and 15 (the report closed the fiscal mode).
    const RFMRecord r = decoded("129", dailyReport("02-01-2014 22:05", "40960", "1"));
    // 129 is the answer code; the record kind comes from the first field, 10.
    EXPECT_EQ(r.RecordType, fmrtNewDailyReport);
    EXPECT_EQ(r.Date, at(2014, 1, 2, 22, 5));
    EXPECT_EQ(r.ReceiptCount, QByteArray("42"));
    EXPECT_EQ(r.CancelledReceiptCount, QByteArray("1"));
    // With bit 13 set, the older layout reports the change count as the text TAK and ignores the
    // dbChanges field "3".
    EXPECT_EQ(r.DBChangeCount, QByteArray("TAK"));
    // Bit 15 makes the report's own date the closing date of the fiscal mode.
    EXPECT_EQ(r.CloseFiscalDate, r.Date);
    EXPECT_EQ(r.CancelledReceiptTotal, QByteArray("2.50"));
    EXPECT_EQ(r.Total[0], QByteArray("123.45"));
    EXPECT_EQ(r.Total[1], QByteArray("8.00"));
    EXPECT_EQ(r.Total[2], QByteArray("0.00"));
    EXPECT_EQ(r.Total[6], QByteArray("0.00"));
    EXPECT_EQ(r.ReportNumber, QByteArray("1"));
    EXPECT_EQ(r.PrintoutCount, QByteArray("57"));
    EXPECT_EQ(r.LastPrintoutNo, QByteArray("311"));
    // 2308 and 13145 hundredths give 23.08 and 131.45.
    EXPECT_EQ(r.TotalTax, QByteArray("23.08"));
    EXPECT_EQ(r.TotalSale, QByteArray("131.45"));
    EXPECT_EQ(r.FirstSale, at(2014, 1, 2, 6, 10));
    EXPECT_EQ(r.LastSale, at(2014, 1, 2, 21, 40));
    // Report 1 of the older layout dates the fiscalisation itself.
    EXPECT_EQ(r.FiscalizationDate, r.Date);
}

TEST(TaxiRecords, DailyReportOfTheNewerLayout)
{
    // before carries dates from earlier records; the decoder must keep the fiscalisation date and
    // clear the closing date.
    RFMRecord before;
    before.FiscalizationDate = at(2013, 5, 5);
    before.CloseFiscalDate = at(2013, 6, 6);
    // Flags 8192 set bit 13 alone, so there is no closing date, and in this layout report number 1
    // does not set the fiscalisation date.
    const RFMRecord r = decoded("130", dailyReport("03-01-2014 22:05", "8192", "1", "4", "", "01-01-0100 00:00"),
                                2, before);
    EXPECT_EQ(r.DBChangeCount, QByteArray("4")); // the field replaces the flag's "TAK"
    EXPECT_TRUE(r.CloseFiscalDate.isNull());
    EXPECT_EQ(r.FiscalizationDate, at(2013, 5, 5)); // not taken from the report
    EXPECT_TRUE(r.FirstSale.isNull());               // empty field
    EXPECT_TRUE(r.LastSale.isNull());                // year 100
}

TEST(TaxiRecords, ResetsByTheLengthOfTheirDate)
{
    struct Case
    {
        QByteArray date, flag, sale;
        TFMRecordType type;
        TDateTime when;
        QByteArray dbCount;
        std::uint16_t resetType;
        bool saleAfter;
    };
    // The kind is chosen by the date's length: ten characters give fmrtRAMReset and sixteen give
    // fmrtRAMReset2013; flag 2 yields change count 1 and rtRAMFiscal, flag 1 yields rtReceipt, and
    // an unreadable flag falls back to rtRAMFiscal without throwing.
    const Case cases[] = {
        {"01-02-2014", "2", "0", fmrtRAMReset, at(2014, 2, 1), "1", rtRAMFiscal, false},
        {"01-02-2014 10:15", "1", "7", fmrtRAMReset2013, at(2014, 2, 1, 10, 15), "", rtReceipt, true},
        {"01-02-2014 10:15", "x", "", fmrtRAMReset2013, at(2014, 2, 1, 10, 15), "", rtRAMFiscal, false},
    };
    for (const Case &c : cases) {
        // After the kind come the date, reason, reset number, flag and sale count; a count of 7
        // sets SaleAfterReset, while 0 or an empty field does not.
        const RFMRecord r = decoded("129", {"12", c.date, "Awaria", "3", c.flag, c.sale});
        EXPECT_EQ(r.RecordType, c.type) << c.date.toStdString();
        EXPECT_EQ(r.Date, c.when);
        EXPECT_EQ(r.ResetReason, QByteArray("Awaria"));
        EXPECT_EQ(r.ResetNumber, QByteArray("3"));
        EXPECT_EQ(r.ResetDBCount, c.dbCount);
        EXPECT_EQ(r.ResetType, c.resetType);
        EXPECT_EQ(r.SaleAfterReset, c.saleAfter);
    }
}

TEST(TaxiRecords, RateChangeWithFlatRates)
{
    // After the kind, the date and four unchecked fields come seven rates in hundredths and then
    // seven tax type numbers.
    const RFMRecord r = decoded("129", {"11", "05-01-2014 08:00", "a", "b", "c", "d",      //
                                        "2300", "800", "9998", "9998", "", "10000", "0", //
                                        "1", "1", "3", "131", "0", "2", "1"});
    EXPECT_EQ(r.RecordType, fmrtPTUChange);
    EXPECT_EQ(r.Date, at(2014, 1, 5, 8, 0));
    const TTaxStrings ptu = {"23.00", "8.00", "99.98", "99.98", "", "100.00", "0.00"};
    EXPECT_EQ(r.PTU, ptu);
    const TTaxInts types = {1, 1, 3, 3, 0, 2, 1}; // 131 AND 127 is 3
    EXPECT_EQ(r.TaxType, types);
    // The tax type x makes the whole decode throw, although the fields after it are absent.
    EXPECT_THROW(decoded("129", {"11", "05-01-2014 08:00", "a", "b", "c", "d", "2300", "", "", "", "", "", "",
                                 "x"}),
                 EConvertError);
}

TEST(TaxiRecords, CurrencyAndOtherKinds)
{
    RFMRecord before;
    before.Currency.RecordDate = at(2010, 1, 1);
    // Zeros in year, month, day, hour and minute mean the first currency setting, which keeps the
    // record date already held in before.
    RFMRecord first = decoded("129", {"15", "x", "PLN", "0", "0", "0", "0", "0"}, 0, before);
    EXPECT_EQ(first.RecordType, fmrtFirstCurrencySet);
    EXPECT_EQ(first.Currency.Name, QByteArray("PLN"));
    EXPECT_EQ(first.Currency.RecordDate, at(2010, 1, 1));

    // Nonzero parts make a currency change dated from them: year 15, month 1, day 1, hour 0 and
    // minute 5 give 2015-01-01 00:05.
    const RFMRecord change = decoded("129", {"15", "x", "EUR", "15", "1", "1", "0", "5"});
    EXPECT_EQ(change.RecordType, fmrtCurrencyChange);
    EXPECT_EQ(change.Currency.RecordDate, at(2015, 1, 1, 0, 5));
    // An unreadable month throws.
    EXPECT_THROW(decoded("129", {"15", "x", "EUR", "15", "y", "1", "0", "5"}), EConvertError);

    // For kinds 14 and 25, only the record type is checked here.
    EXPECT_EQ(decoded("129", {"14", "1", "2", "3", "4", "5", "6", "7"}).RecordType, fmrtCurrencyDeclaration);
    EXPECT_EQ(decoded("129", {"25"}).RecordType, fmrtEndOfData);
    // An unknown kind leaves the record as it was.
    EXPECT_EQ(decoded("129", {"99", "01-02-2014"}, 0, change), change);
}

TEST(TaxiRecords, AnswerOfAnotherCodeIsRefused)
{
    RFMRecord r;
    // The decoder throws an Exception rather than returning a status, and the test checks its
    // message text.
    try {
        TCorvaTaxiComm::DecodeFMPacket(TCorvaTaxiComm::BuildAnswer("131", {"10"}), 0, r);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Błędna odpowiedź z kasy"));
    }
}

TEST(TaxiPackets, ResynchronisedOnTheLastFrameStart)
{
    // A complete answer comes back unchanged.
    const QByteArray whole = TCorvaTaxiComm::BuildAnswer("129", {"25"});
    EXPECT_EQ(TCorvaTaxiComm::Resynchronised(whole), whole);
    // A broken frame start before a complete answer is discarded, and the output keeps everything
    // from the last 0x02 on.
    EXPECT_EQ(TCorvaTaxiComm::Resynchronised("\x02" "129\r10\r02-01" + whole), whole);
    // Bytes before the only frame start are dropped.
    EXPECT_EQ(TCorvaTaxiComm::Resynchronised("12\r" + whole), whole);
    // With no 0x02 at all, the input is returned as it is.
    EXPECT_EQ(TCorvaTaxiComm::Resynchronised("12\r\x03"), QByteArray("12\r\x03"));
}
