#pragma once
// The demonstration device of "velmor-cli demo" and "velmor --demo": its data made by
// "velmor-sim make-data", and the printer simulator serving it on a free loopback port, run
// as a child process that is stopped when this object goes.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmor {

inline constexpr const char *kDemoUniqueNo = "ABC12345678";
inline constexpr int kDemoReports = 90; // about three months of daily reports

// Writes the demonstration device into deviceDir with the simulator program sim; false with
// a reason.
bool MakeDemoDevice(const QString &sim, const QString &deviceDir, QString &error);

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
    void stop();

private:
    QProcess m_process;
};

} // namespace velmor
