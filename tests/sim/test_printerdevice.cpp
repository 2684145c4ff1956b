// The simulated printer without a line: commands in, replies out, checked with the
// protocol's own pure functions.
#include "simfixture.h"

#include "printer/printerdevice.h"
#include "printer/frame.h"
#include "printer/replies.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmor;
using namespace velmor::sim;
using velmor::sim::test::PrinterFixture;

namespace {

QByteArray cmd(const QByteArray &text, bool checkSum = true)
{
    // Classic frames only. With checkSum false the frame carries no check sum, which is how the
    // identity commands below are sent.
    return BuildCommandFrame(text, checkSum ? (wmCheckSum | wmFrame) : wmFrame, TProtocolVersion::prCLASSIC);
}

QByteArray joined(const std::vector<PrinterDevice::Action> &acts)
{
    // Only each action's bytes are kept; other fields, such as the drop flag, are ignored here.
    QByteArray out;
    for (const auto &a : acts)
        out += a.bytes;
    return out;
}

struct Device
{
    // The fixture's data is loaded once and handed to the device as a shared pointer. A load
    // failure is reported, but the device is still built. Device log lines collect in log.
    explicit Device(const PrinterFixture &fx, PrinterDeviceOptions opt = {})
    {
        auto data = std::make_shared<PrinterDeviceData>();
        QString error;
        loaded = data->load(fx.dir, &error);
        EXPECT_TRUE(loaded) << error.toStdString();
        dev = std::make_unique<PrinterDevice>(data, opt, [this](const QString &l) { log << l; });
        k17 = opt.k17;
    }
    // Sends a command and returns the reply as the host sees it (K17 headers removed).
    QByteArray ask(const QByteArray &frame)
    {
        // In K17 mode the command is wrapped in K17 packets and the reply's headers are stripped,
        // so tests compare the same bytes in both protocols.
        const QByteArray raw = joined(dev->feed(k17 ? K17Packets(frame) : frame));
        return k17 ? UnpackK17Packets(raw) : raw;
    }
    QByteArray request(int code, int source, const QByteArray &location, const QByteArray &from,
                       const QByteArray &to = {}, int encoding = 1, bool big = false)
    {
        TEPRequest r;
        r.code = code;
        r.source = source;
        // The cache flag follows from the source, so callers choose only the source.
        r.cache = source == epsCache;
        r.location = location;
        r.from = from;
        r.to = to;
        r.encoding = encoding;
        r.bigPackets = big;
        return ask(cmd(BuildECopyRequest(r)));
    }
    // Fetches a file the simple way: start, then next until the transfer ends; bad blocks
    // are asked again up to three times. Returns the decoded bytes and the blocks seen.
    QByteArray download(int source, const QByteArray &location, const QByteArray &from, int encoding = 1,
                        bool big = false, int *blocks = nullptr, int *bad = nullptr)
    {
        QByteArray data;
        // Each reply's CRC is checked first. A bad one triggers epRepeat; a good one is decoded
        // and appended, and epNext follows until the status is no longer epsMore. The guard caps
        // the loop at 10000 replies.
        QByteArray reply = request(epStart, source, location, from, {}, encoding, big);
        int seen = 0, failures = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            if (!CheckPacketCRC(reply)) {
                ++failures;
                // Failures count over the whole transfer, not per block, and the fourth bad reply
                // ends it. For example, a block garbled on every repeat gives 1 + 3 repeats = 4
                // failures, then the loop stops.
                if (failures > 3)
                    break;
                reply = request(epRepeat, source, {}, {}, {}, encoding, big);
                continue;
            }
            const TEPBlock b = ParseEPBlock(reply);
            data += ExtractData(b.data, encoding);
            ++seen;
            if (b.status != epsMore)
                break;
            reply = request(epNext, source, {}, {}, {}, encoding, big);
        }
        if (blocks)
            *blocks = seen;
        if (bad)
            *bad = failures;
        return data;
    }

    bool loaded = false;
    bool k17 = false;
    QStringList log;
    std::unique_ptr<PrinterDevice> dev;
};

} // namespace

