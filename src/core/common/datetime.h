#pragma once
// Date-time as the devices and the archive files count it: days since 30 December 1899,
// the fraction being the time of day; 0 means "no date".

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <compare>
#include <optional>

namespace velmor {

class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : m_days(days) {}

    static QDate epoch() { return QDate(1899, 12, 30); }
    // Invalid parts give nullopt (31-02-2014, hour 24 and the like).
    static std::optional<TDateTime> encode(int year, int month, int day, int hour = 0, int minute = 0,
                                           int second = 0, int msec = 0);
    static TDateTime fromDate(const QDate &date);
    static TDateTime fromQDateTime(const QDateTime &dt);
    static TDateTime now();

    constexpr double value() const { return m_days; }
    constexpr bool isNull() const { return m_days == 0.0; }
    QDate date() const;
    QTime time() const;
    QDateTime toQDateTime() const;
    // Whole days (the date part); negative values count backwards as in the original format.
    // Held to the range of int; 0 for a value that is not a number.
    int dayNumber() const;
    TDateTime datePart() const;

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.m_days == b.m_days; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.m_days <=> b.m_days; }

private:
    double m_days = 0.0;
};

} // namespace velmor
