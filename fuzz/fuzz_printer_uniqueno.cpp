// Reply to "#u": any bytes must decode without reading out of bounds.
#include "printer/replies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    const QByteArray no = velmor::DecodeUniqueNoReply(reply);
    if (no.size() > 18)
        __builtin_trap();
    return 0;
}
