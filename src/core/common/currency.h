#pragma once
// Money amount: signed 64-bit fixed point with four decimal places (1.00 is 10000).

#include <QString>
#include <QStringView>
#include <array>
#include <compare>
#include <cstdint>

namespace velmor {

class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { Currency c; c.m_raw = raw; return c; }
    static constexpr Currency fromUnits(std::int64_t units) { return fromRaw(units * Scale); }
    // Rounded half away from zero to four decimals.
    static Currency fromDouble(double value);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    constexpr bool isZero() const { return m_raw == 0; }

    // Fixed number of decimals (0..4), rounded half away from zero, no thousands separator.
    QString toString(int decimals = 2, QChar decimalSeparator = QLatin1Char('.')) const;
    // The same text written into buf, for callers that copy it on at once.
    using CharBuffer = std::array<QChar, 32>;
    QStringView toChars(CharBuffer &buf, int decimals = 2, QChar decimalSeparator = QLatin1Char('.')) const;

    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    constexpr Currency &operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    constexpr Currency &operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    friend constexpr Currency operator+(Currency a, Currency b) { return fromRaw(a.m_raw + b.m_raw); }
    friend constexpr Currency operator-(Currency a, Currency b) { return fromRaw(a.m_raw - b.m_raw); }
    friend constexpr Currency operator*(Currency a, std::int64_t n) { return fromRaw(a.m_raw * n); }
    friend constexpr bool operator==(Currency a, Currency b) { return a.m_raw == b.m_raw; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.m_raw <=> b.m_raw; }

private:
    std::int64_t m_raw = 0;
};

} // namespace velmor
