/*
 * Tests the fiscal printer driver against a ScriptedLink that the Rig installs through the
 * driver's link factory. Each test sets a device callback that answers the driver's writes by
 * appending bytes to the link's input, then checks what the driver wrote, what it read back and
 * what it showed the operator. Every link shares the Rig's waited counter, which the driver also
 * reads as its clock, so time-outs are measured without real waiting. EPDevice plays a printer
 * serving a file in e-copy blocks and can spoil chosen replies, which drives the download's
 * retries and second passes. Most tables run on serial, TCP and hub links.
 */
#include "scriptedlink.h"
#include "printer/fprinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::ScriptedLink;

namespace {

// The text of a framed command without its check digits (K17 packets removed).
QByteArray commandText(const QByteArray &written, bool checkSum = true)
{
    // Writes that start with byte 0x12 are unpacked from K17 packets before the frame payload is
    // taken. With checkSum set, the last two characters, the check digits, are chopped off; a
    // false value keeps them for tests that only look at a prefix or suffix.
    QByteArray t = FramePayload(written.startsWith('\x12') ? UnpackK17Packets(written) : written);
    if (checkSum)
        t.chop(2);
    return t;
}

// A printer that serves one file in blocks; `bad` decides per (pass, block, attempt)
// whether the reply is spoilt: 1 = wrong check sum, 2 = silence.
struct EPDevice
{
    // The file's contents, one entry per block served; blocks.size() also decides which block is
    // marked as the file's end.
    QList<QByteArray> blocks;
    QByteArray name = "id.txt";
    std::function<int(int pass, int pos, int attempt)> bad;
    // Every request text received, in order, so tests can count starts, repeats and passes
    // afterwards.
    QList<QByteArray> requests;
    // pass counts start requests, pos is the block being served and attempt counts repeats of that
    // block. encoding comes from the last start request and encodes every block that follows.
    int pass = 0, pos = 0, attempt = 0, encoding = 1;
    bool k17 = false;

    // An unparsable request gets no reply. A start request begins a new pass at block 0, a next
    // request moves one block on, and any other request counts as one more attempt at the same
    // block. Past the last block the device stays silent.
    void operator()(const QByteArray &w, ScriptedLink &link)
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
        // The last block is marked as the file's end and the others as more to follow, so a
        // three-block file ends at pos 2.
        QByteArray reply = BuildEPBlockReply(pos, pos + 1 == blocks.size() ? epsFileEnd : epsMore, name,
                                             EncodeBlockData(blocks[pos], encoding));
        const int fault = bad ? bad(pass, pos, attempt) : 0;
        if (fault == 2)
            return;
        // Fault 1 flips the character third from the end between '0' and '1', which leaves the
        // check sum wrong without changing the reply's length.
        if (fault == 1)
            reply[reply.size() - 3] = reply[reply.size() - 3] == '0' ? '1' : '0';
        // Over K17 each reply is preceded by a packet on another channel, so the driver must skip
        // packets that are not its own.
        link.input += k17 ? K17Packets("noise", 0x0B) + K17Packets(reply) : reply;
    }
};

// The driver owns each link it gets from the factory. link is a raw pointer to the most recent
// one, and requests records every request the driver made.
struct Rig
{
    TLogger log;
    ScriptedPrompt prompt;
    ScriptedLink *link = nullptr;
    // Milliseconds the driver has waited for its links: every read that times out moves it
    // by the wait the driver asked for.
    qint64 waited = 0;
    QList<TPrinterLinkRequest> requests;
    std::unique_ptr<TFPrinter> printer;

