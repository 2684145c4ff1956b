#pragma once
// Pure byte-level functions of the fiscal printer protocol: check sums, command frames,
// K17 packets, reply framing and the "@EP" file-transfer blocks. They are used by the
// driver (host side) and by the simulator (device side), so every encoder has a decoder
// and the other way round. None of them does I/O; malformed input never reads out of
// bounds, it gives an empty/invalid result or an EConvertError where a number is expected.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace velmor {

namespace ctl {
constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06;
constexpr char CR = 0x0D, DLE = 0x10, DC2 = 0x12, NAK = 0x15, ESC = 0x1B, FS = 0x1C;
} // namespace ctl

enum class TProtocolVersion { prCLASSIC, prHUGIN_SVEDA, prTALVERO_TAXI, prTALVERO_K17 };

// Write mode flags.
enum TWriteMode : int { wmCheckSum = 1, wmFrame = 2, wmNoLeadingCR = 4 };

// K17 channel bytes: ours is 0x0B + kcPC2.
constexpr unsigned char K17ChannelBase = 0x0B;
constexpr unsigned char K17OurChannel = 0x0C;
constexpr int K17MaxChunk = 254;

// ---- check sums and frames ----

// 0xFF XOR every byte.
unsigned char PrinterXor(const QByteArray &data);
// The check sum as two upper-case hex digits.
QByteArray PrinterCheckSum(const QByteArray &data);
// Upper-case two-digit hex of a byte.
QByteArray HexByte(unsigned char b);

// The bytes Write sends for the data, before transport wrapping (no K17 here).
// Classic/K17: [data + check sum] inside ESC "P" ... ESC "\"; taximeter: STX CR data xx ETX.
QByteArray BuildCommandFrame(const QByteArray &data, int mode, TProtocolVersion protocol);

// ---- K17 packets ----

// Cuts a frame into DC2, channel, length, chunk packets (chunks of at most 254 bytes;
// a remainder of up to 254 goes whole). Empty input gives nothing.
QByteArray K17Packets(const QByteArray &frame, unsigned char channel = K17OurChannel);

struct TK17Packet
{
    unsigned char channel = 0;
    QByteArray payload;
    bool complete = false; // all bytes the length byte announced have arrived
};

// Walks the raw stream packet by packet, using the length bytes. Bytes found where a
// header is expected but that are not DC2 are kept as a headerless packet (channel 0).
// A length byte that promises more than the stream holds gives an incomplete last packet.
QList<TK17Packet> SplitK17Packets(const QByteArray &raw);
// Payload of our channel's packets (and of headerless bytes), foreign channels dropped.
QByteArray UnpackK17Packets(const QByteArray &raw, unsigned char channel = K17OurChannel);
// The same, fed chunk by chunk as bytes arrive (linear in the stream length).
class TK17Decoder
{
public:
    explicit TK17Decoder(unsigned char channel = K17OurChannel) : m_channel(channel) {}
    // Appends the payload bytes of our channel (and bytes outside packets) to `payload`.
    void feed(const QByteArray &raw, QByteArray &payload);

private:
    unsigned char m_channel;
    int m_state = 0; // 0 outside a packet, 1 channel byte next, 2 length byte next, 3 payload
    unsigned char m_current = 0;
    int m_remaining = 0;
};
// True when the stream holds a packet header DC2 + channel.
bool HasK17Header(const QByteArray &raw, unsigned char channel = K17OurChannel);

// ---- replies ----

// Where a reply ends: the length of the reply cut one byte after the first ESC "\"
// (fewer when the data end sooner), or -1 while no ESC "\" follows the first two bytes.
int ReplyCutLength(const QByteArray &collected);
// The TCP completion test: more than 2 bytes and the last-but-one byte is ESC (but not the
// ESC of an ESC "P" that starts a frame).
bool TcpPacketComplete(const QByteArray &collected);

// The text between ESC "P" and the first ESC "\" after it (all of it when one is missing;
// empty when there is no ESC "P").
QByteArray FramePayload(const QByteArray &reply);

// The "@EP" check: at least 7 bytes; XOR from 0xFF of everything between ESC "P" and the two
// check digits equals those digits (upper case).
bool CheckPacketCRC(const QByteArray &packet);

// ---- fiscal-memory reading commands (texts before check sum and frame) ----

// "53;26;3;5;14;7;0#s" for VersionEx 2; prefixes 25, 52, 53, 54, 55, 56 by VersionEx 0..4/other.
QByteArray FMSetFirstRecordByDateCommand(const QByteArray &year, const QByteArray &month, const QByteArray &day,
                                         const QByteArray &hour, const QByteArray &minute,
                                         const QByteArray &second, int versionEx);
// "26#s120/" for VersionEx 0; prefixes 26, 62, 63, 64, 65, 66.
QByteArray FMSetFirstRecordByNumberCommand(const QByteArray &number, int versionEx);
// "37#s" (read again), "28#s" (new Macedonian), "27#s".
QByteArray FMReadRecordCommand(bool newMacedonianVersion, bool readAgain);

// ---- "@EP" file transfer ----

enum TEPRequestCode : int { epStart = 0, epNext = 1, epRepeat = 2 };
enum TEPSource : int { epsReportRange = 1, epsECopy = 5, epsCache = 7 };
enum TEPStatus : int { epsMore = 0, epsFileEnd = 1, epsTransferEnd = 2 };

struct TEPRequest
{
    bool bigPackets = false;
    bool cache = false;
    int code = epStart;
    int source = epsECopy;
    QByteArray location;
    QByteArray from;
    QByteArray to;
    int encoding = 1;
};

// The request text before check sum and frame, e.g. "0@EP0/5/ABC12345678\rid.txt\r\r1/".
QByteArray BuildECopyRequest(const TEPRequest &request);
// Device side: takes a request text (frame payload without the check digits) apart.
std::optional<TEPRequest> ParseECopyRequest(const QByteArray &text);

// Block data decoding: 1 = 0x86 escape (next byte XOR 0x20), 2 = hex pairs (odd tail
// ignored, a non-hex pair raises EConvertError).
QByteArray ExtractData(const QByteArray &data, int encoding);
// Encoders for the device side: encoding 1 escapes 0x86 and every control byte below 0x20.
QByteArray EncodeStuffed(const QByteArray &data);
QByteArray EncodeHex(const QByteArray &data);
QByteArray EncodeBlockData(const QByteArray &data, int encoding);

struct TEPBlock
{
    int number = 0;
    int status = epsMore;
    QByteArray fileName;
    QByteArray data; // still encoded
};

// Takes a block reply apart: after "@EP" a number "/", the status "/", the file name CR,
// two "/" fields, the data up to CR. A missing "@EP" or a non-numeric number or status
// raises EConvertError.
TEPBlock ParseEPBlock(const QByteArray &reply);
// Device side: a whole framed block reply.
QByteArray BuildEPBlockReply(int number, int status, const QByteArray &fileName, const QByteArray &encodedData);

// The report number in the answer to a report-range query ("@EP" n "/" x "/" field CR):
// the first four characters of the field, -1 when they are not a number.
int ParseReportRangeReply(const QByteArray &reply);

} // namespace velmor