TEST(PrinterDevice, StatusBytesClassicAndK17)
{
    struct Case
    {
        bool fiscal, k17;
        char request;
        QByteArray want; // as it crosses the line
    } cases[] = {
        {true, false, ctl::ENQ, QByteArray(1, 0x68)},
        {false, false, ctl::ENQ, QByteArray(1, 0x60)},
        {true, false, ctl::DLE, QByteArray(1, 0x74)},
        {true, true, ctl::DLE, QByteArray("\x12\x0c\x01\x74", 4)},
        {false, true, ctl::ENQ, QByteArray("\x12\x0c\x01\x60", 4)},
    };
    // Each case builds its own fiscal or non-fiscal fixture. K17 replies are the classic byte
    // behind the same three header bytes the K17 probe begins with.
    for (const Case &c : cases) {
        PrinterFixture fx(c.fiscal, 100, false);
        PrinterDeviceOptions opt;
        opt.k17 = c.k17;
        Device d(fx, opt);
        const QByteArray in = c.k17 ? K17Packets(QByteArray(1, c.request)) : QByteArray(1, c.request);
        // The request byte is fed bare in classic mode and packed in K17 mode.
        EXPECT_EQ(joined(d.dev->feed(in)), c.want) << int(c.request) << " fiscal " << c.fiscal << " k17 " << c.k17;
    }
}

TEST(PrinterDevice, ClassicDeviceAnswersTheK17ProbeUnwrapped)
{
    // The K17 probe is DC2 0C 01 DLE: a classic printer sees only the DLE and answers one
    // bare byte, which the host's four-byte K17 read never completes.
    PrinterFixture fx(true, 100, false);
    Device d(fx);
    // This is the same bare byte as the classic DLE case above.
    EXPECT_EQ(joined(d.dev->feed(K17Packets(QByteArray(1, ctl::DLE)))), QByteArray(1, 0x74));
}

TEST(PrinterDevice, IdentityReplies)
{
    for (bool k17 : {false, true}) {
        PrinterFixture fx(true, 100);
        PrinterDeviceOptions opt;
        opt.k17 = k17;
        Device d(fx, opt);
        // Identity commands go without a check sum; the $ commands carry one.
        EXPECT_EQ(DecodeUniqueNoReply(d.ask(cmd("#u", false))), fx.uniqueNo);
        EXPECT_EQ(DecodeVersion(d.ask(cmd("#v", false)), true).text, fx.versionText);
        const TVersionReply v = DecodeVersion(d.ask(cmd("1$v")), false);
        EXPECT_EQ(v.fiscal, "MORVA E");
        EXPECT_EQ(v.appl, "4.03");

        TFiscalMemoryInfo info;
        DecodeFiscalMemoryInfo1(d.ask(cmd("1$i")), info);
        EXPECT_EQ(info.UniqueNO, QString::fromLatin1(fx.uniqueNo));
        EXPECT_EQ(info.FiscalState, fsFiscal);
        EXPECT_EQ(info.RecordsCount, fx.records.size());
        EXPECT_EQ(info.DailyReportCount, 9);
        EXPECT_EQ(info.RamResetCount, 2);
        EXPECT_EQ(info.FiscalizationDate, *TDateTime::encode(2014, 3, 1, 21, 5, 30));
        // The second info reply fills MaxLogCount into the same struct the first one filled.
        EXPECT_TRUE(DecodeFiscalMemoryInfo2(d.ask(cmd("8$i")), info));
        EXPECT_EQ(info.MaxLogCount, 1000);
    }
}

