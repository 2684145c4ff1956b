#pragma once
// A simulated fiscal printer on a line of its own thread: a TCP port (0 picks a free one)
// or a pseudo-terminal, answering from a folder written by "velmor-sim make-data". Used by
// the "velmor-sim printer" command, the tests and the benchmarks. It stops by itself when
// its time limit runs out, or on stop().

#include "printerdevice.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace velmor::sim {

class DeviceEndpoint;

struct PrinterSimOptions
{
    QString dataDir;
    bool usePty = false;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    QString ptyLink;        // symlink to the pseudo-terminal (optional)
    int baud = 0;           // pace the line like a real one of this speed (0 = no pacing)
    int seconds = 600;      // time limit
    PrinterDeviceOptions device;
    PrinterDevice::LogFn log; // what it receives and what it does; none when empty
};

class PrinterSimulator
{
public:
    explicit PrinterSimulator(PrinterSimOptions options);
    ~PrinterSimulator();
    PrinterSimulator(const PrinterSimulator &) = delete;
    PrinterSimulator &operator=(const PrinterSimulator &) = delete;

    // Loads the device folder, opens the line and starts the thread; false with a reason.
    bool start(QString *error = nullptr);
    void stop();
    // Blocks until the thread ended (time limit or stop()).
    void wait();
    bool isRunning() const { return m_running.load(); }

    quint16 tcpPort() const;
    // The path the program opens for a pseudo-terminal.
    QString portPath() const;
    QString describe() const;

    quint64 bytesIn() const;
    quint64 bytesOut() const;
    quint64 exchanges() const { return m_exchanges.load(); }
    quint64 connections() const { return m_connections.load(); }

private:
    void run();

    PrinterSimOptions m_opt;
    std::shared_ptr<PrinterDeviceData> m_data;
    std::unique_ptr<DeviceEndpoint> m_endpoint;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<quint64> m_exchanges{0};
    std::atomic<quint64> m_connections{0};
};

} // namespace velmor::sim
