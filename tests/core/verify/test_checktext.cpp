// Canonical check texts written out by hand, the "@EV" chunking and the printer's verdict.
#include "common/codepage.h"
#include "verify/checktext.h"
#include "verify/filecheck.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

// Polish settings: inputs use comma decimals, and the check texts carry them with dots ("1,20"
// becomes "1.20").
const TFormatSettings fs = TFormatSettings::polish();

// The expected receipt text is built in this order: date, uppercased names with their rate
// letters, VAT, total, time without seconds, then the unique number with a space after its three
// letters.
TReceiptCheckInput breadAndMilk()
{
    TReceiptCheckInput in;
    in.date = QDate(2014, 3, 5);
    in.time = QTime(14, 7, 33);
    // The row with an empty name ends the items, so "masło" never reaches the text. The rate "b
    // 8%" contributes only "B".
    in.rows = {{QStringLiteral("chleb"), QStringLiteral("A")},
               {QStringLiteral("mleko"), QStringLiteral("b 8%")},
               {QString(), QStringLiteral("C")},             // ends the items
               {QStringLiteral("masło"), QStringLiteral("A")}};
    in.vat = QStringLiteral("1,20");
    in.total = QStringLiteral("10,00");
    // Spaces are trimmed from both numbers; the identity also drops the inner space
    // ("ABC12345678").
    in.uniqueNo = QStringLiteral(" ABC 12345678 ");
    in.controlNo = QStringLiteral(" 924E524BCACDE247 ");
    return in;
}

// The expected report text reads as follows: "W", printout padded to 6 digits (000012), date,
// report number padded to 4 (0007), the non-empty sale and invoice amounts with two decimals,
// total, counts 5 and 1, the running total 1000.00, the time, and the unique number.
TReportCheckInput dayReport()
{
    TReportCheckInput in;
    in.date = QDate(2014, 3, 5);
    in.time = QTime(21, 30);
    in.printoutNo = QStringLiteral("12");
    in.reportNo = QStringLiteral("7");
    // These are seven rate slots; empty slots add nothing to the text, so only 100.00 and 8.50
    // appear.
    in.sale = {QStringLiteral("100,00"), QString(), QStringLiteral("8,5"), QString(), QString(), QString(), QString()};
    in.invoiceSale = {QStringLiteral("10"), QString(), QString(), QString(), QString(), QString(), QString()};
    in.total = QStringLiteral("118,50");
    in.receiptCount = QStringLiteral("5");
    in.invoiceCount = QStringLiteral("1");
    in.totalFromBegin = QStringLiteral("1000");
    // The 13-character number appears uppercased and split as "ABC 1234567890" in the text, while
    // the identity keeps it as given.
    in.uniqueNo = QStringLiteral("abc1234567890");
    in.controlNo = QStringLiteral("087711D308DD6456");
    return in;
}

} // namespace

TEST(CheckText, ReceiptGridInOrderWithTheUniqueNumberPart)
{
    const TCheckRequest r = BuildReceiptCheck(breadAndMilk(), fs);
    EXPECT_EQ(r.text, QByteArray("05-03-2014CHLEBAMLEKOB1.2010.0014:07ABC 12345678"));
    EXPECT_EQ(r.identity, QByteArray("ABC12345678"));
    EXPECT_EQ(r.controlCode, QByteArray("924E524BCACDE247"));
    EXPECT_EQ(r.id, ckReceipt);
}

// docType 2 makes this an invoice. The whole "23%" column is kept, Polish letters are uppercased,
// and the bytes are CP1250.
TEST(CheckText, InvoiceKeepsTheVatColumnAndPolishLetters)
{
    TReceiptCheckInput in = breadAndMilk();
    in.docType = 2;
    in.rows = {{QStringLiteral("żółty ser"), QStringLiteral("23%")}};
    const TCheckRequest r = BuildReceiptCheck(in, fs);
    EXPECT_EQ(r.text, toCp1250(QStringLiteral("05-03-2014ŻÓŁTY SER23%1.2010.0014:07ABC 12345678")));
    EXPECT_EQ(r.id, ckInvoice);
}

// With 10 characters there is no split and no identity, unlike the 11-character "ABC 12345678".
TEST(CheckText, ShortUniqueNumberLeavesTheIdentityToThePrinter)
{
    TReceiptCheckInput in = breadAndMilk();
    in.uniqueNo = QStringLiteral("abc1234567");
    const TCheckRequest r = BuildReceiptCheck(in, fs);
    EXPECT_TRUE(r.text.endsWith("14:07ABC1234567"));
    EXPECT_TRUE(r.identity.isEmpty());
}

