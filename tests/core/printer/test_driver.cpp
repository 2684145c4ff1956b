#include "fakelink.h"
#include "printer/fprinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::FakeLink;

namespace {

// The text of a framed command without its check digits (K17 packets removed).
QByteArray commandText(const QByteArray &written, bool checkSum = true)
{
    QByteArray t = FramePayload(written.startsWith('\x12') ? UnpackK17Packets(written) : written);
    if (checkSum)
        t.chop(2);
    return t;
}

// A printer that serves one file in blocks; `bad` decides per (pass, block, attempt)
// whether the reply is spoilt: 1 = wrong check sum, 2 = silence.
struct EPDevice
{
    QList<QByteArray> blocks;
    QByteArray name = "id.txt";
    std::function<int(int pass, int pos, int attempt)> bad;
    QList<QByteArray> requests;
    int pass = 0, pos = 0, attempt = 0, encoding = 1;
    bool k17 = false;

    void operator()(const QByteArray &w, FakeLink &link)
    {
        const QByteArray text = commandText(w);
        requests.append(text);
        const auto r = ParseECopyRequest(text);
        if (!r)
            return;
        if (r->code == epStart) {
            ++pass;
            pos = 0;
            attempt = 0;
            encoding = r->encoding;
        } else if (r->code == epNext) {
            ++pos;
            attempt = 0;
        } else {
            ++attempt;
        }
        if (pos >= blocks.size())
            return;
        QByteArray reply = BuildEPBlockReply(pos, pos + 1 == blocks.size() ? epsFileEnd : epsMore, name,
                                             EncodeBlockData(blocks[pos], encoding));
        const int fault = bad ? bad(pass, pos, attempt) : 0;
        if (fault == 2)
            return;
        if (fault == 1)
            reply[reply.size() - 3] = reply[reply.size() - 3] == '0' ? '1' : '0';
        link.input += k17 ? K17Packets("noise", 0x0B) + K17Packets(reply) : reply;
    }
};

struct Rig
{
    TLogger log;
    ScriptedPrompt prompt;
    FakeLink *link = nullptr;
    std::unique_ptr<TFPrinter> printer;

    explicit Rig(bool k17 = false)
    {
        TFPrinterConfig cfg;
        cfg.K17Mode = k17;
        cfg.Timeout = 40;
        printer = std::make_unique<TFPrinter>(
            log, prompt,
            [this](const TPrinterLinkRequest &) {
                auto l = std::make_unique<FakeLink>();
                link = l.get();
                return l;
            },
            cfg);
        EXPECT_TRUE(printer->Open(QStringLiteral("COM1")));
        printer->SetReadTimeouts(60, 60);
    }
};

QList<QByteArray> someBlocks()
{
    return {QByteArray("first\r\nblock\x86\x1b"), QByteArray(300, 'x'), QByteArray("last")};
}

} // namespace

TEST(PrinterDriver, WriteFramesAndNoPort)
{
    Rig rig(true);
    rig.printer->Write("#u", wmFrame);
    EXPECT_EQ(rig.link->writes.last(), QByteArray("\x12\x0c\x06\x1bP#u\x1b\\"));

    rig.printer->SetProtocolVersion(TProtocolVersion::prCLASSIC);
    rig.printer->SetErrorMode(2);
    EXPECT_EQ(commandText(rig.link->writes.last()), QByteArray("1#e"));
    rig.printer->SetProtocolVersion(TProtocolVersion::prTALVERO_K17);
    rig.printer->SetErrorMode(2);
    EXPECT_EQ(commandText(rig.link->writes.last()), QByteArray("0#e"));

    rig.printer->Open(QStringLiteral("brak"));
    EXPECT_EQ(rig.printer->Link(), nullptr);
    rig.printer->Write("#u", wmFrame); // no link to send on: only the message
    EXPECT_EQ(rig.prompt.texts().last(), QStringLiteral("Wybierz port"));
}

TEST(PrinterDriver, PacketReadsDropForeignPacketsAndGarbage)
{
    Rig rig(true);
    rig.link->input = K17Packets("\x1bPforeign\x1b\\", 0x0B) + K17Packets("\x1bPours\x1b\\X") + "tail";
    QByteArray reply = "\\";
    rig.printer->Read(reply, 256);
    EXPECT_EQ(reply, QByteArray("\x1bPours\x1b\\X"));

    Rig classic;
    classic.link->input = QByteArray(5000, 'g'); // never a frame, longer than allowed
    reply = "\\";
    classic.printer->Read(reply, 1024);
    EXPECT_TRUE(reply.isEmpty());
}

