// Byte transcripts of each device family, written out by hand from the protocols'
// descriptions, check sums worked out by hand: the request the program sends, the reply the
// device sends, and what that reply means. The simulators build their replies with the
// drivers' own codecs, so each side is held to these bytes on its own: the simulator must
// answer the requests with exactly these replies, and the driver must send exactly these
// requests and read these values from the replies.
#include "scriptedlink.h"
#include "waiting.h"

#include "cash/cashdevice.h"
#include "cashregister/r5device.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "printer/devicedata.h"
#include "printer/fprinter.h"
#include "printer/printerdevice.h"
#include "taxi/taxicomm.h"
#include "taxi/taxidata.h"
#include "taxi/taxisim.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace velmor;
using velmor::test::LinkScript;
using velmor::test::ScriptedLink;

namespace {

const QByteArray STX("\x02"), ETX("\x03"), EOT("\x04"), ENQ("\x05"), ACK("\x06");

// The content of the file "id.txt" both sides transfer: a line end in it goes out escaped.
const QByteArray kIdFile("AB\r\nCD");

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Bytes as text for the failure messages: printable ASCII as is, the rest as <xx>.
std::string shown(const QByteArray &bytes)
{
    return LinkScript::show(bytes).toStdString();
}

::testing::AssertionResult followed(const LinkScript &script, const ScriptedLink &link)
{
    if (script.done())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << script.state().toStdString()
                                         << "\n  sent: " << shown(link.sent());
}

// ---------------------------------------------------------------- printer

struct Exchange
{
    const char *what;
    QByteArray request;
    QByteArray reply;
};

// One session with a printer: its unique number, status, error mode, a fiscal-memory record
// after positioning by date, and the file "id.txt" in two blocks of four bytes.
const std::vector<Exchange> &PrinterSession()
{
    static const std::vector<Exchange> session = {
        {"unique number", "\x1bP#u\x1b\\", "\x1bP1#U/ABC12345678\x1b\\"},
        {"status: bit 3 is the fiscal mode", "\x05", "\x68"},
        {"error mode 1, check 0xFF^'1'^'#'^'e' = 88", "\x1bP1#e88\x1b\\", ""},
        {"position at 5 March 2026 14:07:00", "\x1bP53;26;3;5;14;7;0#sA9\x1b\\", ""},
        {"daily report record (code 20)", "\x1bP27#s\x1b\\",
         "\x1bP20#X26;3;5;21;30;0;12;1;1;7;241.00/31.00/15;0;120;135;5.50/123.00/108.00///10.00///BD\x1b\\"},
        {"id.txt, first block: CR LF escaped with 0x86", "\x1bP0@EP0/5/ABC12345678\rid.txt\r\r1/9F\x1b\\",
         "\x1bP@EP1/0/id.txt\r0/0/AB\x86\x2D\x86\x2A\rF4\x1b\\"},
        {"id.txt, last block", "\x1bP0@EP1/5/\r\r\r1/8D\x1b\\", "\x1bP@EP2/2/id.txt\r0/0/CD\rF6\x1b\\"},
    };
    return session;
}

// The record the session reads, as the device holds it.
RFMRecord PrinterRecord()
{
    RFMRecord r;
    r.RecordType = fmrtNewDailyReport;
    r.Year = "26";
    r.Month = "3";
    r.Day = "5";
    r.Hour = "21";
    r.Minute = "30";
    r.Second = "0";
    r.ReceiptCount = "12";
    r.CancelledReceiptCount = "1";
    r.DBChangeCount = "TAK";
    r.ReportNumber = "7";
    r.TotalSale = "241.00";
    r.TotalTax = "31.00";
    r.PrintoutCount = "15";
    r.ResetNumber = "0";
    r.LastReceipt = "120";
    r.LastPrintoutNo = "135";
    r.CancelledReceiptTotal = "5.50";
    r.Total = {"123.00", "108.00", "", "", "10.00", "", ""};
    return r;
}

} // namespace