// Text mode keeps only letters and digits, uppercased: "ul." becomes "UL" and "1" stays. The
// unique-number part is then appended.
TEST(CheckText, ReceiptTextModeKeepsLettersAndDigitsOnly)
{
    TReceiptCheckInput in = breadAndMilk();
    in.textMode = true;
    in.docType = 4; // a pharmacy receipt counts as a receipt
    in.text = QStringLiteral("  Paragon fiskalny\r\nŁódź, ul. Długa 1\r\n");
    const TCheckRequest r = BuildReceiptCheck(in, fs);
    EXPECT_EQ(r.text, toCp1250(QStringLiteral("PARAGONFISKALNYŁÓDŹULDŁUGA1ABC 12345678")));
    EXPECT_EQ(r.id, ckReceipt);
}

TEST(CheckText, DailyReportRecordFields)
{
    const TCheckRequest r = BuildReportCheck(dayReport(), fs);
    EXPECT_EQ(r.text, QByteArray("W00001205-03-20140007100.008.5010.00118.50511000.0021:30ABC 1234567890"));
    EXPECT_EQ(r.identity, QByteArray("abc1234567890"));
    EXPECT_EQ(r.id, ckDailyReport);
}

TEST(CheckText, DailyReportTextMode)
{
    TReportCheckInput in = dayReport();
    in.textMode = true;
    in.text = QStringLiteral("RAPORT DOBOWY\r\nSprzedaż A: 100,00\r\n");
    // The comma is dropped like any other sign, so "100,00" becomes "10000".
    EXPECT_EQ(BuildReportCheck(in, fs).text, toCp1250(QStringLiteral("RAPORTDOBOWYSPRZEDAŻA10000ABC 1234567890")));
}

