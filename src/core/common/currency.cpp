#include "currency.h"

#include <cmath>

namespace velmor {

Currency Currency::fromDouble(double value)
{
    return fromRaw(std::int64_t(std::llround(value * double(Scale))));
}

QString Currency::toString(int decimals, QChar decimalSeparator) const
{
    decimals = qBound(0, decimals, 4);
    std::int64_t div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    const bool negative = m_raw < 0;
    // Work on the magnitude as unsigned so the smallest value does not overflow.
    std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(m_raw) : std::uint64_t(m_raw);
    mag = (mag + std::uint64_t(div / 2)) / std::uint64_t(div);
    std::uint64_t unitScale = 1;
    for (int i = 0; i < decimals; ++i)
        unitScale *= 10;
    QString s = QString::number(mag / unitScale);
    if (decimals > 0)
        s += decimalSeparator + QStringLiteral("%1").arg(mag % unitScale, decimals, 10, QLatin1Char('0'));
    if (negative && mag != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

} // namespace velmor