TEST(Transcripts, PrinterSimulatorAnswersWithTheseBytes)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("id.txt")), kIdFile);
    auto data = std::make_shared<sim::PrinterDeviceData>();
    data->uniqueNo = "ABC12345678";
    data->versionText = "MORVA E/4.03";
    data->eCopyDir = dir.path() + QLatin1Char('/');
    data->records = {PrinterRecord()};
    sim::PrinterDeviceOptions options;
    options.smallBlock = 4;
    sim::PrinterDevice device(data, options);
    for (const Exchange &e : PrinterSession()) {
        SCOPED_TRACE(e.what);
        QByteArray reply;
        for (const sim::PrinterDevice::Action &a : device.feed(e.request)) {
            EXPECT_FALSE(a.drop);
            reply += a.bytes;
        }
        EXPECT_EQ(shown(reply), shown(e.reply));
    }
}

TEST(Transcripts, PrinterDriverSendsTheseBytesAndReadsTheseValues)
{
    TLogger log;
    ScriptedPrompt prompt;
    ScriptedLink link;
    LinkScript script;
    for (const Exchange &e : PrinterSession())
        script.on(e.request, e.reply);
    script.attach(link);
    TFPrinterConfig config;
    config.BigPackets = false;
    config.Timeout = 1000; // the replies are there at once; only a wrong request waits
    TFPrinter printer(log, prompt, [&link](const TPrinterLinkRequest &) { return link.handle(); }, config);
    ASSERT_TRUE(printer.Open(QStringLiteral("COM1")));
    printer.SetReadTimeouts(100, 100);

    EXPECT_EQ(printer.ReadPrinterUniqueNo(), QStringLiteral("ABC12345678"));
    unsigned char status = 0;
    printer.ReadStatusByte(0x05, status);
    EXPECT_EQ(status, 0x68);
    printer.SetErrorMode(1);
    printer.FMSetFirstRecord(QStringLiteral("26"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("14"),
                             QStringLiteral("7"), QStringLiteral("0"), 2);
    RFMRecord record;
    printer.FMReadRecord(record, false, false);
    EXPECT_EQ(record, PrinterRecord());

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("id.txt"));
    EXPECT_TRUE(printer.ECopyGetFile("id.txt", target, QStringLiteral("ABC12345678"), false));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kIdFile);

    EXPECT_TRUE(followed(script, link));
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
}

// ---------------------------------------------------------------- cash register

namespace {

// A daily report in the record layout without cumulative totals (z#00), field by field at
// the positions of the answer (STX is position 1).
const QByteArray kCashRecordBody = QByteArray("Dz#00") // 2-6
                                   + "1"               // 7 kind: daily report
                                   + "260305"          // 8 date YYMMDD
                                   + "\""              // 14 goods database changed
                                   + "0000000007"      // 15 report number
                                   + "0000024100"      // 25 total sale, hundredths
                                   + "0000012300"      // 35 sale A
                                   + "0000010800"      // 45 sale B
                                   + "0000000000"      // 55 sale C
                                   + "0000000000"      // 65 sale D
                                   + "0000001000"      // 75 sale E
                                   + "0000000000"      // 85 sale F
                                   + "0000000000"      // 95 sale G
                                   + "0000003100"      // 105 tax
                                   + "00012"           // 115 receipts
                                   + "00015"           // 120 printouts
                                   + "0"               // 125 reset flag
                                   + "0000000120"      // 126 last receipt
                                   + "0000000135"      // 136 last printout
                                   + "0000000001"      // 146 cancelled receipts
                                   + "0000000550"      // 156 their value
                                   + "PLN"             // 166 currency
                                   + "202603050800"    // 169 first sale
                                   + "202603052115"    // 181 last sale
                                   + "2130"            // 193 time of the report
                                   + "0000000002";     // 197 changes of the goods database

struct CashExchange
{
    const char *what;
    TR5PacketType type;
    QByteArray first, last;
    QByteArray request; // framed
    QByteArray answer;  // framed
};

const std::vector<CashExchange> &CashSession()
{
    static const std::vector<CashExchange> session = {
        {"status", kptSVersionInfo, "", "", STX + "Sp0" + QByteArray(36, ' ') + ETX + "006B",
         STX + "Dp1" + QByteArray(30, '0') + "Korle     " + "0100" + "0100" + "01000" + "000" + ETX + "777E"},
        {"unique number", kptFiscalIDEx00, "", "", STX + "S1#000" + QByteArray(36, ' ') + ETX + "04FD",
         STX + "D1#00ABC12345678" + ETX + "0126"},
        {"daily report 7", kptNoTermRepEx00, "7", "7",
         STX + "Sz#000" + QByteArray(17, ' ') + "7" + QByteArray(17, ' ') + "7" + ETX + "046B",
         STX + kCashRecordBody + ETX + "0B36"},
        {"file id.txt", kptECopyByFile, "id.txt", "",
         STX + "S@#050" + QByteArray(12, ' ') + "id.txt" + QByteArray(18, ' ') + ETX + "0916",
         STX + "D@000001" + "1" + QByteArray("id.txt").leftJustified(40, ' ') + " " + "000006" + kIdFile + ETX + "3EA5"},
    };
    return session;
}

sim::CashDeviceData CashData(const QString &eCopyDir)
{
    sim::CashDeviceData d;
    d.base.uniqueNo = "ABC12345678";
    d.base.fiscal = true;
    d.base.eCopyDir = eCopyDir;
    RFMRecord r = PrinterRecord();
    r.DBChangeCount = "2";
    r.FirstSale = *TDateTime::encode(2026, 3, 5, 8, 0);
    r.LastSale = *TDateTime::encode(2026, 3, 5, 21, 15);
    r.Currency.Name = "PLN";
    d.base.records = {r};
    d.model = "Korle";
    d.applVersion = "0100";
    return d;
}

TFormatSettings Polish()
{
    TFormatSettings f = TFormatSettings::polish();
    f.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    return f;
}

} // namespace

