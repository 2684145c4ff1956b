#include "currency.h"

#include <cmath>

namespace velmor {

Currency Currency::fromDouble(double value)
{
    return fromRaw(std::int64_t(std::llround(value * double(Scale))));
}

QString Currency::toString(int decimals, QChar decimalSeparator) const
{
    CharBuffer buf;
    return toChars(buf, decimals, decimalSeparator).toString();
}

QStringView Currency::toChars(CharBuffer &buf, int decimals, QChar decimalSeparator) const
{
    decimals = qBound(0, decimals, 4);
    std::uint64_t div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    const bool negative = m_raw < 0;
    // Work on the magnitude as unsigned so the smallest value does not overflow.
    std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(m_raw) : std::uint64_t(m_raw);
    mag = (mag + div / 2) / div;
    const bool minus = negative && mag != 0;
    // Written backwards: reports format hundreds of thousands of amounts, and building each
    // from number() and arg() pieces costs several allocations.
    QChar *const end = buf.data() + buf.size();
    QChar *p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = QLatin1Char(char('0' + mag % 10));
        mag /= 10;
    }
    if (decimals > 0)
        *--p = decimalSeparator;
    do {
        *--p = QLatin1Char(char('0' + mag % 10));
        mag /= 10;
    } while (mag != 0);
    if (minus)
        *--p = QLatin1Char('-');
    return QStringView(p, end - p);
}

} // namespace velmor
