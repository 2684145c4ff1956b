#pragma once
// A simulated taximeter on a line of its own thread (a TCP port, 0 picking a free one, or a
// pseudo-terminal), answering from a folder written by "velmor-sim make-data --device taxi".
// It checks the check value of every request (NAK when wrong) and sends the fiscal memory
// one record a packet, each repeated until the program acknowledges it, then EOT; an EOT
// from the program ends the transfer early.

#include "simhost.h"
#include "taxi/taxidata.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace velmor::sim {

class DeviceEndpoint;

// Faults for the reader's recovery rules. Counts start at 1.
struct TaxiFaults
{
    bool silent = false;        // answers nothing at all
    bool noVersion = false;     // ignores the version request
    int badCheckRequest = 0;    // the n-th framed request is taken as having a bad check value
    int silentAfterRecords = 0; // after sending this many records the device falls silent
    int truncateRecord = 0;     // this record goes out cut short once, then whole
    int repeatRecord = 0;       // this record is sent twice, as when an ACK was lost
};

struct TaxiSimOptions : SimLine
{
    QString dataDir;
    int seconds = 600;
    // How long the device waits for an ACK before it sends a packet again.
    int resendMs = 1500;
    TaxiFaults faults;
    std::function<void(const QString &)> log;
};

class TaxiSimulator : public SimulatorHost
{
public:
    explicit TaxiSimulator(TaxiSimOptions options);
    ~TaxiSimulator();

    bool start(QString *error = nullptr);
    // Packets of records the device sent (re-sent ones included) and EOTs it received.
    int recordsSent() const { return m_recordsSent.load(); }
    int eotsReceived() const { return m_eotsReceived.load(); }

private:
    class Session;
    void run();

    TaxiSimOptions m_opt;
    TaxiDeviceData m_data;
    std::atomic<int> m_recordsSent{0};
    std::atomic<int> m_eotsReceived{0};
};

} // namespace velmor::sim