TEST(Transcripts, CashRegisterSimulatorAnswersWithTheseBytes)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("id.txt")), kIdFile);
    const sim::CashDeviceData data = CashData(dir.path() + QLatin1Char('/'));
    for (const CashExchange &e : CashSession()) {
        SCOPED_TRACE(e.what);
        // The body between STX and ETX + check sum, as the device reads it.
        const QByteArray body = e.request.mid(1, e.request.size() - 6);
        const QList<QByteArray> answer = sim::CashAnswer(data, body, sim::CashSimOptions());
        ASSERT_EQ(answer.size(), 1);
        EXPECT_EQ(shown(r5::FramePacket(answer.first())), shown(e.answer));
    }
}

TEST(Transcripts, CashRegisterDriverSendsTheseBytesAndReadsTheseValues)
{
    TLogger log;
    ScriptedPrompt prompt;
    ScriptedLink link;
    LinkScript script;
    for (const CashExchange &e : CashSession())
        script.on(ENQ, ACK).on(e.request, ACK).on(EOT, ENQ).on(ACK, e.answer).on(ACK, EOT).on(EOT);
    script.attach(link);
    TR5Device r5(log, prompt, [&link](const TR5LinkRequest &) { return link.handle(); }, Polish());
    TR5Timeouts waits; // the answers are there at once; only a wrong request waits
    waits.serialByte = waits.serialAnswer = waits.serialPacket = 1000;
    r5.SetTimeouts(waits);

    struct Field
    {
        TR5DBField field;
        QByteArray value;
        int item = 1; // the rate A to G as 0 to 6
    };
    const std::vector<QList<Field>> expected = {
        {{kbfFiscalFlag, "1"}, {kbfName, "Korle"}, {kbfApplVersion, "0100"}, {kbfFiscVersion, "0100"},
         {kbfPrnVersion, "01000"}},
        {{kbfFiscalID, "ABC12345678"}},
        {{kbfType, "1"},
         {kbfDate, "05.03.2026"},
         {kbfTime, "21:30"},
         {kbfNo, "0000000007"},
         {kbfPLUChgFlg, "\""},
         {kbfTotalSale, "241"},
         {kbfSale, "123", 0},
         {kbfSale, "108", 1},
         {kbfSale, "0", 2},
         {kbfSale, "10", 4},
         {kbfSale, "0", 6},
         {kbfTotalVAT, "31"},
         {kbfBillCount, "00012"},
         {kbfDocCount, "00015"},
         {kbfLastBill, "0000000120"},
         {kbfLastDoc, "0000000135"},
         {kbfRcpCancels, "0000000001"},
         {kbfCancRcpV, "5,5"},
         {kbfCurrencyName, "PLN"},
         {kbfDateTimeOfFirstSale, "05.03.2026 08:00:00"},
         {kbfDateTimeOfLastSale, "05.03.2026 21:15:00"},
         {kbfPLUChgCount, "0000000002"}},
        {{kbfIndex, "000001"}, {kbfEndSign, "1"}, {kbfName, "id.txt"}, {kbfCount, "000006"}, {kbfData, kIdFile}},
    };
    for (size_t i = 0; i < CashSession().size(); ++i) {
        const CashExchange &e = CashSession()[i];
        SCOPED_TRACE(e.what);
        ASSERT_EQ(r5.LoadPackets(e.type, e.first, e.last, false, true, false), 1);
        for (const Field &f : expected[i])
            EXPECT_EQ(r5.GetResultPacketField(e.type, 0, f.field, f.item), f.value)
                << "field " << int(f.field) << " item " << f.item;
    }
    EXPECT_TRUE(followed(script, link));
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
}