// Each case changes one field of a valid input and must throw ECheckInput with exactly the given
// message. Getting past the build call means the input was accepted. The receipt builder is used
// when that function is set, otherwise the report builder.
TEST(CheckText, WrongInputNamesTheFieldAndSendsNothing)
{
    struct Case
    {
        const char *what;
        std::function<void(TReceiptCheckInput &)> receipt;
        std::function<void(TReportCheckInput &)> report;
        QString message;
    };
    const QString badNo = QStringLiteral("Błędna wartość \"Nr unikatowy\"");
    const std::vector<Case> cases = {
        {"vat", [](TReceiptCheckInput &in) { in.vat = QStringLiteral("1,2x"); }, {},
         QStringLiteral("Błędna wartość \"Razem VAT\"")},
        {"total", [](TReceiptCheckInput &in) { in.total.clear(); }, {}, QStringLiteral("Błędna wartość \"Razem brutto\"")},
        {"12 chars", [](TReceiptCheckInput &in) { in.uniqueNo = QStringLiteral("ABC123456789"); }, {}, badNo},
        {"report 10 chars", {}, [](TReportCheckInput &in) { in.uniqueNo = QStringLiteral("ABC1234567"); }, badNo},
        {"printout", {}, [](TReportCheckInput &in) { in.printoutNo = QStringLiteral("12a"); }, QStringLiteral("Błędne dane")},
        {"sale", {}, [](TReportCheckInput &in) { in.sale[3] = QStringLiteral("x"); }, QStringLiteral("Błędne dane")},
    };
    for (const Case &c : cases) {
        try {
            if (c.receipt) {
                TReceiptCheckInput in = breadAndMilk();
                c.receipt(in);
                BuildReceiptCheck(in, fs);
            } else {
                TReportCheckInput in = dayReport();
                c.report(in);
                BuildReportCheck(in, fs);
            }
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ECheckInput &e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

// 300 bytes split into 128 + 128 + 44. The chunks are numbered 1, 2 and finally 99. The code goes
// only on the last one, and each length field counts raw bytes, not hex digits.
TEST(CheckCommands, FileDataInChunksOf128WithTheCodeOnTheLast)
{
    QByteArray data(300, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i);
    const QList<QByteArray> c = FileCheckCommands(data, "C0DE", ckFile, "ABC12345678");
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0], "1;4@EVABC12345678\r\r2/128/" + data.left(128).toHex().toUpper() + '\r');
    EXPECT_EQ(c[1], "2;4@EVABC12345678\r\r2/128/" + data.mid(128, 128).toHex().toUpper() + '\r');
    EXPECT_EQ(c[2], "99;4@EVABC12345678\rC0DE\r2/44/" + data.mid(256).toHex().toUpper() + '\r');
}

TEST(CheckCommands, SingleChunkIsClosedByAnExtraCommand)
{
    struct Case
    {
        QByteArray data;
        int commands;
    };
    // When everything fits in one chunk, an extra "99" command with empty data follows, and the
    // code rides on both. Text data is sent as is, not in hex.
    EXPECT_EQ(TextCheckCommands("ABC", "K1", ckReceipt, "ABC12345678"),
              (QList<QByteArray>{"1;1@EVABC12345678\rK1\r3/3/ABC\r", "99@EVABC12345678\rK1\r3/3/\r"}));
    EXPECT_EQ(FileCheckCommands(QByteArray(100, 'x'), "K", ckFile, "U").last(), QByteArray("99@EVU\rK\r2/100/\r"));
    // Sizes 200 and 201 sit on either side of TextCheckChunk as these expectations use it. 401
    // bytes need three commands.
    for (const Case &c : {Case{QByteArray(), 2}, Case{QByteArray(200, 'A'), 2}, Case{QByteArray(201, 'A'), 2},
                          Case{QByteArray(401, 'A'), 3}}) {
        const QList<QByteArray> cmds = TextCheckCommands(c.data, "K", ckDailyReport, "U");
        EXPECT_EQ(cmds.size(), c.commands) << c.data.size();
        EXPECT_EQ(cmds.last().startsWith("99@EV"), c.data.size() <= TextCheckChunk) << c.data.size();
    }
}

TEST(CheckCommands, DeviceSideReadsBackWhatWasSent)
{
    // CR and terminator bytes in the data survive the round trip because file data travels as hex.
    const QByteArray data = QByteArray("\r\x1b\\ data with CR") + QByteArray(150, '\xa5');
    QByteArray got;
    for (const QByteArray &c : FileCheckCommands(data, "CODE", ckFile, "ABC12345678")) {
        const std::optional<TEVCommand> e = ParseEVCommand(c);
        ASSERT_TRUE(e) << c.toStdString();
        EXPECT_EQ(e->uniqueId, "ABC12345678");
        got += e->data;
    }
    EXPECT_EQ(got, data);
    // The declared length is 3, but "41" is only one byte.
    EXPECT_FALSE(ParseEVCommand("1;4@EVU\rK\r2/3/41\r")); // length disagrees with the data
    EXPECT_FALSE(ParseEVCommand("1;4@EVU\rK\r2/1/4G\r")); // not hexadecimal
}

TEST(CheckCommands, OnlyTheFieldOneConfirms)
{
    struct Case
    {
        QByteArray reply;
        TCheckVerdict verdict;
    };
    // Only a field of exactly "1" confirms; "0", "10" or an empty field is a refusal. A reply
    // without "@EV", or no reply at all, leaves the result not verified.
    for (const Case &c : {Case{"\x1bP1@EV1/\x1b\\", TCheckVerdict::cvConfirmed},
                          Case{"\x1bP1@EV0/\x1b\\", TCheckVerdict::cvRefused},
                          Case{"\x1bP1@EV10/\x1b\\", TCheckVerdict::cvRefused},
                          Case{"\x1bP1@EV\x1b\\", TCheckVerdict::cvRefused},
                          Case{"\x1bP1#X1/\x1b\\", TCheckVerdict::cvNotVerified},
                          Case{"", TCheckVerdict::cvNotVerified}})
        EXPECT_EQ(ParseCheckReply(c.reply), c.verdict) << c.reply.toStdString();
    EXPECT_EQ(VerdictText(TCheckVerdict::cvNotVerified), QStringLiteral("(niezweryfikowany)"));
}

TEST(FileCheck, SignatureLineAndVersionRule)
{
    // The code is taken only after the "Kod kontrolny:" label, trimmed, and only when its line
    // ends with CRLF.
    EXPECT_EQ(SignatureControlCode("Kod kontrolny:   C0DE12 \r\nZ: 1234\r\n"), QByteArray("C0DE12"));
    EXPECT_EQ(SignatureControlCode("Kod kontrolny C0DE12\r\n"), QByteArray());
    EXPECT_EQ(SignatureControlCode("Kod kontrolny: C0DE12"), QByteArray()); // cut short
    EXPECT_EQ(SignatureControlCode("\r\nKod: C0DE\r\n"), QByteArray());
    // Versions from 1.0.310 upward check the daily report as text. "1.00.400" passes, so the parts
    // are compared as numbers. An unreadable version gives false.
    EXPECT_FALSE(DailyReportCheckedAsText(QStringLiteral("1.0.309")));
    EXPECT_TRUE(DailyReportCheckedAsText(QStringLiteral("1.0.310")));
    EXPECT_TRUE(DailyReportCheckedAsText(QStringLiteral("1.00.400")));
    EXPECT_FALSE(DailyReportCheckedAsText(QStringLiteral("zła")));
    EXPECT_TRUE(IsCacheFile(QStringLiteral("/a/b/CACHE.TXT")));
}
