#pragma once
// The card list of an electronic-copy data set: "Wszystkie" and one entry per ID-file
// entry, and the daily-report range each entry stands for.

#include <QStringList>

namespace velmor {

class TIDFileReader;

// A span of daily-report numbers, both ends included.
struct TNumberRange
{
    int From = 0;
    int To = 0;
    bool operator==(const TNumberRange &) const = default;
};

// "Wszystkie", then "Karta nr 1" .. "Karta nr n" for the reader's n entries.
QStringList CardListEntries(const TIDFileReader &reader);
QStringList CardListEntries(int entryCount);

// 0 ("Wszystkie") gives 0..2143; card i gives entry i-1's report range; a position beyond
// the entries continues after the last entry, up to 2143. Without entries every position
// gives 0..2143.
TNumberRange GetNumberRangeForCard(const TIDFileReader &reader, int cardIndex);

} // namespace velmor
