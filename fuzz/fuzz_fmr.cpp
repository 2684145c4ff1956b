// ".fmr" record decoder on arbitrary bytes. Whatever decodes must encode to a file that
// decodes again, and encoding is stable from then on (strings may be cut to 255 bytes once).
#include "archive/fmrecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    velmor::RFMRecord r;
    try {
        velmor::DecodeFMRecord(bytes, r);
    } catch (const velmor::EReadError &) {
        return 0;
    }
    const QByteArray first = velmor::EncodeFMRecord(r);
    velmor::RFMRecord again;
    velmor::DecodeFMRecord(first, again);
    if (velmor::EncodeFMRecord(again) != first)
        __builtin_trap();
    return 0;
}
