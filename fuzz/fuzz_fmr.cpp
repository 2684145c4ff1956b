// ".fmr" record decoder on arbitrary bytes. Whatever decodes must encode to a file that
// decodes again, and encoding is stable from then on (strings may be cut to 255 bytes once).
// Its dates then go where a periodic report by dates takes them.
#include "archive/fmrecord.h"
#include "reports/reportrange.h"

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
    static const velmor::TReportRange byDates = velmor::MakeDateRange(QDate(2014, 1, 1), QDate(2014, 12, 31));
    (void)byDates.Compare(r);
    (void)r.Date.toQDateTime();
    const QByteArray first = velmor::EncodeFMRecord(r);
    velmor::RFMRecord again;
    velmor::DecodeFMRecord(first, again);
    if (velmor::EncodeFMRecord(again) != first)
        __builtin_trap();
    return 0;
}