TEST(PrinterDriver, ReadTimeOutSilenceAndCancel)
{
    Rig rig;
    QByteArray reply = "\\";
    EXPECT_FALSE(rig.printer->ReadTimeOut(reply, 100, 30) && !reply.isEmpty());
    reply.clear();
    EXPECT_FALSE(rig.printer->ReadTimeOut(reply, 10, 30)); // plain read, silent
    EXPECT_TRUE(rig.prompt.texts().isEmpty());

    rig.prompt.queueAnswer(mrNo);
    rig.prompt.queueAnswer(mrYes);
    rig.printer->cancelToken().cancel();
    rig.link->input = "\x1bPok\x1b\\";
    reply = "\\";
    EXPECT_TRUE(rig.printer->ReadTimeOut(reply, 100, 50)); // "No" goes on
    EXPECT_EQ(reply, QByteArray("\x1bPok\x1b\\"));
    rig.printer->cancelToken().cancel();
    reply = "\\";
    EXPECT_THROW(rig.printer->ReadTimeOut(reply, 100, 50), EKX240CommError);
    EXPECT_TRUE(rig.printer->UserCancel());
    EXPECT_EQ(rig.prompt.texts().last(), QStringLiteral("Czy rzeczywiście chcesz przerwać transmisję?"));
}

TEST(PrinterDriver, K17DetectionAndInformation)
{
    Rig rig;
    rig.link->device = [](const QByteArray &w, FakeLink &l) {
        if (w == QByteArray("\x12\x0c\x01\x10"))
            l.input += QByteArray("\x12\x0c\x01\x71");
    };
    EXPECT_TRUE(rig.printer->IsK17());
    EXPECT_EQ(rig.printer->ProtocolVersion(), TProtocolVersion::prCLASSIC); // restored
    rig.printer->SetProtocolAuto();
    EXPECT_EQ(rig.printer->ProtocolVersion(), TProtocolVersion::prTALVERO_K17);

    Rig silent;
    EXPECT_FALSE(silent.printer->IsK17());
    EXPECT_TRUE(silent.prompt.texts().isEmpty());
    EXPECT_EQ(silent.printer->RdTimeout(), 60);

    Rig info;
    TFiscalMemoryInfo fm;
    fm.DailyReportCount = 33;
    info.link->device = [&](const QByteArray &w, FakeLink &l) {
        const QByteArray t = commandText(w, false);
        if (t.startsWith("#u"))
            l.input += "\x1bP#U/ABC1234567890\x1b\\";
        else if (t.startsWith("1$i"))
            l.input += BuildFiscalMemoryInfo1Reply(fm);
        else if (t.startsWith("8$i"))
            l.input += "\x1bP8$Ibroken\x1b\\";
    };
    EXPECT_EQ(info.printer->ReadPrinterUniqueNo(), QStringLiteral("ABC1234567890"));
    const TFiscalMemoryInfo got = info.printer->ReadFiscalMemoryInfo();
    EXPECT_EQ(got.DailyReportCount, 33);
    EXPECT_EQ(got.LogCount, -1);
    EXPECT_EQ(got.ProducerOptions, -1);
}

TEST(PrinterDriver, FiscalMemoryRecordsAndEndOfData)
{
    Rig rig;
    RFMRecord eof;
    eof.RecordType = fmrtEndOfData;
    eof.Year = "26";
    RFMRecord bad;
    bad.RecordType = fmrtRAMReset;
    QList<QByteArray> replies = {BuildFMRecordReply(bad, 12, {}, false, true), BuildFMRecordReply(eof, 25)};
    rig.link->device = [&](const QByteArray &w, FakeLink &l) {
        if (commandText(w, false).endsWith("#s") && !replies.isEmpty())
            l.input += replies.takeFirst();
    };
    RFMRecord r;
    rig.printer->FMReadRecord(r, false, false);
    EXPECT_EQ(r.RecordType, fmrtRAMReset);
    ASSERT_EQ(rig.prompt.texts().size(), 1);
    EXPECT_TRUE(rig.prompt.texts().first().startsWith(QStringLiteral("Błędna suma kontrolna (jest ")));
    rig.printer->FMReadRecord(r, false, false);
    EXPECT_TRUE(rig.printer->FMEOF());
    rig.printer->FMSetFirstRecord(QStringLiteral("120"), 0);
    EXPECT_FALSE(rig.printer->FMEOF());
    EXPECT_EQ(commandText(rig.link->writes.last()), QByteArray("26#s120/"));
}