// ---------------------------------------------------------------- taximeter

namespace {

const QByteArray kTaxiNipRequest = STX + "100\r113\r0\r0\r0\r0\r" + "00" + ETX;
const QByteArray kTaxiNipAnswer = STX + "113\r5260250274\r" + "36" + ETX;
const QByteArray kTaxiRecordsRequest = STX + "100\r129\r0\r1\r0\r0\r" + "08" + ETX;
const QByteArray kTaxiRecord = STX +
                               "129\r10\r05-03-2026 21:30\r12\r1\r8192\r550\r"    // kind, date, receipts,
                               "12300\r10800\r0\r0\r1000\r0\r0\r"                // cancelled, flags, value; A-G
                               "7\r15\r135\r3100\r24100\r2\r0\r"                 // number .. total, two more
                               "05-03-2026 08:00\r05-03-2026 21:15\r" + "1A" + ETX; // first and last sale
const QByteArray kTaxiVersionRequest = STX + "80\r07" + ETX;
const QByteArray kTaxiVersionAnswer = STX + "81\rTAXI 52000\r" + "18" + ETX;
const QByteArray kTaxiStatusRequest("\x16");
const QByteArray kTaxiStatusAnswer = STX + "01\r40\r" + "07" + ETX; // 0x40: in fiscal mode

// A blocking client of a simulator's TCP port.
struct Client
{
    QTcpSocket socket;
    QByteArray buffer;

    bool connectTo(quint16 port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket.waitForConnected(velmor::test::kHangGuardMs);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(velmor::test::kHangGuardMs);
    }
    // The next n bytes the device sends.
    QByteArray take(qsizetype n)
    {
        velmor::test::WaitFor([&] {
            if (buffer.size() < n && socket.waitForReadyRead(50))
                buffer += socket.readAll();
            buffer += socket.readAll();
            return buffer.size() >= n;
        });
        const QByteArray out = buffer.left(n);
        buffer.remove(0, n);
        return out;
    }
};

} // namespace

