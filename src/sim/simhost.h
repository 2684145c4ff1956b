#pragma once
// The line and the thread every device simulator runs on: the endpoint (a TCP port or a
// pseudo-terminal), the serving thread, and where it listens.

#include "endpoint.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace velmor::sim {

struct SimLine
{
    bool usePty = false;
    QString ptyLink; // symlink to the pseudo-terminal (optional)
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0; // 0: any free one
    int baud = 0;     // pace the line like a real one of this speed (0: no pacing)
};

class SimulatorHost
{
public:
    SimulatorHost() = default;
    SimulatorHost(const SimulatorHost &) = delete;
    SimulatorHost &operator=(const SimulatorHost &) = delete;

    // Ends the serving thread at its next look at the line.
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

protected:
    // A simulator stops and joins its thread in its own destructor, as the thread uses it.
    ~SimulatorHost() = default;
    bool started() const { return m_thread.joinable(); }
    // Opens the line; false with a reason.
    bool openLine(const SimLine &line, QString *error);
    DeviceEndpoint &endpoint() { return *m_endpoint; }
    // Runs serve on the thread; the host counts as running until it returns.
    void startServing(std::function<void()> serve);

private:
    std::unique_ptr<DeviceEndpoint> m_endpoint;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace velmor::sim
