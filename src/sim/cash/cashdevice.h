#pragma once
// A simulated fiscal cash register on a line of its own thread (TCP port or pseudo-terminal),
// answering from a folder written by "velmor-sim make-data --device cash": the status,
// version, tax-number and unique-number requests, fiscal-memory records by number or date
// in the three record layouts, and electronic-copy files by name, number, date and the
// cache. Frames, check sums and field positions come from the driver's shared functions.

#include "printer/devicedata.h"
#include "simhost.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace velmor::sim {

class DeviceEndpoint;

// Faults for testing the driver's recovery. Packet numbers count answer packets from 1
// over the simulator's life.
struct CashFaults
{
    int nakStorm = 0;        // the first N start packets are answered with NAK
    int badCrcPacket = 0;    // this packet goes out once with a wrong check sum
    int giveUpPacket = 0;    // this packet never arrives intact; after 3 NAKs the device sends EOT
    int silentAfter = -1;    // after this many answer packets the device answers nothing
    int htRun = 0;           // HT bytes before every ACK and ENQ of the device
    QByteArray errorCode;    // the first start packet is answered with this error packet
    int earlyEotAfter = 0;   // EOT right after this packet, without waiting for ACK
    int duplicatePacket = 0; // this packet is sent twice (a late one and its repetition)
    bool badFileName = false;  // electronic-copy packets name a file outside the card
    bool noEndMark = false;    // electronic-copy files never get their end mark
};

struct CashSimOptions : SimLine
{
    QString dataDir;
    int seconds = 600;
    int eCopyChunk = 1024; // file bytes per electronic-copy packet
    CashFaults faults;
    std::function<void(const QString &)> log;
};

// What a simulated register reports besides the printer-like content ([cash] of device.ini).
struct CashDeviceData
{
    PrinterDeviceData base;
    QByteArray model = "Korle";     // the status answer's name; empty: no status answer
    QByteArray applVersion = "0100"; // four digits
    bool nipEx = false;             // answers the extended tax-number request
    bool shortUniqueNo = false;     // only the 11-character unique-number request answers
    TDateTime fiscalStart;
    bool load(const QString &dir, QString *error);
};

class CashSimulator : public SimulatorHost
{
public:
    explicit CashSimulator(CashSimOptions options);
    ~CashSimulator();

    bool start(QString *error = nullptr);
    quint64 requests() const { return m_requests.load(); }

private:
    void run();

    CashSimOptions m_opt;
    std::shared_ptr<CashDeviceData> m_data;
    std::atomic<quint64> m_requests{0};
};

// The answer packets (bodies, without framing) of one start packet body; empty when the
// register has nothing to say. Public for the tests.
QList<QByteArray> CashAnswer(const CashDeviceData &data, const QByteArray &startBody, const CashSimOptions &opt);

} // namespace velmor::sim
