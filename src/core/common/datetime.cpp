#include "datetime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor {

namespace {
constexpr qint64 MsPerDay = 86400000;
}

std::optional<TDateTime> TDateTime::encode(int year, int month, int day, int hour, int minute, int second,
                                           int msec)
{
    const QDate d(year, month, day);
    if (!d.isValid() || !QTime::isValid(hour, minute, second, msec))
        return std::nullopt;
    // Counted directly: going through a local QDateTime costs a time-zone look-up, and fails
    // for a time in the hour that a change to summer time skips.
    const double days = double(epoch().daysTo(d));
    const double frac = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(MsPerDay);
    // Before the epoch the fraction still counts forward into the day.
    return TDateTime(days >= 0 ? days + frac : days - frac);
}

TDateTime TDateTime::fromDate(const QDate &date)
{
    if (!date.isValid())
        return TDateTime();
    return TDateTime(double(epoch().daysTo(date)));
}

TDateTime TDateTime::fromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return TDateTime();
    const double days = double(epoch().daysTo(dt.date()));
    const double frac = double(dt.time().msecsSinceStartOfDay()) / double(MsPerDay);
    // Before the epoch the fraction still counts forward into the day.
    return TDateTime(days >= 0 ? days + frac : days - frac);
}

TDateTime TDateTime::now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

int TDateTime::dayNumber() const
{
    // A date read from a damaged file may be any double: the day count stays within int,
    // and a value that is no number is no date.
    if (std::isnan(m_days))
        return 0;
    const double days = std::trunc(m_days);
    return int(std::clamp(days, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

TDateTime TDateTime::datePart() const
{
    return TDateTime(double(dayNumber()));
}

QDate TDateTime::date() const
{
    if (!std::isfinite(m_days) || std::fabs(m_days) > 3.0e6)
        return QDate();
    return epoch().addDays(dayNumber());
}

QTime TDateTime::time() const
{
    if (!std::isfinite(m_days))
        return QTime();
    const double frac = std::fabs(m_days - std::trunc(m_days));
    qint64 ms = qint64(std::llround(frac * double(MsPerDay)));
    if (ms >= MsPerDay)
        ms = MsPerDay - 1;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime TDateTime::toQDateTime() const
{
    return QDateTime(date(), time());
}

} // namespace velmor
