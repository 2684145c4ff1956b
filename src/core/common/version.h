#pragma once
// Three-part version number of device firmware and file formats ("1.00.400").

#include <QString>

namespace velmor {

struct TVersion
{
    int Part1 = 0;
    int Part2 = 0;
    int Part3 = 0;

    // Splits at "." into the first three fields; raises EConvertError("TVersion convertion error").
    static TVersion fromString(const QString &text);
    QString toString() const;

    friend bool operator==(const TVersion &, const TVersion &) = default;
};

// In order of the parts, the first that differs decides: 1.01.000 >= 1.00.400.
bool operator>=(const TVersion &a, const TVersion &b);

// Every part at least the other's, each by itself: false for 1.01.005 against 1.00.020. Only
// for the "Z:" line of the ID files, whose presence the devices decide by exactly this rule.
bool EveryPartAtLeast(const TVersion &a, const TVersion &b);

} // namespace velmor
