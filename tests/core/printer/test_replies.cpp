/*
 * Tests the decoders for printer replies: the unique number, the version text, the two fiscal
 * memory info replies, every fiscal memory record kind, and the error text table. Most record
 * tests build the reply with BuildFMRecordReply and compare it to literal wire text. They then
 * decode it with DecodeFMRecordReply into a fresh RFMRecord and require equality, so both
 * directions follow one field layout. A failed conversion must throw EConvertError and leave the
 * target record unchanged, while a checksum mismatch shows only in the returned TFMRecordDecode.
 */
#include "common/errors.h"
#include "printer/errortable.h"
#include "printer/replies.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace velmor;

namespace {
// Same framing as in the command tests: the payload goes between ESC P and ESC \.
QByteArray esc(const QByteArray &s)
{
    return QByteArray("\x1bP") + s + "\x1b\\";
}
// Dereferences the result of TDateTime::encode directly, so it is called here only with real
// calendar dates.
TDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *TDateTime::encode(y, mo, d, h, mi, s);
}
} // namespace

TEST(PrinterReplies, UniqueNumberAndVersion)
{
    // The number is whatever follows the last '/'. A framed reply without a slash, and the
    // unframed "/" and "/x", all give an empty result.
    EXPECT_EQ(DecodeUniqueNoReply(esc("1#U/ABC1234567890")), QByteArray("ABC1234567890"));
    EXPECT_EQ(DecodeUniqueNoReply(esc("a/b/ABC12345678")), QByteArray("ABC12345678"));
    EXPECT_EQ(DecodeUniqueNoReply(esc("ABC12345678")), QByteArray());
    EXPECT_EQ(DecodeUniqueNoReply("/"), QByteArray());
    EXPECT_EQ(DecodeUniqueNoReply("/x"), QByteArray());

    // In these cases true reads the text after "#R" and false the text after "#V". For the "#V"
    // form, fiscal and appl take its first two '/' fields.
    EXPECT_EQ(DecodeVersion(esc("1#RQZ E/3.01"), true).text, QByteArray("QZ E/3.01"));
    const TVersionReply v = DecodeVersion(esc("1#VFW 2.0/APP 3.1/rest"), false);
    EXPECT_EQ(v.text, QByteArray("FW 2.0/APP 3.1/rest"));
    EXPECT_EQ(v.fiscal, QByteArray("FW 2.0"));
    EXPECT_EQ(v.appl, QByteArray("APP 3.1"));
    EXPECT_TRUE(DecodeVersion(esc("nothing"), true).text.isEmpty());
    EXPECT_EQ(DecodeVersion("#Rcut", true).text, QByteArray("cut"));
}

TEST(PrinterReplies, FiscalMemoryInfo)
{
    TFiscalMemoryInfo in;
    in.MemorySize = 128;
    in.RecordSize = 32;
    in.FiscalState = fsFiscalClose;
    in.UniqueNO = QStringLiteral("ABC12345678");
    in.NIP = QStringLiteral("1234567890");
    in.DailyReportCount = 812;
    in.FiscalizationDate = dt(2020, 1, 2, 3, 4, 5);
    in.CurrencyName = QStringLiteral("PLN");
    in.ProducerOptions = 3;
    in.LogCount = 7;
    TFiscalMemoryInfo out;
    // Both replies are built from the same record and decoded into a fresh one, so out must equal
    // in field by field, the fiscalization date included.
    DecodeFiscalMemoryInfo1(BuildFiscalMemoryInfo1Reply(in), out);
    EXPECT_TRUE(DecodeFiscalMemoryInfo2(BuildFiscalMemoryInfo2Reply(in), out));
    EXPECT_EQ(out, in);

    // An unreadable second reply gives -1 in all nine fields, the first group stays.
    EXPECT_FALSE(DecodeFiscalMemoryInfo2(esc("8$I1\rx\r"), out));
    EXPECT_EQ(out.LogCount, -1);
    EXPECT_EQ(out.ProducerOptions, -1);
    // DailyReportCount belongs to the first group, so it keeps the 812 decoded earlier.
    EXPECT_EQ(out.DailyReportCount, 812);

    // The first group converts strictly.
    TFiscalMemoryInfo bad;
    // A non-numeric field, a missing marker and an out-of-range fiscal state all throw. The second
    // group instead falls back to -1.
    EXPECT_THROW(DecodeFiscalMemoryInfo1(esc("1$I12x\r"), bad), EConvertError);
    EXPECT_THROW(DecodeFiscalMemoryInfo1(esc("no marker"), bad), EConvertError);
    EXPECT_THROW(DecodeFiscalMemoryInfo1(esc("1$I1\r1\r7\r"), bad), EConvertError); // fiscal state 7
}

