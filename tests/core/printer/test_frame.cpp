#include "common/errors.h"
#include "printer/frame.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {
// Wraps a payload between ESC P and ESC \, adding four framing bytes, so esc("#u") is 6 bytes
// long.
QByteArray esc(const char *s)
{
    return QByteArray("\x1bP") + s + "\x1b\\";
}
} // namespace

TEST(PrinterFrame, CommandFramesByMode)
{
    // 0xFF ^ '1' ^ '#' ^ 'e' = 0x88
    EXPECT_EQ(BuildCommandFrame("1#e", 3, TProtocolVersion::prCLASSIC), esc("1#e88"));
    // Mode 2 frames without check digits and mode 0 sends the command bare, so the same "#u"
    // yields 6 bytes and then 2.
    EXPECT_EQ(BuildCommandFrame("#u", 2, TProtocolVersion::prCLASSIC), esc("#u"));
    EXPECT_EQ(BuildCommandFrame("#u", 0, TProtocolVersion::prCLASSIC), QByteArray("#u"));
    // K17 puts the 6-byte frame in a single packet: DC2 (0x12), channel 0x0C, then the payload
    // length 0x06.
    EXPECT_EQ(K17Packets(BuildCommandFrame("#u", 2, TProtocolVersion::prTALVERO_K17)),
              QByteArray("\x12\x0c\x06") + esc("#u"));
    // Taximeter framing: STX CR data, XOR from 0 of all before, ETX.
    const QByteArray taxi = BuildCommandFrame("A", 3, TProtocolVersion::prTALVERO_TAXI);
    // Worked value: 0x02 ^ 0x0D ^ 'A' (0x41) is 0x4E, which is written as two hex digits before
    // ETX.
    EXPECT_EQ(taxi, QByteArray("\x02\x0d" "A") + HexByte(0x02 ^ 0x0d ^ 'A') + "\x03");
}

TEST(PrinterFrame, K17PacketSizesAndUnpacking)
{
    // Each case pairs a frame length with the payload sizes expected. A packet carries at most 254
    // bytes, so 600 splits 254+254+92, 255 leaves a 1-byte tail, and an empty frame yields no
    // packet.
    struct Case
    {
        int size;
        QList<int> chunks;
    } cases[] = {{600, {254, 254, 92}}, {254, {254}}, {255, {254, 1}}, {0, {}}};
    for (const Case &c : cases) {
        QByteArray frame(c.size, 'x');
        const QByteArray raw = K17Packets(frame);
        const QList<TK17Packet> packets = SplitK17Packets(raw);
        QList<int> sizes;
        for (const TK17Packet &p : packets) {
            // 0x0C is the default channel, and UnpackK17Packets must join the chunks back into the
            // original frame.
            EXPECT_EQ(p.channel, 0x0C);
            sizes.append(int(p.payload.size()));
        }
        EXPECT_EQ(sizes, c.chunks) << c.size;
        EXPECT_EQ(UnpackK17Packets(raw), frame);
    }
    // A foreign channel's packet is dropped; a DC2 inside the data survives; chunked
    // feeding agrees with the whole stream.
    const QByteArray data = QByteArray("a\x12" "b", 3);
    // The first packet goes on channel 0x0B and must be skipped, and the 0x12 inside the payload
    // must stay data rather than start a new packet.
    const QByteArray stream = K17Packets("zz", 0x0B) + K17Packets(data);
    EXPECT_EQ(UnpackK17Packets(stream), data);
    TK17Decoder d;
    QByteArray fed;
    // Feeding one byte per call makes TK17Decoder carry a half-read header or payload from one
    // feed call to the next, and its appended output must equal the whole-stream result.
    for (char ch : stream)
        d.feed(QByteArray(1, ch), fed);
    EXPECT_EQ(fed, data);
    // Length bytes that lie never read past the end.
    EXPECT_EQ(UnpackK17Packets(QByteArray("\x12\x0c\xff" "ab", 5)), QByteArray("ab"));
    // A header with no length byte yields nothing.
    EXPECT_EQ(UnpackK17Packets(QByteArray("\x12\x0c", 2)), QByteArray());
}

TEST(PrinterFrame, ReplyCutAndCheck)
{
    // esc("abc") is 7 bytes (ESC P, abc, ESC \), so the cut length 8 covers X but not Y.
    EXPECT_EQ(ReplyCutLength(esc("abc") + "XY"), 8); // one byte after the pair
    EXPECT_EQ(ReplyCutLength(esc("abc")), 7);
    EXPECT_EQ(ReplyCutLength("\x1bPabc"), -1);
    // The terminator alone is not a complete packet, and neither is a frame that has only just
    // begun after a stray byte.
    EXPECT_TRUE(TcpPacketComplete(esc("a")));
    EXPECT_FALSE(TcpPacketComplete("\x1b\\"));
    EXPECT_FALSE(TcpPacketComplete("\x74\x1bP")); // a late status byte, then a frame begins

    // A mode 3 frame carries its own check digits, so the checker must accept what the builder
    // writes.
    const QByteArray good = BuildCommandFrame("@EP1/1/x\r0/0/AB\r", 3, TProtocolVersion::prCLASSIC);
    EXPECT_TRUE(CheckPacketCRC(good));
    // 0xFF ^ '@' (0x40) is 0xBF, printed as "BF".
    ASSERT_EQ(PrinterCheckSum("@"), QByteArray("BF"));
    EXPECT_TRUE(CheckPacketCRC(esc("@BF")));
    EXPECT_FALSE(CheckPacketCRC(esc("@bf"))); // compared in upper case
    QByteArray bad = good;
    // Byte 5 is the '1' after ESC P @ E P. Flipping its low bit turns it into '0' and breaks the
    // match.
    bad[5] = bad[5] ^ 1;
    EXPECT_FALSE(CheckPacketCRC(bad));
    // A frame with no content is rejected, and so is input with no bytes at all.
    EXPECT_FALSE(CheckPacketCRC("\x1bP\x1b\\"));
    EXPECT_FALSE(CheckPacketCRC(QByteArray()));
}

