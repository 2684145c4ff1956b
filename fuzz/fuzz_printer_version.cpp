// Replies to "#v" and "1$v".
#include "printer/replies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    // Each flag combination here decodes the same bytes; results are discarded, so only crashes
    // and hangs count.
    velmor::DecodeVersion(reply, true);
    velmor::DecodeVersion(reply, false);
    velmor::DecodeVersion(reply, false, true);
    return 0;
}
