#pragma once
// The demonstration devices of "velmor-cli demo" and "velmor --demo": their data made by
// "velmor-sim make-data", and the printer or cash register simulator serving them on a free
// loopback port, run as a child process that is stopped when this object goes.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmor {

inline constexpr const char *kDemoUniqueNo = "ABC12345678";
inline constexpr int kDemoReports = 90; // about three months of daily reports
// The cash register has a number of its own, so its archive folders stand beside the printer's.
inline constexpr const char *kDemoCashUniqueNo = "BCD87654321";
inline constexpr int kDemoCashReports = 30;

// Writes the demonstration device into deviceDir with the simulator program sim; false with
// a reason.
bool MakeDemoDevice(const QString &sim, const QString &deviceDir, QString &error);
// The same for the demonstration cash register.
bool MakeDemoCashDevice(const QString &sim, const QString &deviceDir, QString &error);

class TSimulatorProcess
{
public:
    TSimulatorProcess() = default;
    ~TSimulatorProcess() { stop(); }
    TSimulatorProcess(const TSimulatorProcess &) = delete;
    TSimulatorProcess &operator=(const TSimulatorProcess &) = delete;

    // Starts it and waits for its "ready tcp HOST:PORT" line; empty address on failure.
    QString start(const QString &program, const QStringList &args, QString &error);
    // "velmor-sim printer" on a free loopback port serving deviceDir for the given time.
    QString startPrinter(const QString &sim, const QString &deviceDir, int seconds, QString &error);
    // "velmor-sim cash" the same way.
    QString startCash(const QString &sim, const QString &deviceDir, int seconds, QString &error);
    void stop();

private:
    QProcess m_process;
};

} // namespace velmor