TEST(Transcripts, TaximeterSimulatorAnswersWithTheseBytes)
{
    QTemporaryDir dir;
    sim::TaxiDeviceData data;
    data.uniqueNo = "TAX12345678";
    data.nip = "5260250274";
    data.fiscal = true;
    data.versionText = "TAXI 52000";
    data.records = {{"10", "05-03-2026 21:30", "12", "1", "8192", "550", "12300", "10800", "0", "0", "1000", "0", "0",
                     "7", "15", "135", "3100", "24100", "2", "0", "05-03-2026 08:00", "05-03-2026 21:15"}};
    data.save(dir.path());
    sim::TaxiSimOptions options;
    options.dataDir = dir.path();
    options.seconds = 300;
    options.resendMs = velmor::test::kHangGuardMs; // a record is sent once unless we are silent that long
    sim::TaxiSimulator taxi(options);
    QString error;
    ASSERT_TRUE(taxi.start(&error)) << error.toStdString();
    Client c;
    ASSERT_TRUE(c.connectTo(taxi.tcpPort()));

    c.send(kTaxiNipRequest);
    EXPECT_EQ(shown(c.take(1 + kTaxiNipAnswer.size())), shown(ACK + kTaxiNipAnswer));
    c.send(ACK);
    c.send(kTaxiStatusRequest);
    EXPECT_EQ(shown(c.take(kTaxiStatusAnswer.size())), shown(kTaxiStatusAnswer));
    c.send(kTaxiVersionRequest);
    EXPECT_EQ(shown(c.take(kTaxiVersionAnswer.size())), shown(kTaxiVersionAnswer));
    // The records: accepted, one packet acknowledged, then the end.
    c.send(kTaxiRecordsRequest);
    EXPECT_EQ(shown(c.take(1 + kTaxiRecord.size())), shown(ACK + kTaxiRecord));
    c.send(ACK);
    EXPECT_EQ(shown(c.take(1)), shown(EOT));
}

TEST(Transcripts, TaximeterDriverSendsTheseBytesAndReadsTheseValues)
{
    TLogger log;
    ScriptedPrompt prompt;
    ScriptedLink link;
    LinkScript script;
    script.on(kTaxiNipRequest, ACK + kTaxiNipAnswer)
        .on(ACK) // the answer taken
        .on(kTaxiStatusRequest, kTaxiStatusAnswer)
        .on(kTaxiVersionRequest, kTaxiVersionAnswer);
    script.attach(link);
    TFPrinter printer(log, prompt, [&link](const TPrinterLinkRequest &) { return link.handle(); });
    ASSERT_TRUE(printer.Open(QStringLiteral("COM1")));

    const QByteArray nip = TCorvaTaxiComm::Process(printer, TCorvaTaxiComm::CreateReadNipPacket());
    EXPECT_EQ(nip, kTaxiNipAnswer);
    EXPECT_EQ(TCorvaTaxiComm::DecodeNIPPacket(nip), QByteArray("5260250274"));
    EXPECT_TRUE(TCorvaTaxiComm::IsFiscal(printer));
    EXPECT_EQ(TCorvaTaxiComm::ReadVersion(printer), QByteArray("TAXI 52000"));
    EXPECT_TRUE(followed(script, link));

    // The record request of a range by numbers from report 1, and one record answer.
    EXPECT_EQ(shown(TCorvaTaxiComm::BuildPacket(TCorvaTaxiComm::CreateReadFMPacket(1))), shown(kTaxiRecordsRequest));
    RFMRecord r;
    TCorvaTaxiComm::DecodeFMPacket(kTaxiRecord, 0, r);
    EXPECT_EQ(r.RecordType, fmrtNewDailyReport);
    EXPECT_EQ(r.Date, *TDateTime::encode(2026, 3, 5, 21, 30));
    EXPECT_EQ(r.ReceiptCount, QByteArray("12"));
    EXPECT_EQ(r.CancelledReceiptCount, QByteArray("1"));
    EXPECT_EQ(r.DBChangeCount, QByteArray("TAK")); // flag 8192; version 0 skips the count field
    EXPECT_EQ(r.CancelledReceiptTotal, QByteArray("5.50"));
    const TTaxStrings totals = {"123.00", "108.00", "0.00", "0.00", "10.00", "0.00", "0.00"};
    EXPECT_EQ(r.Total, totals);
    EXPECT_EQ(r.ReportNumber, QByteArray("7"));
    EXPECT_EQ(r.PrintoutCount, QByteArray("15"));
    EXPECT_EQ(r.LastPrintoutNo, QByteArray("135"));
    EXPECT_EQ(r.TotalTax, QByteArray("31.00"));
    EXPECT_EQ(r.TotalSale, QByteArray("241.00"));
    EXPECT_EQ(r.FirstSale, *TDateTime::encode(2026, 3, 5, 8, 0));
    EXPECT_EQ(r.LastSale, *TDateTime::encode(2026, 3, 5, 21, 15));
    EXPECT_TRUE(r.CloseFiscalDate.isNull()); // flag 32768 not set
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
}