    explicit Rig(bool k17 = false, TPrinterLinkKind kind = TPrinterLinkKind::lkSerial)
    {
        TFPrinterConfig cfg;
        cfg.K17Mode = k17;
        // A 40 ms time-out, which the e-copy download test uses as the bound per missing reply.
        cfg.Timeout = 40;
        printer = std::make_unique<TFPrinter>(
            log, prompt,
            [this](const TPrinterLinkRequest &r) {
                requests.append(r);
                auto l = std::make_unique<ScriptedLink>();
                // The new link advances waited on its time-outs, and SetClock below makes the
                // driver read the same counter, so link waits and driver deadlines are on one
                // scale.
                l->clock = &waited;
                link = l.get();
                return l;
            },
            cfg);
        printer->SetClock([this] { return waited; });
        switch (kind) {
        case TPrinterLinkKind::lkTcp:
            printer->SetUseTCPConnection(true);
            printer->SetProtocolVersion(k17 ? TProtocolVersion::prTALVERO_K17 : TProtocolVersion::prCLASSIC);
            break;
        case TPrinterLinkKind::lkHub:
            EXPECT_TRUE(printer->Open(QStringLiteral("VXTCommHub Halvor")));
            printer->SetHubTimeouts(60, 60);
            break;
        case TPrinterLinkKind::lkSerial:
            EXPECT_TRUE(printer->Open(QStringLiteral("COM1")));
            break;
        }
        EXPECT_NE(link, nullptr);
        // The second argument is the per-byte time-out, which the K17 probe test reads back from
        // the link as readByteMs.
        printer->SetReadTimeouts(60, 60);
    }
};

const char *kindName(TPrinterLinkKind kind)
{
    switch (kind) {
    case TPrinterLinkKind::lkTcp: return "tcp";
    case TPrinterLinkKind::lkHub: return "hub";
    default: return "serial";
    }
}

// Every link kind, for tables that are run once per kind.
constexpr TPrinterLinkKind kAllKinds[] = {TPrinterLinkKind::lkSerial, TPrinterLinkKind::lkTcp,
                                          TPrinterLinkKind::lkHub};

// The first block holds CR LF, a byte above 0x7F and ESC, and the second is 300 bytes long, so a
// download must carry them unchanged through the block encoding.
QList<QByteArray> someBlocks()
{
    return {QByteArray("first\r\nblock\x86\x1b"), QByteArray(300, 'x'), QByteArray("last")};
}

} // namespace

// With K17 on, a framed write goes out wrapped in a K17 packet. The error-mode command's prefix
// follows the protocol version: 1 for classic and 0 for K17. Once an open leaves no link, Write
// only prompts for a port.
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

