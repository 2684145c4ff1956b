#pragma once
// The simulated fiscal printer itself, free of I/O: bytes from the line go in, the bytes to
// send back (or a hang-up) come out. Commands are dispatched through a table; frames, check
// sums, K17 packets, "@EP" blocks and record replies come from the protocol's shared
// functions, so both ends speak exactly the same bytes.

#include "devicedata.h"
#include "printer/frame.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velmor::sim {

// Faults for testing the driver's recovery. Block numbers count from 1 within a file;
// block faults hit the first transfer that reaches the block (of faultFile when given).
struct PrinterFaults
{
    int badCrcBlock = 0;      // this block goes out once with a wrong check sum
    int missingBlock = 0;     // this block never arrives intact in the first pass
    int silentAfter = -1;     // after this many exchanges the device answers nothing
    int dropAtBlock = 0;      // the connection is dropped instead of sending this block (once)
    int silentAtBlock = 0;    // the device is switched off instead of sending this block: no answer ever after
    int badRecordCheck = 0;   // the record at this position (from 1) carries a wrong check byte
    QByteArray faultFile;
    bool foreignPackets = false; // K17: a packet of another channel before every reply
};

struct PrinterDeviceOptions
{
    bool k17 = false;
    int smallBlock = 512;  // bytes of file data per "@EP" block
    int bigBlock = 4096;   // the same when the request asks for big packets
    PrinterFaults faults;
};

class PrinterDevice
{
public:
    using LogFn = std::function<void(const QString &)>;
    struct Action
    {
        bool drop = false; // hang up instead of sending
        QByteArray bytes;
    };

    PrinterDevice(std::shared_ptr<const PrinterDeviceData> data, PrinterDeviceOptions options, LogFn log = {});

    // Bytes from the line; returns what the device does in answer, in order.
    std::vector<Action> feed(const QByteArray &bytes);
    // A new connection: half-received input and a running transfer are forgotten.
    void resetConnection();
    // Commands (frames and status requests) received so far.
    quint64 exchanges() const { return m_exchanges; }

private:
    using Handler = std::vector<Action> (PrinterDevice::*)(const QRegularExpressionMatch &, const QByteArray &);
    struct Command
    {
        const char *name;
        QRegularExpression pattern;
        bool checkSum; // sent with Write mode 3
        Handler handler;
    };
    static const std::vector<Command> &commandTable();

    struct EPFile
    {
        QByteArray name;
        QByteArray data;
    };
    struct Transfer
    {
        bool active = false;
        int id = 0;
        int encoding = 1;
        int blockSize = 512;
        std::vector<EPFile> files;
        int file = 0;
        int block = 0;
        int sent = 0; // blocks numbered in this transfer
    };

    void log(const QString &text) const;
    bool countExchange(const QByteArray &what);
    void handleStatusRequest(char request, std::vector<Action> &out);
    void handleFrame(const QByteArray &body, std::vector<Action> &out);
    Action reply(const QByteArray &frame) const;
    static QByteArray frameText(const QByteArray &text);
    static QByteArray corruptCheckDigits(const QByteArray &frame);

    std::vector<Action> cmdUniqueNo(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdVersionClassic(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdVersion(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdErrorMode(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdFiscalMemoryInfo(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdFMSetByDate(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdFMSetByNumber(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdFMRead(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdECopy(const QRegularExpressionMatch &, const QByteArray &);
    std::vector<Action> cmdCheck(const QRegularExpressionMatch &, const QByteArray &);

    std::vector<Action> reportRange(const TEPRequest &request);
    bool collectFiles(const TEPRequest &request, std::vector<EPFile> &files);
    int blockCount(const EPFile &f) const;
    std::vector<Action> sendBlock();
    QByteArray flagsFor(const RFMRecord &r) const;
    std::vector<Action> sendRecord(int index);

    std::shared_ptr<const PrinterDeviceData> m_data;
    PrinterDeviceOptions m_opt;
    LogFn m_log;

    QByteArray m_k17Raw;
    QByteArray m_stream;
    bool m_inFrame = false;
    quint64 m_exchanges = 0;
    int m_errorMode = 0;

    size_t m_fmPos = 0;
    int m_fmLast = -1; // -1: end of data was the last answer

    Transfer m_transfer;
    // The "@EV" check being received.
    struct Check
    {
        bool active = false;
        int id = 0;
        QByteArray uniqueNo;
        QByteArray controlCode;
        QByteArray data;
    };
    Check m_check;
    int m_transferIds = 0;
    bool m_badCrcDone = false;
    int m_missingTransfer = 0;
    bool m_missingDone = false;
    bool m_dropDone = false;
    bool m_switchedOff = false;
};

// Bytes as a log line: printable ASCII as is, the rest as <XX>.
QString PrintableBytes(const QByteArray &bytes, int limit = 160);

} // namespace velmor::sim