namespace {

// Sets the kind and the six time fields, which go on the wire as the "26;3;5;14;7;0;" stamp used
// below.
RFMRecord stamped(TFMRecordType t)
{
    RFMRecord r;
    r.RecordType = t;
    r.Year = "26";
    r.Month = "3";
    r.Day = "5";
    r.Hour = "14";
    r.Minute = "7";
    r.Second = "0";
    return r;
}

// Fills the totals shared by the long report kinds. TotalPTU[6] is left empty, so the wire shows
// "-" in its place and the decoder must turn that back into an empty field.
void fillTotals(RFMRecord &r)
{
    r.ReceiptCount = "12";
    r.CancelledReceiptCount = "1";
    r.DBChangeCount = "2";
    r.ReportNumber = "5";
    r.TotalSale = "100.00";
    r.TotalTax = "23.00";
    r.PrintoutCount = "30";
    r.ResetNumber = "0";
    r.LastReceipt = "12";
    r.LastPrintoutNo = "31";
    r.CancelledReceiptTotal = "0.00";
    for (int i = 0; i < 7; ++i) {
        r.Total[i] = QByteArray::number(i) + ".00";
        r.TotalPTU[i] = i == 6 ? QByteArray() : QByteArray::number(i + 1) + ".50";
        r.TotalInvoice[i] = QByteArray::number(i * 2);
        r.TotalInvoicePTU[i] = QByteArray::number(i * 3);
    }
    r.TotalTaxFromBegin = "1000.00";
    r.TotalSaleFromBegin = "5000.00";
    r.TotalInvoiceTaxFromBegin = "10.00";
    r.TotalInvoiceSaleFromBegin = "50.00";
    r.InvoiceCount = "4";
    r.TotalInvoiceSale = "40.00";
    r.TotalInvoiceTax = "9.20";
}

} // namespace

