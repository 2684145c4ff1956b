#pragma once
// A simulated fiscal printer on a line of its own thread: a TCP port (0 picks a free one)
// or a pseudo-terminal, answering from a folder written by "velmor-sim make-data". Used by
// the "velmor-sim printer" command, the tests and the benchmarks. It stops by itself when
// its time limit runs out, or on stop().

#include "printerdevice.h"
#include "simhost.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace velmor::sim {

class DeviceEndpoint;

struct PrinterSimOptions : SimLine
{
    QString dataDir;
    int seconds = 600;      // time limit
    PrinterDeviceOptions device;
    PrinterDevice::LogFn log; // what it receives and what it does; none when empty
};

class PrinterSimulator : public SimulatorHost
{
public:
    explicit PrinterSimulator(PrinterSimOptions options);
    ~PrinterSimulator();

    // Loads the device folder, opens the line and starts the thread; false with a reason.
    bool start(QString *error = nullptr);
    quint64 exchanges() const { return m_exchanges.load(); }
    quint64 connections() const { return m_connections.load(); }

private:
    void run();

    PrinterSimOptions m_opt;
    std::shared_ptr<PrinterDeviceData> m_data;
    std::atomic<quint64> m_exchanges{0};
    std::atomic<quint64> m_connections{0};
};

} // namespace velmor::sim
