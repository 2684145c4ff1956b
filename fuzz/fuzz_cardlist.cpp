// An ID file ("idhist.txt" or "id.txt" form) read and turned into the card list with the
// report range of every entry, and of a position past them, as the document window asks.
#include "archive/idfile.h"
#include "document/cardlist.h"
#include "document/sourcetypes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmor;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TIDFileReader reader;
    reader.LoadFromData(bytes, size > 0 && (data[0] & 1));
    const QStringList entries = CardListEntries(reader);
    if (entries.size() != reader.Count() + 1 || entries.first() != QStringLiteral("Wszystkie"))
        __builtin_trap();
    for (int card = 0; card <= int(entries.size()); ++card) {
        const TNumberRange r = GetNumberRangeForCard(reader, card);
        if (card == 0 && !(r == TNumberRange{0, MaxReportNumber}))
            __builtin_trap(); // "Wszystkie" always spans the whole list
    }
    return 0;
}