// Every record kind as the printer sends it, written out from the field layouts: the device
// side builds exactly these bytes and the driver reads them back into the same record.
TEST(PrinterReplies, EveryRecordKindOnTheWire)
{
    // type is the kind the decoder must report. flags and macedonian are passed to
    // BuildFMRecordReply, and macedonian is passed to the decoder too.
    struct Case
    {
        TFMRecordType type;
        QByteArray flags;
        bool macedonian;
        QByteArray wire; // between ESC P and ESC \, check digits included
    };
    // The totals kinds share their middle; a priced report adds "6;" (pricing count), "1.50/"
    // (charge) and "2;" (cancelled pricings) around it.
    const QByteArray stamp = "26;3;5;14;7;0;";
    // Reads as 12 receipts, 1 cancelled, 2 DB changes, report 5, sale 100.00 and tax 23.00, 30
    // printouts, reset 0, last receipt 12 and last printout 31.
    const QByteArray head = "12;1;2;5;100.00/23.00/30;0;12;31;";
    // The fields are the seven Total values, six TotalPTU values and "-" for the empty seventh,
    // and the two from-begin sums. Then come TotalInvoice (i*2), TotalInvoicePTU (i*3), the
    // invoice from-begin sums, invoice count 4, and the invoice sale and tax.
    const QByteArray totals = "0.00/1.00/2.00/3.00/4.00/5.00/6.00/1.50/2.50/3.50/4.50/5.50/6.50/-/1000.00/5000.00/"
                              "0/2/4/6/8/10/12/0/3/6/9/12/15/18/10.00/50.00/4;0;40.00/9.20/0/0/0/0/0/0/0/0\r";
    const QByteArray sales = "26;3;5;8;0;0;26;3;5;13;59;59;"; // first and last sale
    // Some codes serve several kinds. Code 10 is the standard report, the Macedonian one when the
    // flag is set, and the pharmacy one with its extra "4;" count and "9.99/" payment. Code 31 is
    // both currency kinds, and code 11 changes its rate layout with the flag. The last two
    // characters of each wire are the check digits.
    const Case cases[] = {
        {fmrtStdDailyReport, "", false, "10#X" + stamp + "3;1;0;2.00/0/10/20/30/40/50/60/A7"},
        {fmrtNewDailyReport, "", false,
         "20#X" + stamp + "12;1;1;5;100.00/23.00/30;0;12;31;0.00/0.00/1.00/2.00/3.00/4.00/5.00/6.00/B5"},
        {fmrtMacedonianDailyReport, "", true, "10#X" + stamp + "8/0/1/2/3/4/5/1/2/3/4/5/6/7/8/9B"},
        {fmrtNewMacedonianDailyReport, "", false, "14#X" + stamp + "8/0/1/2/3/4/5/1/2/3/9/10/4/5/6/7/8/11/88"},
        {fmrtPhmDailyReport, "", false, "10#X" + stamp + "3;1;0;4;2.00/9.99/0/10/20/30/40/50/60/90"},
        {fmrtPTUChange, "", false, "11#X" + stamp + "0;0;0;0/20.00/21.00/22.00/23.00/24.00/25.00/26.00/94"},
        {fmrtPTUChange, "", true, "11#X" + stamp + "0;0;0;0;20.00/21.00/22.00/23.00/24.00/25.00/85"},
        {fmrtRAMReset, "", false, "12#X" + stamp + "1;2;0;0/0/0/0/0/0/0/0/8F"},
        {fmrtRAMReset2013, "", false, "36#X" + stamp + "1;3;FF11;1;B2"},
        {fmrtSaleInit, "", false, "13#X" + stamp + "86"},
        {fmrtEndOfData, "", false, "25#X" + stamp + "83"},
        {fmrtCurrencyDeclaration, "", false, "30#X" + stamp + "87"},
        {fmrtCurrencyChange, "", false, "31#X" + stamp + "0;0;0;EUR\r25/12/31/23/59/0/0/E6"},
        {fmrtFirstCurrencySet, "", false, "31#X" + stamp + "0;0;0;PLN\r0/0/0/0/0/0/0/CD"},
        {fmrtCloseCard, "", false, "33#X" + stamp + "0;0;0;2/24/2/29/10/30/80"},
        {fmrtCloseCard2013, "", false, "35#X" + stamp + "0;0;0;2/24/2/29/10/30/CARD-ID\rABCD1234\rB2"},
        {fmrtCloseCard2014_, "", false,
         "38#X" + stamp + "0;0;0;2/24/2/29/10/30/CARD-ID\rABCD1234\r23;1;1;8;0;1;24;2;29;10;0;2;1/999/"
         "23;1;1;20;0;3;0;0;0;0;0;0;1/420/B4"},
        {fmrtNewDailyReportWithTotals, "", false, "32#X" + stamp + head + "0.00/" + totals + "91"},
        {fmrtNewPhmDailyReportWithTotals, "", false, "32#X" + stamp + head + "6;0.00/1.50/" + totals + "2;A0"},
        {fmrtNewDailyReport2013, "", false, "34#X" + stamp + head + "0.00/" + totals + "0badcafe\rCC"},
        {fmrtNewPhmDailyReport2013, "1", false, "34;1#X" + stamp + head + "6;0.00/1.50/" + totals + "2;0badcafe\rF7"},
        {fmrtNewDailyReport2014, "0;0", false,
         "37;0;0#X" + stamp + head + "0.00/" + totals + "0badcafe\r" + sales + "F5"},
        {fmrtNewPhmDailyReport2014, "1;1", false,
         "37;1;1#X" + stamp + head + "6;0.00/1.50/" + totals + "2;0badcafe\r" + sales + "C4"},
        // Code 39 is always extended, so priced.
        {fmrtNewDailyReport2017, "0;0", false,
         "39;0;0#X" + stamp + head + "6;0.00/1.50/" + totals + "2;0badcafe\r" + sales + "1/2/3/4/77.00/CF"},
        {fmrtNewPhmDailyReport2017, "1;0", false,
         "39;1;0#X" + stamp + head + "6;0.00/1.50/" + totals + "2;0badcafe\r" + sales + "1/2/3/4/77.00/CE"},
    };
    for (const Case &c : cases) {
        // Each case starts from the shared stamp and sets only the fields its wire text carries.
        // All other fields stay default and must decode back as default.
        RFMRecord r = stamped(c.type);
        switch (c.type) {
        case fmrtStdDailyReport:
        case fmrtPhmDailyReport:
            // These match "3;1;0;2.00/" and the seven totals 0 to 60. The pharmacy form puts
            // ValuationCount 4 and TotalPayment 9.99 between them.
            r.ReceiptCount = "3";
            r.CancelledReceiptCount = "1";
            r.DBChangeCount = "0";
            r.CancelledReceiptTotal = "2.00";
            for (int i = 0; i < 7; ++i)
                r.Total[i] = QByteArray::number(i * 10);
            if (c.type == fmrtPhmDailyReport) {
                r.ValuationCount = "4";
                r.TotalPayment = "9.99";
            }
            break;
        case fmrtNewDailyReport:
            fillTotals(r);
            // Code 20 carries 1 in the DB change field, and the decoder stores it as "TAK", so the
            // record must hold that text. Code 20 has no per-rate, invoice or from-begin totals,
            // so those are cleared.
            r.DBChangeCount = "TAK";
            r.TotalPTU = {};
            r.TotalInvoice = {};
            r.TotalInvoicePTU = {};
            r.TotalTaxFromBegin = r.TotalSaleFromBegin = r.TotalInvoiceTaxFromBegin = r.TotalInvoiceSaleFromBegin =
                r.InvoiceCount = r.TotalInvoiceSale = r.TotalInvoiceTax = QByteArray();
            break;
        case fmrtMacedonianDailyReport:
        case fmrtNewMacedonianDailyReport:
            // The code 10 Macedonian order is report 8, six totals 0 to 5, and then fields 1 to 8
            // in the order set below. Code 14 puts 9 and 10 after TotalTax and puts 11 last.
            r.ReportNumber = "8";
            for (int i = 0; i < 6; ++i)
                r.Total[i] = QByteArray::number(i);
            r.CancelledReceiptTotal = "1";
            r.ReceiptTotal = "2";
            r.TotalTax = "3";
            r.ReceiptCount = "4";
            r.PrintoutCount = "5";
            r.CancelledReceiptCount = "6";
            r.LastReceipt = "7";
            r.ReturnReceiptCount = "8";
            if (c.type == fmrtNewMacedonianDailyReport) {
                r.ReturnReceiptTotal = "9";
                r.MacedonianReturnReceiptTotal = "10";
                r.MacedonianReturnReceiptCount = "11";
            }
            break;
        case fmrtPTUChange:
            // Seven rates in the normal layout and six in the Macedonian one, counting up from
            // 20.00.
            for (int i = 0; i < (c.macedonian ? 6 : 7); ++i)
                r.PTU[i] = QByteArray::number(20 + i) + ".00";
            break;
        case fmrtRAMReset:
            r.ResetReason = "1";
            r.ResetNumber = "2";
            break;
        case fmrtRAMReset2013:
            r.ResetReason = "1";
            r.ResetNumber = "3";
            // ResetType goes out in hex as FF11, and SaleAfterReset goes out as 1.
            r.ResetType = 0xFF11;
            r.SaleAfterReset = true;
            break;
        case fmrtSaleInit:
        case fmrtEndOfData:
        case fmrtCurrencyDeclaration:
            break; // nothing after the time stamp
        case fmrtCurrencyChange:
            // Dates go out as a two-digit year followed by month, day, hour, minute and second, so
            // 2025-12-31 23:59 becomes 25/12/31/23/59/0.
            r.Currency.Name = "EUR";
            r.Currency.RecordDate = dt(2025, 12, 31, 23, 59);
            break;
        case fmrtFirstCurrencySet:
            // No date is set, so the currency date field is written as zeros.
            r.Currency.Name = "PLN";
            break;
        case fmrtCloseCard:
        case fmrtCloseCard2013:
        case fmrtCloseCard2014_:
            // Card 2 closed on 2024-02-29 at 10:30 gives "2/24/2/29/10/30/". The 2013 kind adds
            // the ID and the ECopy CRC, each ended by CR, and the 2014 kind then appends the
            // printout and report ranges.
            r.Card.CardNo = 2;
            r.Card.CloseDate = dt(2024, 2, 29, 10, 30);
            if (c.type != fmrtCloseCard) {
                r.Card.ID = "CARD-ID";
                r.ECopyCRC = "ABCD1234";
            }
            if (c.type == fmrtCloseCard2014_) {
                r.Card.FirstPrintoutDate = dt(2023, 1, 1, 8, 0, 1);
                r.Card.LastPrintoutDate = dt(2024, 2, 29, 10, 0, 2);
                r.Card.FirstPrinoutNo = 1;
                r.Card.LastPrinoutNo = 999;
                r.Card.FirstReportDate = dt(2023, 1, 1, 20, 0, 3);
                r.Card.LastReportDate = TDateTime(); // impossible date -> 0
                r.Card.FirstReportNo = 1;
                r.Card.LastReportNo = 420;
            }
            break;
        default:
            fillTotals(r);
            // In the default branch, fmrtNewDailyReport2013 has no flags and stays unpriced. The
            // 2014 kind with "0;0" has flags but no '1', so it is unpriced too, while the 2017
            // kinds are always priced. A priced record puts "6;" before CancelledReceiptTotal,
            // "1.50/" after it, and "2;" after the totals.
            if (c.type == fmrtNewPhmDailyReportWithTotals || !c.flags.isEmpty()) {
                const bool priced = c.type == fmrtNewPhmDailyReportWithTotals || c.flags.contains('1') ||
                                    c.type == fmrtNewDailyReport2017 || c.type == fmrtNewPhmDailyReport2017;
                if (priced) {
                    r.PricingCount = 6;
                    r.Charge = "1.50";
                    r.CanceledPricingCount = 2;
                }
            }
            // Per the wire texts, only the 2013 and later kinds among these end their totals with
            // the ECopy CRC line "0badcafe\r".
            if (c.type >= fmrtNewDailyReport2013)
                r.ECopyCRC = "0badcafe";
            if (c.type == fmrtNewDailyReport2014 || c.type == fmrtNewPhmDailyReport2014 ||
                c.type == fmrtNewDailyReport2017 || c.type == fmrtNewPhmDailyReport2017) {
                // The first and last sale times become the sales string, two stamps of six fields
                // each.
                r.FirstSale = dt(2026, 3, 5, 8, 0, 0);
                r.LastSale = dt(2026, 3, 5, 13, 59, 59);
            }
            if (c.type == fmrtNewDailyReport2017 || c.type == fmrtNewPhmDailyReport2017) {
                // Code 39 ends with the four ticket counts and the sale without tax, giving
                // "1/2/3/4/77.00/".
                r.NormalTicketsCount = 1;
                r.DiscountTicketsWithRefoundCount = 2;
                r.DiscountTicketsWithoutRefoundCount = 3;
                r.ForeginTicketsCount = 4;
                r.SaleWithoutTax = "77.00";
            }
            break;
        }
        const QByteArray wire = esc(c.wire);
        // The builder must produce the exact wire, check digits included. Decoding it must report
        // a tested, matching checksum and give back an equal record.
        EXPECT_EQ(BuildFMRecordReply(r, FMRecordCode(c.type), c.flags, c.macedonian), wire) << int(c.type);
        RFMRecord back;
        const TFMRecordDecode d = DecodeFMRecordReply(wire, back, c.macedonian);
        EXPECT_TRUE(d.checkTested) << int(c.type);
        EXPECT_TRUE(d.checkOK) << int(c.type) << " computed " << d.computed.constData();
        EXPECT_EQ(back.RecordType, c.type) << c.wire.constData();
        EXPECT_TRUE(back == r) << "type " << int(c.type) << ": " << c.wire.constData();
    }
}