TEST(PrinterDriver, ECopyFileDownloadAndRecovery)
{
    struct Case
    {
        const char *what;
        bool k17;
        std::function<int(int, int, int)> bad;
        bool ok;
        int repeats;
    } cases[] = {
        {"clean", false, nullptr, true, 0},
        {"clean over K17", true, nullptr, true, 0},
        {"three bad replies then good", false, [](int, int pos, int att) { return pos == 1 && att < 3 ? 1 : 0; }, true, 3},
        {"block missing in the first pass", false, [](int pass, int pos, int) { return pass == 1 && pos == 1 ? 2 : 0; },
         true, 3},
        {"dead device in the second pass", false,
         [](int pass, int pos, int) { return (pass == 1 && pos == 1) || (pass == 2 && pos >= 1) ? 1 : 0; }, false, 6},
        {"never answers", false, [](int, int, int) { return 2; }, false, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.k17);
        EPDevice dev;
        dev.blocks = someBlocks();
        dev.bad = c.bad;
        dev.k17 = c.k17;
        rig.link->device = std::ref(dev);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("id.txt"));
        QList<qint64> progress;
        rig.printer->SetOnProgressCallback([&](qint64 total, qint64) { progress.append(total); });
        EXPECT_EQ(rig.printer->ECopyGetFile("id.txt", target, QStringLiteral("ABC12345678"), false), c.ok);
        EXPECT_EQ(QFile::exists(target), c.ok);
        ASSERT_FALSE(dev.requests.isEmpty());
        EXPECT_EQ(dev.requests.first(), QByteArray("0@EP0/5/ABC12345678\rid.txt\r\r1/"));
        EXPECT_EQ(dev.requests.count("0@EP2/5/\r\r\r1/"), c.repeats);
        EXPECT_LT(dev.requests.size(), 30); // bounded, also with a dead device
        if (c.ok) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), someBlocks().join());
            EXPECT_TRUE(dev.requests.contains("0@EP1/5/\r\r\r1/"));
            EXPECT_FALSE(progress.isEmpty());
        }
        if (dev.pass == 2) {
            EXPECT_TRUE(dev.requests.contains("0@EP0/5/ABC12345678\rid.txt\r\r2/"));
        }
    }
}

TEST(PrinterDriver, ECopyByReportNumberAndCache)
{
    Rig rig;
    EPDevice dev;
    dev.blocks = {"report"};
    rig.link->device = std::ref(dev);
    QTemporaryDir dir;
    QString written;
    ASSERT_TRUE(rig.printer->ECopyGetFileByNo(123, dir.path(), true, written, QStringLiteral(" ABC12345678 "), false));
    EXPECT_EQ(dev.requests.first(), QByteArray("0@EP0/5/1:ABC12345.678\\0100\r0123.txt\r\r1/"));
    EXPECT_EQ(written, QDir(dir.path()).filePath(QStringLiteral("0100/0123.txt")));
    EXPECT_TRUE(QFile::exists(written));

    struct Case
    {
        int no;
        bool fiscal, internal;
        QByteArray request;
    } cases[] = {
        {99, true, false, "0@EP0/5/1:ABC12345.678\\0001\r0099.txt\r\r1/"},
        {100, true, false, "0@EP0/5/1:ABC12345.678\\0100\r0100.txt\r\r1/"},
        {1234, false, true, "0@EP0/5/2:-BC12345.678\\1200\r1234.bz\r\r1/"},
    };
    for (const Case &c : cases) {
        dev.requests.clear();
        rig.printer->ECopyGetFileByNo(c.no, dir.path(), c.fiscal, written, QStringLiteral("ABC12345678"), c.internal);
        EXPECT_EQ(dev.requests.first(), c.request);
    }

    TFPrinterConfig cfg = rig.printer->Config();
    cfg.BigPackets = true;
    rig.printer->SetConfig(cfg);
    dev.requests.clear();
    EXPECT_TRUE(rig.printer->ECopyGetFile({}, dir.filePath(QStringLiteral("cache.txt")), QStringLiteral("ABC12345678"), true));
    EXPECT_EQ(dev.requests.first(), QByteArray("1;1;0@EP0/7/ABC12345678\r0\r99999999\r1/"));
}

TEST(PrinterDriver, ReportRangeSearch)
{
    const auto day = [](int d) { return *TDateTime::encode(2026, 3, d); };
    struct Case
    {
        const char *what;
        TFMRecordType type;
        int recordDay;
        bool ok;
        int fromNo;
        bool asksECopy;
    } cases[] = {
        {"daily report in range", fmrtNewDailyReportWithTotals, 5, true, 17, false},
        {"daily report after the range", fmrtNewDailyReport, 20, false, 0, false},
        {"only 2014 kinds: the e-copy answers", fmrtNewDailyReport2014, 5, true, 42, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        RFMRecord rec;
        rec.RecordType = c.type;
        rec.Year = "26";
        rec.Month = "3";
        rec.Day = QByteArray::number(c.recordDay);
        rec.Hour = rec.Minute = rec.Second = "1";
        rec.ReportNumber = "17";
        rec.DBChangeCount = "0";
        bool asked = false;
        rig.link->device = [&](const QByteArray &w, FakeLink &l) {
            const QByteArray t = commandText(w, false);
            if (t.startsWith("27#s"))
                l.input += BuildFMRecordReply(rec, FMRecordCode(c.type), c.type == fmrtNewDailyReport2014 ? "0;0" : "");
            else if (t.contains("@EP0/1/")) {
                asked = true;
                EXPECT_TRUE(t.contains("\r04032026\r06032026\r1/"));
                l.input += "\x1bP@EP0/2/0042\r00\x1b\\";
            }
        };
        int from = -5, to = -5;
        EXPECT_EQ(rig.printer->ECopyGetReportRange(day(4), day(6), from, to), c.ok);
        EXPECT_EQ(from, c.fromNo);
        EXPECT_EQ(to, 0);
        EXPECT_EQ(asked, c.asksECopy);
    }
}
