#pragma once
// Milliseconds of a monotonic clock for the waits and throttles whose limits matter: the code
// takes its clock from outside, so tests can move time by hand and check a limit without
// spending it.

#include <QDeadlineTimer>
#include <QtGlobal>

#include <functional>

namespace velmor {

using TMsClock = std::function<qint64()>;

// The system's monotonic clock.
inline TMsClock SteadyClock()
{
    return [] { return QDeadlineTimer::current().deadline(); };
}

// A limit of ms milliseconds from now on clock (a negative ms counts as 0).
class TMsDeadline
{
public:
    TMsDeadline(const TMsClock &clock, qint64 ms) : m_clock(clock), m_end(clock() + qMax<qint64>(0, ms)) {}

    qint64 remainingTime() const { return qMax<qint64>(0, m_end - m_clock()); }
    bool hasExpired() const { return m_clock() >= m_end; }

private:
    const TMsClock &m_clock;
    qint64 m_end;
};

} // namespace velmor
