// Cash register answer fields: every field of one packet kind read from an arbitrary stored
// packet, as the download flows do through GetResultPacketField. The first byte picks the
// kind, the second the item; the rest is the packet. Only the conversion errors the reader
// documents may escape.
#include "cashregister/r5packets.h"
#include "common/errors.h"

#include <cstddef>
#include <cstdint>

using namespace velmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const TFormatSettings fs = TFormatSettings::polish();
    const auto type = static_cast<TR5PacketType>(data[0] % R5PacketTypeCount);
    const int item = int(static_cast<signed char>(data[1]));
    const QByteArray stored(reinterpret_cast<const char *>(data + 2), int(size - 2));
    for (int f = 0; f < R5DBFieldCount; ++f) {
        QByteArray packet = stored;
        try {
            const QByteArray value = R5PacketField(packet, type, static_cast<TR5DBField>(f), item, fs);
            // A field is cut from the packet or converted from such a cut: never longer than a
            // converted date-time or a formatted amount of the whole packet.
            if (value.size() > 2 * packet.size() + 64)
                __builtin_trap();
        } catch (const EConvertError &) {
        }
    }
    return 0;
}