TEST(PrinterDriver, PortNamesChooseTheLink)
{
    // The port list offers "VXTCommHub" and the hub dialog stores its channel names as the
    // port name; both, and the older "O" names, open a hub channel.
    using K = TPrinterLinkKind;
    struct Case
    {
        const char *port;
        K kind;
        int channel;
        const char *channelName, *linkName;
        bool flag;
    } cases[] = {
        {"VXTCommHub", K::lkHub, 1, "PRNChannel1", "PRNLink1", true},
        {"VXTCOMMHUB HALVOR", K::lkHub, 1, "Przeglądarka - drukarka", "Przeglądarka - drukarka", true},
        {"vxtcommhub farso", K::lkHub, 2, "Przeglądarka - Kasa", "Przeglądarka - Kasa", true},
        {"VXTCommHub Lumo", K::lkHub, 3, "Lumo", "Lumo", false},
        {"VXTCOMMHUB EFT", K::lkHub, 13, "EFT", "EFT", true},
        {"OHUB", K::lkHub, 1, "PRNChannel1", "PRNLink1", true},
        {"COM3", K::lkSerial, 0, "", "", true},
        {"/dev/ttyUSB0", K::lkSerial, 0, "", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        const QString port = QString::fromUtf8(c.port);
        // IsHubPortName ignores case, as the lower-case farso row shows.
        EXPECT_EQ(IsHubPortName(port), c.kind == K::lkHub);
        Rig rig;
        // Drops the request recorded by the constructor's own open of COM1, so that exactly one
        // request, this open's, is counted.
        rig.requests.clear();
        ASSERT_TRUE(rig.printer->Open(port));
        ASSERT_EQ(rig.requests.size(), 1);
        const TPrinterLinkRequest &r = rig.requests.first();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(rig.printer->HubMode(), c.kind == K::lkHub);
        // Serial requests carry the port name as given; only hub requests carry a channel, which
        // the checks below compare.
        if (c.kind != K::lkHub) {
            EXPECT_EQ(r.portName, port);
            continue;
        }
        EXPECT_EQ(r.channelID, c.channel);
        EXPECT_EQ(r.channelName, QString::fromUtf8(c.channelName));
        EXPECT_EQ(r.linkName, QString::fromUtf8(c.linkName));
        EXPECT_EQ(r.channelFlag, c.flag);
        EXPECT_EQ(rig.printer->GetChannelID(), c.channel);
    }
}

TEST(PrinterDriver, PacketReadsDropForeignPacketsAndGarbage)
{
    Rig rig(true);
    // The packet on the other channel and the trailing bytes are dropped, leaving only our frame.
    // A reply that starts as a backslash asks Read for a whole packet, the way the ReadTimeOut
    // table marks its packet rows.
    rig.link->input = K17Packets("\x1bPforeign\x1b\\", 0x0B) + K17Packets("\x1bPours\x1b\\X") + "tail";
    QByteArray reply = "\\";
    rig.printer->Read(reply, 256);
    EXPECT_EQ(reply, QByteArray("\x1bPours\x1b\\X"));

    Rig classic;
    // 5000 bytes with no frame exceed the 1024 allowed, so the read ends with nothing instead of
    // waiting for a frame.
    classic.link->input = QByteArray(5000, 'g'); // never a frame, longer than allowed
    reply = "\\";
    classic.printer->Read(reply, 1024);
    EXPECT_TRUE(reply.isEmpty());
}

TEST(PrinterDriver, ReadTimeOutSilenceAndCancel)
{
    // Only a complete reply is a success, on every link, and the wait never outlasts the
    // limit asked for (a TCP reply's own wait is longer).
    struct Case
    {
        const char *what;
        QByteArray input;
        bool packet;
        int len, timeOut;
        bool ok;
        QByteArray reply;
    } cases[] = {
        {"packet, silent", {}, true, 100, 30, false, {}},
        {"packet, frame cut short", "\x1bPhalf", true, 100, 30, false, {}},
        {"packet, complete", "\x1bPok\x1b\\", true, 100, 30, true, "\x1bPok\x1b\\"},
        {"plain, silent", {}, false, 10, 30, false, {}},
        {"plain, short", "abc", false, 10, 30, false, {}},
        {"plain, complete", "abc", false, 3, 30, true, "abc"},
        {"negative time-out ends at once", {}, true, 100, -1, false, {}},
    };
    for (const TPrinterLinkKind kind : kAllKinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + c.what);
            Rig rig(false, kind);
            rig.link->input = c.input;
            QByteArray reply = c.packet ? QByteArray("\\") : QByteArray();
            // Reset after the Rig is built, so only this read's waits are counted.
            rig.waited = 0;
            EXPECT_EQ(rig.printer->ReadTimeOut(reply, c.len, c.timeOut), c.ok);
            EXPECT_LE(rig.waited, qMax(c.timeOut, 1)); // the shortest wait a read can ask for is 1 ms
            if (c.ok) {
                EXPECT_EQ(reply, c.reply);
            }
            // These time-outs are reported only through the return value; the operator sees no
            // message.
            EXPECT_TRUE(rig.prompt.texts().isEmpty());
        }
    }

    // Up to a terminator, the hub too (a packet-mode Read there would wait for ESC "\").
    for (const TPrinterLinkKind kind : kAllKinds) {
        SCOPED_TRACE(kindName(kind));
        Rig rig(false, kind);
        rig.link->input = "ab\x03" "cd";
        QByteArray reply;
        // ReadTimeOutEx stops at the terminator and leaves the rest queued. The next read then
        // times out holding the two bytes that were left.
        EXPECT_TRUE(rig.printer->ReadTimeOutEx(reply, 10, 30, '\x03'));
        EXPECT_EQ(reply, QByteArray("ab\x03"));
        EXPECT_FALSE(rig.printer->ReadTimeOutEx(reply, 10, 30, '\x03'));
        EXPECT_EQ(reply, QByteArray("cd"));
    }

    // With the cancel token set, a read first asks the operator. The first answer, No, lets the
    // read go on; the second, Yes, makes it throw and marks the user's cancel.
    Rig rig;
    QByteArray reply;
    // Answers are taken in the order they are queued.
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
    // The probe's DLE goes out K17-packed; only a K17 packet of our channel holding one
    // DLE status byte is a K17 answer. A classic printer answers a bare status byte, and
    // the short read must not pass for one, also on the hub, where Read itself does not fail.
    struct Case
    {
        const char *what;
        QByteArray answer;
        bool k17;
    } cases[] = {
        {"K17 status byte", "\x12\x0c\x01\x71", true},
        {"bare status byte", "\x74", false},
        {"bare status byte and more", "\x74\x74\x74", false},
        {"silent", {}, false},
        {"not a status byte", "\x12\x0c\x01\x41", false},
    };
    for (const TPrinterLinkKind kind : kAllKinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + c.what);
            Rig probe(false, kind);
            probe.link->device = [&](const QByteArray &w, ScriptedLink &l) {
                // Only the packed probe is answered, so nothing else the driver writes gets a
                // reply.
                if (w == QByteArray("\x12\x0c\x01\x10"))
                    l.input += c.answer;
            };
            probe.printer->SetReadTimeouts(60, 6000);
            EXPECT_EQ(probe.printer->IsK17(), c.k17);
            // The probe only reports what it finds and leaves the protocol version as it was.
            EXPECT_EQ(probe.printer->ProtocolVersion(), TProtocolVersion::prCLASSIC);
            // The serial port's per-byte time-out would stretch a 1 s hub or TCP probe to 25 s.
            EXPECT_EQ(probe.link->readByteMs, kind == TPrinterLinkKind::lkSerial ? 6000 : 0);
            EXPECT_TRUE(probe.prompt.texts().isEmpty());
        }
    }

    Rig rig;
    rig.link->device = [](const QByteArray &w, ScriptedLink &l) {
        if (w == QByteArray("\x12\x0c\x01\x10"))
            l.input += QByteArray("\x12\x0c\x01\x71");
    };
    EXPECT_TRUE(rig.printer->IsK17());
    EXPECT_EQ(rig.printer->ProtocolVersion(), TProtocolVersion::prCLASSIC); // restored
    // SetProtocolAuto runs the probe and adopts K17 when the answer is a K17 one.
    rig.printer->SetProtocolAuto();
    EXPECT_EQ(rig.printer->ProtocolVersion(), TProtocolVersion::prTALVERO_K17);

    Rig silent;
    EXPECT_FALSE(silent.printer->IsK17());
    EXPECT_TRUE(silent.prompt.texts().isEmpty());
    // A silent probe leaves the read time-out at the 60 ms the Rig set.
    EXPECT_EQ(silent.printer->RdTimeout(), 60);

    Rig info;
    TFiscalMemoryInfo fm;
    fm.DailyReportCount = 33;
    // The unique number and the first memory-info request get valid replies, while the 8$i request
    // gets a malformed one. DailyReportCount is still taken from the first reply, and the fields
    // checked below come out as -1.
    info.link->device = [&](const QByteArray &w, ScriptedLink &l) {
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

// A record with a bad check sum is still returned with its type, and the operator is told once. An
// end-of-data record sets FMEOF, and FMSetFirstRecord clears it and sends a new #s request for
// record 120.
TEST(PrinterDriver, FiscalMemoryRecordsAndEndOfData)
{
    Rig rig;
    RFMRecord eof;
    eof.RecordType = fmrtEndOfData;
    eof.Year = "26";
    RFMRecord bad;
    bad.RecordType = fmrtRAMReset;
    // One reply per #s command, taken in order: first the spoilt record, then the end-of-data
    // record.
    QList<QByteArray> replies = {BuildFMRecordReply(bad, 12, {}, false, true), BuildFMRecordReply(eof, 25)};
    rig.link->device = [&](const QByteArray &w, ScriptedLink &l) {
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
    using K = TPrinterLinkKind;
    struct Case
    {
        const char *what;
        bool k17;
        std::function<int(int, int, int)> bad;
        bool ok;
        int repeats;
        int passes; // start requests: a second one, in hexadecimal, asks for the missing blocks
        K kind = K::lkSerial;
    } cases[] = {
        {"clean", false, nullptr, true, 0, 1},
        {"clean over K17", true, nullptr, true, 0, 1},
        {"three bad replies then good", false, [](int, int pos, int att) { return pos == 1 && att < 3 ? 1 : 0; }, true, 3,
         1},
        {"block missing in the first pass", false, [](int pass, int pos, int) { return pass == 1 && pos == 1 ? 2 : 0; },
         true, 3, 2},
        {"dead device in the second pass", false,
         [](int pass, int pos, int) { return (pass == 1 && pos == 1) || (pass == 2 && pos >= 1) ? 1 : 0; }, false, 6, 2},
        {"never answers", false, [](int, int, int) { return 2; }, false, 15, 1},
        // A TCP reply has its own longer wait; the configured one must still bound the whole.
        {"never answers over TCP", false, [](int, int, int) { return 2; }, false, 15, 1, K::lkTcp},
        {"never answers over TCP, K17", true, [](int, int, int) { return 2; }, false, 15, 1, K::lkTcp},
        {"never answers over the hub", false, [](int, int, int) { return 2; }, false, 15, 1, K::lkHub},
        {"goes silent mid-file over TCP", false, [](int, int pos, int) { return pos >= 1 ? 2 : 0; }, false, 15, 1,
         K::lkTcp},
        {"clean over TCP", false, nullptr, true, 0, 1, K::lkTcp},
        {"clean over the hub", false, nullptr, true, 0, 1, K::lkHub},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.k17, c.kind);
        EPDevice dev;
        dev.blocks = someBlocks();
        dev.bad = c.bad;
        dev.k17 = c.k17;
        // std::ref makes the link call this dev rather than a copy, so its counters can be read
        // after the download.
        rig.link->device = std::ref(dev);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("id.txt"));
        QList<qint64> progress;
        rig.printer->SetOnProgressCallback([&](qint64 total, qint64) { progress.append(total); });
        rig.waited = 0;
        EXPECT_EQ(rig.printer->ECopyGetFile("id.txt", target, QStringLiteral("ABC12345678"), false), c.ok);
        // A missing reply costs the configured 40 ms, never a link's own longer wait.
        EXPECT_LE(rig.waited, 40 * dev.requests.size());
        EXPECT_EQ(QFile::exists(target), c.ok);
        ASSERT_FALSE(dev.requests.isEmpty());
        // In every case the first request starts pass 1 and names the serial number and the file.
        EXPECT_EQ(dev.requests.first(), QByteArray("0@EP0/5/ABC12345678\rid.txt\r\r1/"));
        // Repeat requests are counted: three for one block that stays spoilt, 3 in each of two
        // passes (6) for the dead device, and 15 for a device that never answers before the driver
        // gives up.
        EXPECT_EQ(dev.requests.count("0@EP2/5/\r\r\r1/"), c.repeats);
        EXPECT_LT(dev.requests.size(), 30); // bounded, also with a dead device
        if (c.ok) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), someBlocks().join());
            EXPECT_TRUE(dev.requests.contains("0@EP1/5/\r\r\r1/"));
            EXPECT_FALSE(progress.isEmpty());
        }
        EXPECT_EQ(dev.pass, c.passes);
        // Each pass beyond the first is a start request ending in 2/ instead of 1/.
        EXPECT_EQ(dev.requests.count("0@EP0/5/ABC12345678\rid.txt\r\r2/"), c.passes - 1);
    }
}

