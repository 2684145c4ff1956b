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

// Part-wise comparison, each part by itself: 1.01.005 >= 1.00.100 is false. Files and the
// "Z:" test of the ID files depend on exactly this rule.
bool operator>=(const TVersion &a, const TVersion &b);

} // namespace velmor
