// "@EP" block replies and K17 streams: check, parse, decode both encodings, unpack.
#include "common/errors.h"
#include "printer/frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    velmor::CheckPacketCRC(reply);
    velmor::ReplyCutLength(reply);
    velmor::ParseReportRangeReply(reply);
    velmor::ParseECopyRequest(reply);
    try {
        const velmor::TEPBlock b = velmor::ParseEPBlock(reply);
        velmor::ExtractData(b.data, 1);
        velmor::ExtractData(b.data, 2);
    } catch (const velmor::Exception &) {
    }
    // Whole-stream and chunked K17 unpacking must agree.
    const QByteArray whole = velmor::UnpackK17Packets(reply);
    velmor::TK17Decoder d;
    QByteArray chunked;
    for (qsizetype i = 0; i < reply.size(); i += 7)
        d.feed(reply.mid(i, 7), chunked);
    if (whole != chunked)
        __builtin_trap();
    velmor::SplitK17Packets(reply);
    // A block built from these bytes decodes back to them.
    if (velmor::ExtractData(velmor::EncodeStuffed(reply), 1) != reply)
        __builtin_trap();
    return 0;
}
