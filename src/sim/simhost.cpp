/*
 * Base for the device simulators: it owns the endpoint and the serving thread. Before openLine()
 * the accessors return 0 or an empty string, and stop() does nothing.
 */
#include "simhost.h"

namespace velmor::sim {

void SimulatorHost::stop()
{
    // interrupt() makes the thread's pending read return, so run() can leave its loop.
    if (m_endpoint)
        m_endpoint->interrupt();
}

void SimulatorHost::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

quint16 SimulatorHost::tcpPort() const
{
    return m_endpoint ? m_endpoint->tcpPort() : 0;
}

QString SimulatorHost::portPath() const
{
    return m_endpoint ? m_endpoint->portPath() : QString();
}

QString SimulatorHost::describe() const
{
    return m_endpoint ? m_endpoint->describe() : QString();
}

quint64 SimulatorHost::bytesIn() const
{
    return m_endpoint ? m_endpoint->bytesIn() : 0;
}

quint64 SimulatorHost::bytesOut() const
{
    return m_endpoint ? m_endpoint->bytesOut() : 0;
}

bool SimulatorHost::openLine(const SimLine &line, QString *error)
{
    m_endpoint = line.usePty ? DeviceEndpoint::openPty(line.ptyLink, error)
                             : DeviceEndpoint::listenTcp(line.host, line.port, error);
    if (!m_endpoint)
        return false;
    // The endpoint uses the baud rate to pace the line; 0 means no pacing.
    m_endpoint->setBaud(line.baud);
    return true;
}

void SimulatorHost::startServing(std::function<void()> serve)
{
    // Set before the thread exists, so isRunning() is already true when start returns.
    m_running = true;
    m_thread = std::thread([this, serve = std::move(serve)] {
        serve();
        m_running = false;
    });
}

} // namespace velmor::sim
