// Fiscal-memory record replies: every kind's field walk over arbitrary bytes.
#include "common/errors.h"
#include "printer/replies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The low bit of the first byte picks the Macedonian walk; the remaining bytes are the reply.
    const bool macedonian = data[0] & 1;
    const QByteArray reply(reinterpret_cast<const char *>(data + 1), int(size - 1));
    velmor::RFMRecord record;
    // A named error is an accepted result; anything else escapes.
    try {
        velmor::DecodeFMRecordReply(reply, record, macedonian);
    } catch (const velmor::Exception &) {
    }
    return 0;
}
