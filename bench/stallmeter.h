#pragma once
// The longest stall of the GUI event loop: the longest gap between ticks of a 5 ms timer
// while it runs. Shared by the window benches.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TStallMeter
{
public:
    explicit TStallMeter(QObject *context = nullptr)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, context ? context : &m_timer,
                         [this]() { m_longest = qMax(m_longest, m_clock.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