TEST(PrinterFrame, BlockDataEncodings)
{
    // Mode 1 is the stuffed form, where 0x86 opens a two-byte escape and 0x86 0x62 gives 'B'. Mode
    // 2 is hex text, and lower-case digits are accepted.
    EXPECT_EQ(ExtractData(QByteArray::fromHex("41866243"), 1), QByteArray("ABC"));
    EXPECT_EQ(ExtractData("414a6b", 2), QByteArray("AJk"));
    // A trailing half hex pair is dropped, and so is an escape byte with nothing after it, while a
    // non-hex digit throws EConvertError.
    EXPECT_EQ(ExtractData("41F", 2), QByteArray("A"));
    EXPECT_EQ(ExtractData(QByteArray("A\x86", 2), 1), QByteArray("A"));
    EXPECT_THROW(ExtractData("4G", 2), EConvertError);
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // Every byte value must survive both encodings. The stuffed output must also hold no CR or
    // ESC, the bytes these frames use as field end and frame marker.
    EXPECT_EQ(ExtractData(EncodeStuffed(all), 1), all);
    EXPECT_EQ(ExtractData(EncodeHex(all), 2), all);
    EXPECT_FALSE(EncodeStuffed(all).contains('\r'));
    EXPECT_FALSE(EncodeStuffed(all).contains('\x1b'));
}

TEST(PrinterFrame, ECopyRequestsAndBlocks)
{
    TEPRequest r;
    r.location = "ABC12345678";
    r.from = "id.txt";
    // A start request writes code 0 after "@EP" and status 5. Then come the location, the from
    // name and an empty field, each ended by CR, and finally "1/".
    EXPECT_EQ(BuildECopyRequest(r), QByteArray("0@EP0/5/ABC12345678\rid.txt\r\r1/"));
    TEPRequest next;
    // epNext and epRepeat write codes 1 and 2, with the location and file fields left empty.
    next.code = epNext;
    EXPECT_EQ(BuildECopyRequest(next), QByteArray("0@EP1/5/\r\r\r1/"));
    next.code = epRepeat;
    EXPECT_EQ(BuildECopyRequest(next), QByteArray("0@EP2/5/\r\r\r1/"));
    // The two leading true flags come out as the "1;1;" prefix, and epsCache changes the status
    // field from 5 to 7. Parsing the result must restore both flags and the to field.
    TEPRequest cache{true, true, epStart, epsCache, "ABC12345678", "0", "99999999", 1};
    EXPECT_EQ(BuildECopyRequest(cache), QByteArray("1;1;0@EP0/7/ABC12345678\r0\r99999999\r1/"));
    const auto parsed = ParseECopyRequest(BuildECopyRequest(cache));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->cache && parsed->bigPackets);
    EXPECT_EQ(parsed->to, QByteArray("99999999"));

    // The reply is built with check digits, so it must pass CheckPacketCRC, and its stuffed data
    // must decode back to the original that contains a CR.
    const QByteArray reply = BuildEPBlockReply(3, epsFileEnd, "id.txt", EncodeStuffed("a\rb"));
    EXPECT_TRUE(CheckPacketCRC(reply));
    const TEPBlock b = ParseEPBlock(reply);
    EXPECT_EQ(b.number, 3);
    EXPECT_EQ(b.status, epsFileEnd);
    EXPECT_EQ(b.fileName, QByteArray("id.txt"));
    EXPECT_EQ(ExtractData(b.data, 1), QByteArray("a\rb"));
    // A non-numeric block number, or a reply without the @EP layout, throws instead of yielding a
    // partial block.
    EXPECT_THROW(ParseEPBlock(esc("@EPx/1/f\r")), EConvertError);
    EXPECT_THROW(ParseEPBlock(esc("garbage")), EConvertError);

    // The leading digits of the field are read, so "0123abc" gives 123. No digits, or no frame,
    // gives -1.
    EXPECT_EQ(ParseReportRangeReply(esc("@EP0/2/0123abc\r")), 123);
    EXPECT_EQ(ParseReportRangeReply(esc("@EP0/2/ab\r")), -1);
    EXPECT_EQ(ParseReportRangeReply("nothing"), -1);
}

TEST(PrinterFrame, FiscalMemoryCommands)
{
    // The leading number depends on the mode argument (2 gives 53 and 9 gives 56). The six date
    // parts follow, joined by ';', and then "#s".
    EXPECT_EQ(FMSetFirstRecordByDateCommand("26", "3", "5", "14", "7", "0", 2), QByteArray("53;26;3;5;14;7;0#s"));
    EXPECT_EQ(FMSetFirstRecordByDateCommand("1", "2", "3", "4", "5", "6", 9), QByteArray("56;1;2;3;4;5;6#s"));
    // By number, mode 0 gives 26 and mode 4 gives 65, and the number follows "#s", closed by '/'.
    EXPECT_EQ(FMSetFirstRecordByNumberCommand("120", 0), QByteArray("26#s120/"));
    EXPECT_EQ(FMSetFirstRecordByNumberCommand("7", 4), QByteArray("65#s7/"));
    // The two flags select 37, 28 or 27, as these three cases show.
    EXPECT_EQ(FMReadRecordCommand(true, true), QByteArray("37#s"));
    EXPECT_EQ(FMReadRecordCommand(true, false), QByteArray("28#s"));
    EXPECT_EQ(FMReadRecordCommand(false, false), QByteArray("27#s"));
}
