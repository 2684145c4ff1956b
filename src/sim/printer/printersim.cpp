/*
 * Runs a simulated fiscal printer on its own thread. start() loads the device folder into a shared
 * data object, opens the line through the host base, logs a summary and hands run() to the serving
 * thread. run() feeds what arrives to a PrinterDevice and writes back each action it returns,
 * until the time limit or an interrupt. The counters are atomics, so other threads can read them
 * while run() updates them.
 */
#include "printersim.h"

#include "endpoint.h"

#include <chrono>

namespace velmor::sim {

PrinterSimulator::PrinterSimulator(PrinterSimOptions options) : m_opt(std::move(options)) {}

PrinterSimulator::~PrinterSimulator()
{
    // stop() comes first so a blocked read returns Interrupted; wait() alone would block until the
    // time limit ends run().
    stop();
    wait();
}

bool PrinterSimulator::start(QString *error)
{
    if (started())
        return true;
    // The device built in run() shares this object.
    m_data = std::make_shared<PrinterDeviceData>();
    if (!m_data->load(m_opt.dataDir, error) || !openLine(m_opt, error))
        return false;
    if (m_opt.log)
        m_opt.log(QStringLiteral("printer %1 on %2%3, %4 records, %5 s")
                      .arg(QString::fromLatin1(m_data->uniqueNo), describe(),
                           m_opt.device.k17 ? QStringLiteral(" (K17)") : QString())
                      .arg(m_data->records.size())
                      .arg(m_opt.seconds));
    startServing([this] { run(); });
    return true;
}

void PrinterSimulator::run()
{
    using Clock = std::chrono::steady_clock;
    // std::max makes a zero or negative limit last one second.
    const auto deadline = Clock::now() + std::chrono::seconds(std::max(1, m_opt.seconds));
    PrinterDevice device(m_data, m_opt.device, m_opt.log);
    DeviceEndpoint &line = endpoint();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            if (m_opt.log)
                m_opt.log(QStringLiteral("time limit reached, stopping"));
            break;
        }
        QByteArray in;
        // Each read waits at most one second, so the deadline is checked again at least once a
        // second: with 2500 ms left it waits 1000, with 300 left it waits 300.
        const DeviceEndpoint::ReadResult r = line.read(in, int(std::min<long long>(left, 1000)));
        if (r == DeviceEndpoint::ReadResult::Interrupted || r == DeviceEndpoint::ReadResult::Error)
            break;
        if (r == DeviceEndpoint::ReadResult::NewPeer || r == DeviceEndpoint::ReadResult::PeerGone) {
            if (r == DeviceEndpoint::ReadResult::NewPeer)
                ++m_connections;
            // A client arriving and a client leaving both reset the device's per-connection state.
            device.resetConnection();
            if (m_opt.log)
                m_opt.log(r == DeviceEndpoint::ReadResult::NewPeer ? QStringLiteral("client connected")
                                                                    : QStringLiteral("client left"));
            continue;
        }
        if (r != DeviceEndpoint::ReadResult::Data)
            continue;
        // Actions are written in order. A drop closes the connection and discards the actions
        // after it.
        for (const PrinterDevice::Action &a : device.feed(in)) {
            if (a.drop) {
                line.dropConnection();
                device.resetConnection();
                break;
            }
            line.write(a.bytes);
        }
        // Copied after every batch so exchanges() on another thread sees the device's count.
        m_exchanges = device.exchanges();
    }
}

} // namespace velmor::sim
