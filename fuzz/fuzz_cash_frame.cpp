// Cash register frames: arbitrary line bytes collected into packets the way the driver does
// (STX up to the end byte and four check-sum characters), each checked and cut to its data.
// A frame this program makes must always pass its own checks.
#include "cashregister/r5frame.h"

#include <cstddef>
#include <cstdint>

using namespace velmor::r5;

namespace {

constexpr qsizetype kMaxPacket = 4096;

void checkReceived(const QByteArray &packet)
{
    const QByteArray data = PacketData(packet);
    if (data.size() > packet.size() || !packet.startsWith(data))
        __builtin_trap();
    if (IsPacketComplete(packet) && data.size() != packet.size() - 1 - CheckSumLength)
        __builtin_trap();
    CheckPacketCRC(packet);
    GetPacketInfo(packet);
    if (packet.size() >= 3)
        ErrorPacketMessage(packet.mid(1, 2));
}

void checkOwnFrame(const QByteArray &body)
{
    const QByteArray frame = FramePacket(body);
    if (!IsPacketComplete(frame) || !CheckPacketCRC(frame) || PacketData(frame) != ctl::STX + body)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), int(size));
    QByteArray packet;
    for (char c : line) {
        if (packet.isEmpty() && c != ctl::STX) {
            ByteHex(c);
            continue;
        }
        packet.append(c);
        if (IsPacketComplete(packet) || packet.size() >= kMaxPacket) {
            checkReceived(packet);
            packet.clear();
        }
    }
    if (!packet.isEmpty())
        checkReceived(packet);
    checkOwnFrame(line.left(kMaxPacket));
    if (line.size() >= 2)
        StartPacketBody(line.at(0), int(static_cast<unsigned char>(line.at(1))) - 128, line.mid(2, 20), line.mid(22),
                        line.at(1) % 120);
    return 0;
}
