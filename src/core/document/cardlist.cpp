/*
 * Builds the card picker's entries and maps a chosen position to the report numbers it covers,
 * reading the ranges from the ID-file reader's entries.
 */
#include "cardlist.h"

#include "archive/idfile.h"
#include "document/sourcetypes.h"

namespace velmor {

QStringList CardListEntries(int entryCount)
{
    QStringList entries{QStringLiteral("Wszystkie")};
    for (int i = 1; i <= entryCount; ++i)
        entries << QStringLiteral("Karta nr %1").arg(i);
    return entries;
}

QStringList CardListEntries(const TIDFileReader &reader)
{
    return CardListEntries(reader.GetCount());
}

TNumberRange GetNumberRangeForCard(const TIDFileReader &reader, int cardIndex)
{
    const int count = reader.GetCount();
    // No card information (a failed load empties the reader): nothing to narrow by.
    if (cardIndex <= 0 || count == 0)
        return {0, MaxReportNumber};
    if (cardIndex <= count) {
        const TIDFileRecord *entry = reader.GetItem(cardIndex - 1);
        return {entry->FirstReportNo, entry->LastReportNo};
    }
    // Example: with three entries whose last one ends at report 120, positions 4 and above all
    // give 121 up to MaxReportNumber.
    return {reader.GetItem(count - 1)->LastReportNo + 1, MaxReportNumber};
}

} // namespace velmor