// The driver must stop with ETransferLimit once the file grows past ECopyMaxFileSize or the block
// count goes past ECopyMaxBlocks, and it must leave no file behind.
TEST(PrinterDriver, ECopyTransferEndsAtTheBoundsOfWhatADeviceHolds)
{
    // The whole file's size, so the first row sits exactly at the limit and the second row's limit
    // is one byte below it.
    const qint64 fileSize = someBlocks().join().size();
    struct Case
    {
        const char *what;
        qint64 maxFileSize;
        int maxBlocks;
        bool endless; // every reply says more blocks follow, none with data
        bool ok;
    } cases[] = {
        {"file of the largest size", fileSize, 3, false, true},
        {"one byte larger", fileSize - 1, 3, false, false},
        {"one block more", fileSize, 2, false, false},
        {"empty blocks for ever", fileSize, 50, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        TFPrinterConfig cfg = rig.printer->Config();
        cfg.ECopyMaxFileSize = c.maxFileSize;
        cfg.ECopyMaxBlocks = c.maxBlocks;
        rig.printer->SetConfig(cfg);
        EPDevice dev;
        dev.blocks = someBlocks();
        int endlessReplies = 0;
        if (c.endless)
            rig.link->device = [&](const QByteArray &, ScriptedLink &l) {
                // Every reply says more follows and carries no data, so only the block limit can
                // end the transfer; the driver takes maxBlocks + 1 replies before stopping.
                l.input += BuildEPBlockReply(++endlessReplies, epsMore, "id.txt", QByteArray());
            };
        else
            rig.link->device = std::ref(dev);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("id.txt"));
        if (c.ok) {
            EXPECT_TRUE(rig.printer->ECopyGetFile("id.txt", target, QStringLiteral("ABC12345678"), false));
        } else {
            try {
                rig.printer->ECopyGetFile("id.txt", target, QStringLiteral("ABC12345678"), false);
                ADD_FAILURE() << "no error";
            } catch (const ETransferLimit &e) {
                EXPECT_TRUE(e.message().endsWith(QStringLiteral(" - transmisja przerwana"))) << e.what();
            }
        }
        EXPECT_EQ(QFile::exists(target), c.ok);
        if (c.endless) {
            EXPECT_EQ(endlessReplies, c.maxBlocks + 1);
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
    // The request is built from the serial number with its spaces trimmed, and the file lands in a
    // numbered folder under the target directory, here 0100/0123.txt for report 123.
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
    // With BigPackets set, an empty file name and the last flag true, the start request takes
    // another form prefixed with 1;1;.
    EXPECT_TRUE(rig.printer->ECopyGetFile({}, dir.filePath(QStringLiteral("cache.txt")), QStringLiteral("ABC12345678"), true));
    EXPECT_EQ(dev.requests.first(), QByteArray("1;1;0@EP0/7/ABC12345678\r0\r99999999\r1/"));
}

TEST(PrinterDriver, ReportRangeSearch)
{
    // encode returns an optional that is dereferenced at once; every day used is a valid date in
    // March 2026.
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
        rig.link->device = [&](const QByteArray &w, ScriptedLink &l) {
            const QByteArray t = commandText(w, false);
            if (t.startsWith("27#s"))
                l.input += BuildFMRecordReply(rec, FMRecordCode(c.type), c.type == fmrtNewDailyReport2014 ? "0;0" : "");
            else if (t.contains("@EP0/1/")) {
                asked = true;
                EXPECT_TRUE(t.contains("\r04032026\r06032026\r1/"));
                l.input += "\x1bP@EP0/2/0042\r00\x1b\\";
            }
        };
        // Both outputs start at -5, so the checks show the driver sets them even when the search
        // fails; to comes out 0 in every row.
        int from = -5, to = -5;
        EXPECT_EQ(rig.printer->ECopyGetReportRange(day(4), day(6), from, to), c.ok);
        EXPECT_EQ(from, c.fromNo);
        EXPECT_EQ(to, 0);
        EXPECT_EQ(asked, c.asksECopy);
    }
}