TEST(PrinterDevice, CommandsWithAWrongCheckSumOrUnknownAreNotAnswered)
{
    PrinterFixture fx(true, 100, false);
    Device d(fx);
    QByteArray bad = cmd("1$i");
    // Switches the third byte from the end between 'A' and 'B', so it always differs from what was
    // built; the device must then stay silent.
    bad[bad.size() - 3] = bad[bad.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_TRUE(d.ask(bad).isEmpty());
    // An unknown command gets no reply either.
    EXPECT_TRUE(d.ask(cmd("99#zz")).isEmpty());
    // Noise between frames and a frame split over many feeds still give one answer.
    const QByteArray frame = "garbage\x1b" + cmd("#u", false);
    QByteArray got;
    // One byte per feed: the device must buffer partial input and skip the garbage and escape byte
    // before the real frame.
    for (char c : frame)
        got += joined(d.dev->feed(QByteArray(1, c)));
    EXPECT_EQ(DecodeUniqueNoReply(got), fx.uniqueNo);
}

TEST(PrinterDevice, K17InputIsReassembledAndForeignChannelsIgnored)
{
    PrinterFixture fx(true, 100, false);
    PrinterDeviceOptions opt;
    opt.k17 = true;
    Device d(fx, opt);
    const QByteArray stream = K17Packets("ignore me", 0x0B) + K17Packets(cmd("#u", false));
    QByteArray got;
    // Three-byte feeds split packet headers across calls. The packet on channel 0x0B is dropped,
    // and only the command's reply comes back, still wrapped.
    for (int i = 0; i < stream.size(); i += 3)
        got += joined(d.dev->feed(stream.mid(i, 3)));
    EXPECT_TRUE(HasK17Header(got));
    EXPECT_EQ(DecodeUniqueNoReply(UnpackK17Packets(got)), fx.uniqueNo);
    // A bare classic frame is not a K17 packet: no answer.
    EXPECT_TRUE(joined(d.dev->feed(cmd("#u", false))).isEmpty());
}

TEST(PrinterDevice, FilesArriveByteForByteInEveryEncodingAndPacketSize)
{
    PrinterFixture fx;
    struct Case
    {
        int source;
        QByteArray location, from;
        QString file;
    } files[] = {
        {epsECopy, "ABC12345678", "id.txt", "id.txt"},
        {epsECopy, "ABC12345678", "idhist.txt", "idhist.txt"},
        {epsCache, "ABC12345678", "0", "cache.txt"},
        {epsECopy, "1:ABC12345.678\\0001", "0099.txt", "0001/0099.txt"},
        {epsECopy, "1:ABC12345.678\\0100", "0123.txt", "0100/0123.txt"},
        {epsECopy, "1:ABCEAOOB.00\\0100", "0100.txt", "0100/0100.txt"}, // short unique number
        {epsECopy, "2:ABC12345.678\\0001", "0002.bz", "0001/0002.txt"}, // internal copy
    };
    // Every file is fetched in both protocols, both encodings and both block sizes, 56 downloads
    // in all, on one device per protocol.
    for (bool k17 : {false, true}) {
        PrinterDeviceOptions opt;
        opt.k17 = k17;
        Device d(fx, opt);
        for (const Case &c : files) {
            for (int encoding : {1, 2}) {
                for (bool big : {false, true}) {
                    int blocks = 0;
                    const QByteArray got = d.download(c.source, c.location, c.from, encoding, big, &blocks);
                    EXPECT_EQ(got, fx.ecopyFile(c.file)) << c.file.toStdString() << " enc " << encoding;
                    const int size = fx.ecopyFile(c.file).size();
                    const int block = big ? opt.bigBlock : opt.smallBlock;
                    // The expected block count is the size rounded up to whole blocks; for
                    // example, 250 bytes at 100 per block gives (250 + 99) / 100 = 3.
                    EXPECT_EQ(blocks, (size + block - 1) / block) << c.file.toStdString();
                }
            }
        }
    }
}

TEST(PrinterDevice, UnknownFilesAndUnsafeNamesEndTheTransferEmpty)
{
    PrinterFixture fx;
    Device d(fx);
    const QByteArray requests[][2] = {
        {"ABC12345678", "nothere.txt"},
        {"ABC12345678", "../device.ini"},
        {"ABC12345678", "..\\device.ini"},
        {"1:ABC12345.678\\0001", "../../device.ini"},
        {"1:XYZ99999.999\\0001", "0001.txt"}, // another device's card
        {"ZZZ00000000", "id.txt"},
    };
    for (const auto &r : requests) {
        // Missing files, path escapes and other devices' cards all answer with a valid packet that
        // ends the transfer and carries no data.
        const QByteArray reply = d.request(epStart, epsECopy, r[0], r[1]);
        ASSERT_TRUE(CheckPacketCRC(reply));
        const TEPBlock b = ParseEPBlock(reply);
        EXPECT_EQ(b.status, epsTransferEnd) << r[1].constData();
        EXPECT_TRUE(b.data.isEmpty()) << r[1].constData();
    }
}

TEST(PrinterDevice, MultiFileRangeEndsEachFileAndTheTransfer)
{
    PrinterFixture fx(true, 200);
    Device d(fx);
    QByteArray reply = d.request(epStart, epsECopy, "1:ABC12345.678\\0001", "0001.txt", "0003.txt");
    QList<int> statuses;
    QByteArray names;
    // Twenty requests cap the loop. Each file in the range ends with epsFileEnd, and the last
    // reply ends the transfer.
    for (int i = 0; i < 20; ++i) {
        const TEPBlock b = ParseEPBlock(reply);
        statuses << b.status;
        names += b.fileName + ' ';
        if (b.status == epsTransferEnd)
            break;
        reply = d.request(epNext, epsECopy, {}, {});
    }
    EXPECT_EQ(statuses, (QList<int>{epsFileEnd, epsFileEnd, epsTransferEnd}));
    EXPECT_EQ(names, "0001.txt 0002.txt 0003.txt ");
}

TEST(PrinterDevice, BlockFaults)
{
    PrinterFixture fx(true, 5000);
    const QByteArray loc = "1:ABC12345.678\\0001";
    const QString path = QStringLiteral("0001/0003.txt");
    {
        // Sent once with a bad check sum: the repeat brings the good block.
        PrinterDeviceOptions opt;
        opt.faults.badCrcBlock = 3;
        Device d(fx, opt);
        int bad = 0;
        // bad is 1: one failed CRC, after which the repeat is good.
        EXPECT_EQ(d.download(epsECopy, loc, "0003.txt", 1, false, nullptr, &bad), fx.ecopyFile(path));
        EXPECT_EQ(bad, 1);
        EXPECT_EQ(d.download(epsECopy, loc, "0003.txt", 1, false, nullptr, &bad), fx.ecopyFile(path));
        EXPECT_EQ(bad, 0) << "the fault happens once";
    }
    {
        // Missing in the first pass: every repeat is garbled too; hex pass is clean.
        PrinterDeviceOptions opt;
        opt.faults.missingBlock = 2;
        opt.faults.faultFile = "0003.txt";
        Device d(fx, opt);
        // 0002.txt is not the fault file, so it arrives whole on the same device.
        EXPECT_EQ(d.download(epsECopy, loc, "0002.txt"), fx.ecopyFile(QStringLiteral("0001/0002.txt")));
        int bad = 0;
        d.download(epsECopy, loc, "0003.txt", 1, false, nullptr, &bad);
        // 1 bad reply + 3 repeats = 4 failures, so download gives up. The bytes it returns are not
        // checked.
        EXPECT_EQ(bad, 4);
        EXPECT_EQ(d.download(epsECopy, loc, "0003.txt", 2, false, nullptr, &bad), fx.ecopyFile(path));
        EXPECT_EQ(bad, 0);
    }
    {
        // Dropped instead of block 2, once; the transfer is forgotten.
        PrinterDeviceOptions opt;
        opt.faults.dropAtBlock = 2;
        Device d(fx, opt);
        ASSERT_TRUE(CheckPacketCRC(d.request(epStart, epsECopy, loc, "0003.txt")));
        // The first next request after the start is answered by a single drop action in place of
        // block 2.
        auto acts = d.dev->feed(cmd(BuildECopyRequest(TEPRequest{false, false, epNext, epsECopy, {}, {}, {}, 1})));
        ASSERT_EQ(acts.size(), 1u);
        EXPECT_TRUE(acts[0].drop);
        // resetConnection clears the forgotten transfer, so the following start begins from block
        // 1.
        d.dev->resetConnection();
        EXPECT_EQ(d.download(epsECopy, loc, "0003.txt"), fx.ecopyFile(path));
    }
}

TEST(PrinterDevice, SilentAfterKExchanges)
{
    PrinterFixture fx(true, 100, false);
    PrinterDeviceOptions opt;
    opt.faults.silentAfter = 2;
    Device d(fx, opt);
    // With silentAfter 2 the first two exchanges are answered and the later ones are not, yet
    // exchanges() counts all four.
    EXPECT_FALSE(d.ask(cmd("#u", false)).isEmpty());
    EXPECT_FALSE(d.ask(QByteArray(1, ctl::ENQ)).isEmpty());
    EXPECT_TRUE(d.ask(cmd("#u", false)).isEmpty());
    EXPECT_TRUE(d.ask(QByteArray(1, ctl::DLE)).isEmpty());
    EXPECT_EQ(d.dev->exchanges(), 4u);
}

TEST(PrinterDevice, FiscalMemoryPositioningReadingAndCheckBytes)
{
    PrinterFixture fx;
    PrinterDeviceOptions opt;
    opt.faults.badRecordCheck = 4;
    Device d(fx, opt);
    // From the start: every record of the memory, in order, then the end mark.
    EXPECT_TRUE(d.ask(cmd(FMSetFirstRecordByNumberCommand("0", 0))).isEmpty());
    // Positioning gave no reply. Each read then returns one record in the fixture's order.
    for (int i = 0; i < fx.records.size(); ++i) {
        RFMRecord r;
        const TFMRecordDecode dec = DecodeFMRecordReply(d.ask(cmd(FMReadRecordCommand(false, false), false)), r);
        EXPECT_EQ(r.RecordType, fx.records[i].RecordType) << i;
        // badRecordCheck 4 marks only the fourth record, i = 3, with a wrong check byte.
        EXPECT_EQ(dec.checkOK, i + 1 != 4) << i;
        if (IsDailyReportType(fx.records[i].RecordType)) {
            EXPECT_EQ(r.ReportNumber, fx.records[i].ReportNumber);
        }
    }
    RFMRecord r;
    // One more read past the last record returns the end mark.
    DecodeFMRecordReply(d.ask(cmd("27#s", false)), r);
    EXPECT_EQ(r.RecordType, fmrtEndOfData);

    // After daily report 2; read again repeats the record.
    d.ask(cmd(FMSetFirstRecordByNumberCommand("2", 3)));
    // "37#s" must return the same record "27#s" just returned.
    DecodeFMRecordReply(d.ask(cmd("27#s", false)), r);
    const RFMRecord first = r;
    DecodeFMRecordReply(d.ask(cmd("37#s", false)), r);
    EXPECT_EQ(r, first);
    // Finds the fixture index of daily report 2; the first record read after positioning must be
    // the one following it.
    int index = 0;
    while (fx.records[index].ReportNumber != "2")
        ++index;
    EXPECT_EQ(first.RecordType, fx.records[index + 1].RecordType);

    // By date: the first record of 10 March 2014 or later.
    d.ask(cmd(FMSetFirstRecordByDateCommand("14", "3", "10", "0", "0", "0", 2)));
    // The date is given as year 14, month 3, day 10, and the first record read must be dated the
    // 10th.
    DecodeFMRecordReply(d.ask(cmd("27#s", false)), r);
    EXPECT_EQ(r.Day, "10");
}

TEST(PrinterDevice, ReportRangeNamesTheFirstReportOfTheDays)
{
    PrinterFixture fx;
    Device d(fx);
    struct Case
    {
        QByteArray from, to;
        int want;
    } cases[] = {{"01032014", "31032014", 1}, {"07032014", "08032014", 3}, {"01012015", "31012015", -1},
                 {"xx", "31012015", -1}};
    // Dates are ddmmyyyy. All of March 2014 names report 1, and 7–8 March names report 3. January
    // 2015 holds none, and a malformed date also gives -1.
    for (const Case &c : cases) {
        TEPRequest r;
        // Only the source and the dates are set; the other request fields keep their defaults.
        r.source = epsReportRange;
        r.from = c.from;
        r.to = c.to;
        EXPECT_EQ(ParseReportRangeReply(d.ask(cmd(BuildECopyRequest(r)))), c.want) << c.from.constData();
    }
}
