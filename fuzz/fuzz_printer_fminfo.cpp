// Replies to "1$i" and "8$i": a bad field is a conversion error, never a crash.
#include "common/errors.h"
#include "printer/replies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    velmor::TFiscalMemoryInfo info;
    try {
        velmor::DecodeFiscalMemoryInfo1(reply, info);
    } catch (const velmor::Exception &) {
    }
    if (!velmor::DecodeFiscalMemoryInfo2(reply, info) && info.ProducerOptions != -1)
        __builtin_trap();
    return 0;
}
