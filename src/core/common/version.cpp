/*
 * Reads and writes TVersion as dotted text and compares two versions, either by the first part
 * that differs or by every part separately.
 */
#include "version.h"

#include "errors.h"

#include <QStringList>
#include <tuple>

namespace velmor {

TVersion TVersion::fromString(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 3)
        throw EConvertError(QStringLiteral("TVersion convertion error"));
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok, 10);
        if (!ok)
            throw EConvertError(QStringLiteral("TVersion convertion error"));
    }
    return TVersion{v[0], v[1], v[2]};
}

QString TVersion::toString() const
{
    // Part2 is zero-padded to two digits and Part3 to three: {1,0,400} gives "1.00.400".
    return QStringLiteral("%1.%2.%3").arg(Part1).arg(Part2, 2, 10, QLatin1Char('0')).arg(Part3, 3, 10, QLatin1Char('0'));
}

bool operator>=(const TVersion &a, const TVersion &b)
{
    return std::tie(a.Part1, a.Part2, a.Part3) >= std::tie(b.Part1, b.Part2, b.Part3);
}

bool EveryPartAtLeast(const TVersion &a, const TVersion &b)
{
    return a.Part1 >= b.Part1 && a.Part2 >= b.Part2 && a.Part3 >= b.Part3;
}

} // namespace velmor