TEST(PrinterReplies, RecordBytesAndFlags)
{
    // A daily report as the device writes it.
    const QByteArray text = "20#X26;3;5;14;7;0;12;1;1;5;100.00/23.00/30;0;12;31;0.00/1/2/3/4/5/6/7/";
    // The check digits come from PrinterXor over the text, appended as two hex digits.
    const QByteArray reply = esc(text + HexByte(PrinterXor(text)));
    RFMRecord r;
    r.Date = TDateTime(46000.0); // not touched by the decoder
    // The tail holds CancelledReceiptTotal 0.00 and Total[0] to Total[6] as 1 to 7, and the 1 in
    // the third field decodes as "TAK".
    TFMRecordDecode d = DecodeFMRecordReply(reply, r);
    EXPECT_TRUE(d.checkOK);
    EXPECT_EQ(r.RecordType, fmrtNewDailyReport);
    EXPECT_EQ(r.Year, QByteArray("26"));
    EXPECT_EQ(r.DBChangeCount, QByteArray("TAK"));
    EXPECT_EQ(r.ReportNumber, QByteArray("5"));
    EXPECT_EQ(r.Total[6], QByteArray("7"));
    EXPECT_EQ(r.Date, TDateTime(46000.0));

    // Code 37 with both flags 1 is a priced pharmacy report.
    RFMRecord p = stamped(fmrtNewPhmDailyReport2014);
    fillTotals(p);
    p.PricingCount = 6;
    p.Charge = "1.50";
    p.CanceledPricingCount = 2;
    // A field holding "-" reads back empty, so q can't equal p here and only chosen fields are
    // compared.
    p.TotalPTU[2] = "-";
    RFMRecord q;
    DecodeFMRecordReply(BuildFMRecordReply(p, 37, "1;1"), q);
    EXPECT_EQ(q.RecordType, fmrtNewPhmDailyReport2014);
    EXPECT_EQ(q.PricingCount, 6);
    EXPECT_EQ(q.Charge, QByteArray("1.50"));
    EXPECT_EQ(q.CanceledPricingCount, 2);
    EXPECT_TRUE(q.TotalPTU[2].isEmpty()); // "-" is stored empty

    // End of data; first currency set; unknown codes leave the rest alone.
    RFMRecord e;
    // The check digits "00" are not asserted here, and the kind and fields are read whether or not
    // the digits match.
    DecodeFMRecordReply(esc("25#X26;3;5;14;7;0;00"), e);
    EXPECT_EQ(e.RecordType, fmrtEndOfData);
    RFMRecord cur;
    DecodeFMRecordReply(esc("31#X26;1;1;0;0;0;0;0;0;PLN\r0/0/0/0/0/0/0/00"), cur);
    EXPECT_EQ(cur.RecordType, fmrtFirstCurrencySet);
    EXPECT_EQ(cur.Currency.Name, QByteArray("PLN"));
    RFMRecord unk;
    unk.ReportNumber = "keep";
    // Code 99 matches no kind, so the decoder sets fmrtUnknown, tests no checksum and writes no
    // other field.
    d = DecodeFMRecordReply(esc("99#X1;2;3"), unk);
    EXPECT_EQ(unk.RecordType, fmrtUnknown);
    EXPECT_FALSE(d.checkTested);
    EXPECT_EQ(unk.ReportNumber, QByteArray("keep"));
}

