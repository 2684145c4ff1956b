// ID-file reader ("id.txt" and "idhist.txt" forms) on arbitrary bytes.
#include "archive/idfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    velmor::TIDFileReader reader;
    const bool skipHeader = size > 0 && (data[0] & 1);
    if (reader.LoadFromData(bytes, skipHeader)) {
        // a loaded list always ends with the extra entry
        if (reader.Count() < 1 || reader.GetItem(reader.Count() - 1)->LastReportNo != velmor::MaxReportNo)
            __builtin_trap();
    } else if (reader.Count() != 0) {
        __builtin_trap();
    }
    return 0;
}