TEST(PrinterReplies, BadRecordReplies)
{
    RFMRecord r = stamped(fmrtCloseCard);
    r.Card.CloseDate = dt(2024, 1, 1);
    // The last argument true makes the builder write check digits that don't match, so checkOK is
    // false while the record is still decoded.
    const QByteArray wrong = BuildFMRecordReply(r, 33, {}, false, true);
    RFMRecord back;
    const TFMRecordDecode d = DecodeFMRecordReply(wrong, back);
    EXPECT_FALSE(d.checkOK);
    EXPECT_EQ(back.RecordType, fmrtCloseCard); // still returned
    // The message gives the received digits first and the computed ones second.
    EXPECT_EQ(FMCheckSumMessage(d), QStringLiteral("Błędna suma kontrolna (jest %1 a powinno być %2).")
                                        .arg(QString::fromLatin1(d.received), QString::fromLatin1(d.computed)));

    RFMRecord untouched;
    untouched.ReportNumber = "x";
    // Each entry must throw EConvertError and leave the record exactly as it was, so nothing is
    // written on failure.
    const QByteArray bad[] = {
        QByteArray(),                                     // time-out: no code
        esc("A1#X1;2"),                                   // non-numeric code
        "garbage without frame",                          //
        esc("33#X26;1;1;0;0;0;0;0;0;x/24/1/1/0/0/00"),    // non-numeric card number
        esc("33#X26;1;1;0;0;0;0;0;0;2/24/2/30/0/0/00"),   // 30 February
        esc("36#X26;1;1;0;0;0;1;2;XYZ;1;00"),             // reset type not hex
        esc("25#X26;3;5;14;7;0;QQ"),                      // check digits not hex
    };
    for (const QByteArray &b : bad) {
        RFMRecord rec = untouched;
        EXPECT_THROW(DecodeFMRecordReply(b, rec), EConvertError) << b.constData();
        EXPECT_EQ(rec, untouched);
    }
    // A reply cut after the year, for every code: kinds with a strict number field (currency
    // and card dates, card number, reset type, ticket counts) raise and leave the record
    // alone; the other known kinds read empty fields; unknown codes read nothing.
    const std::map<int, TFMRecordType> readable = {
        {10, fmrtStdDailyReport},    {11, fmrtPTUChange},          {12, fmrtRAMReset},
        {13, fmrtSaleInit},          {14, fmrtNewMacedonianDailyReport}, {20, fmrtNewDailyReport},
        {25, fmrtEndOfData},         {30, fmrtCurrencyDeclaration}, {32, fmrtNewDailyReportWithTotals},
        {34, fmrtNewDailyReport2013}, {37, fmrtNewDailyReport2014}};
    const std::set<int> raising = {31, 33, 35, 36, 38, 39};
    for (int code = 10; code <= 39; ++code) {
        // Codes 10 to 39 each get a reply that ends right after the year field.
        const QByteArray reply = esc(QByteArray::number(code) + "#X26;");
        RFMRecord rec = untouched;
        // These kinds hold strictly converted numbers, so an empty field throws.
        if (raising.count(code)) {
            EXPECT_THROW(DecodeFMRecordReply(reply, rec), EConvertError) << code;
            EXPECT_EQ(rec, untouched) << code;
            continue;
        }
        const TFMRecordDecode d = DecodeFMRecordReply(reply, rec);
        // A cut reply never gets its check digits tested.
        EXPECT_FALSE(d.checkTested) << code;
        const auto known = readable.find(code);
        if (known == readable.end()) {
            // A code in neither set is unknown: only the kind changes, the year stays empty and
            // ReportNumber keeps "x".
            EXPECT_EQ(rec.RecordType, fmrtUnknown) << code;
            EXPECT_TRUE(rec.Year.isEmpty()) << code;
            EXPECT_EQ(rec.ReportNumber, QByteArray("x")) << code;
            continue;
        }
        // A known kind reads the year and leaves every later field it reaches empty.
        EXPECT_EQ(rec.RecordType, known->second) << code;
        EXPECT_EQ(rec.Year, QByteArray("26")) << code;
        EXPECT_TRUE(rec.Month.isEmpty()) << code;
    }
}

TEST(PrinterErrorTable, TextsAndFallbacks)
{
    // The table holds 136 entries. A known code's text is followed by the code in parentheses, an
    // unknown code gets a fallback text with its number, and 0 gives an empty string.
    EXPECT_EQ(PrinterErrorTableSize(), 136);
    EXPECT_EQ(GetErrorStr(999), QStringLiteral("Brak papieru (Kod błędu: 999)"));
    EXPECT_EQ(GetErrorStr(12345), QStringLiteral("Nieznany błąd  (Kod błędu: 12345)"));
    EXPECT_EQ(GetErrorStr(52), QStringLiteral("Błąd pola <platne> (Kod błędu: 52)")); // pharmacy group
    EXPECT_EQ(GetErrorStr(41), QStringLiteral("Nieprawidłowy numer kasy (Kod błędu: 41)"));
    // PrinterErrorTableText takes the code as text and returns the bare message, without the code
    // suffix.
    EXPECT_EQ(PrinterErrorTableText("91"), QStringLiteral("Została wysłana forma płatności -  nie może być towarów"));
    EXPECT_TRUE(GetErrorStr(0).isEmpty());
}
