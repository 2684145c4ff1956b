/*
 * Simulates a taximeter on a line. run() reads into a buffer kept across reads, and Session takes
 * complete requests out of it: SYN asks for the status, one fixed frame asks for the version, and
 * STX-to-ETX frames are checked and dispatched. Function 129 streams the stored records, sending
 * each one until it is acknowledged. A record is resent after resendMs of silence, and the
 * transfer ends with EOT. The options under m_opt.faults make the device refuse, cut, repeat or
 * fall silent on purpose. Session holds references into the simulator and lives only inside run().
 */
#include "taxi/taxisim.h"

#include "endpoint.h"
#include "printer/frame.h"
#include "taxi/taxicomm.h"

#include <QDateTime>

#include <chrono>

namespace velmor::sim {

namespace {

constexpr char SYN = 0x16;
constexpr int kFiscalBit = 0x40;
constexpr int kMaxSends = 5; // tries of one packet before the device gives the transfer up

// Tries the date with a time first, then the date alone at midnight. The result is invalid when
// neither format matches.
QDateTime recordTime(const QByteArray &field)
{
    const QString text = QString::fromLatin1(field.trimmed());
    QDateTime t = QDateTime::fromString(text, QStringLiteral("dd-MM-yyyy HH:mm"));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(text, QStringLiteral("dd-MM-yyyy")), QTime(0, 0));
    return t;
}

} // namespace

// One line's conversation; lives on the simulator's thread.
class TaxiSimulator::Session
{
public:
    Session(TaxiSimulator &sim) : m_sim(sim), m_opt(sim.m_opt), m_data(sim.m_data), m_line(sim.endpoint()) {}

    // Handles every complete request in the buffer; keeps an incomplete one.
    void handle(QByteArray &in)
    {
        while (!in.isEmpty()) {
            // Once silent, every byte is thrown away; reset() is the only way back.
            if (m_opt.faults.silent || m_fallenSilent) {
                in.clear();
                return;
            }
            const char c = in.at(0);
            if (c == SYN) {
                in.remove(0, 1);
                note(QStringLiteral("status request"));
                // The status answer carries one hex field: "40" when fiscal, else "0".
                send(TCorvaTaxiComm::BuildAnswer("01", {QByteArray::number(m_data.fiscal ? kFiscalBit : 0, 16)}));
                continue;
            }
            if (c != ctl::STX) {
                in.remove(0, 1); // acknowledgements of answers and line noise
                continue;
            }
            const int end = in.indexOf(ctl::ETX);
            // Without ETX the frame is incomplete, so it stays in the buffer until more bytes
            // arrive.
            if (end < 0)
                return;
            const QByteArray frame = in.left(end + 1);
            in.remove(0, end + 1);
            request(frame);
        }
    }

    void reset() { m_fallenSilent = false; }

private:
    void note(const QString &text)
    {
        if (m_opt.log)
            m_opt.log(text);
    }

    void send(const QByteArray &bytes) { m_line.write(bytes); }

    void request(const QByteArray &frame)
    {
        // This one exact frame is answered before the count and check below, so it never adds to
        // m_requests.
        if (frame == QByteArray("\x02" "80\r07\x03")) {
            note(QStringLiteral("version request"));
            if (!m_opt.faults.noVersion)
                send(TCorvaTaxiComm::BuildAnswer("81", {m_data.versionText}));
            return;
        }
        ++m_requests;
        // A frame is STX, the text, two check characters, then ETX. In a frame of 10 bytes the
        // text is bytes 1 to 6 and the check is bytes 7 and 8.
        const QByteArray text = frame.mid(1, frame.size() - 4);
        const QByteArray check = frame.mid(frame.size() - 3, 2);
        const QList<QByteArray> fields = text.split('\r');
        // The request whose number equals badCheckRequest is refused even when its check is right.
        if (frame.size() < 4 || check != TCorvaTaxiComm::CRC(text) || m_requests == m_opt.faults.badCheckRequest ||
            fields.size() < 4 || fields.at(0) != "100") {
            note(QStringLiteral("request %1 refused").arg(m_requests));
            send(QByteArray(1, ctl::NAK));
            return;
        }
        const QByteArray function = fields.at(1);
        note(QStringLiteral("request %1").arg(QString::fromLatin1(function)));
        if (function == "113")
            answer("113", {m_data.nip});
        else if (function == "131")
            answer("131", {m_data.uniqueNo});
        else if (function == "132")
            answer("132", {m_data.fiscalStart, m_data.fiscalEnd});
        else if (function == "129")
            transfer(fields.at(2), fields.at(3));
        else
            send(QByteArray(1, ctl::NAK));
    }

    void answer(const QByteArray &code, const QList<QByteArray> &fields)
    {
        send(QByteArray(1, ctl::ACK) + TCorvaTaxiComm::BuildAnswer(code, fields));
    }

    qsizetype firstRecord(const QByteArray &mode, const QByteArray &from) const
    {
        // Mode "1" reads from as a time and starts at the first record dated at or after it. Any
        // other mode reads a report number n and starts after the kind-10 record numbered n-1:
        // with n 5 and report 4 at index 7, it starts at 8. When n is 1 or less, or no report
        // matches, the whole memory is sent.
        const QList<QList<QByteArray>> &records = m_data.records;
        if (mode == "1") {
            const QDateTime since = QDateTime::fromString(QString::fromLatin1(from), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            for (qsizetype i = 0; i < records.size(); ++i)
                if (recordTime(TaxiDeviceData::dateField(records.at(i))) >= since)
                    return i;
            return records.size();
        }
        const int n = from.toInt();
        for (qsizetype i = 0; n > 1 && i < records.size(); ++i)
            if (TaxiDeviceData::reportNumber(records.at(i)) == n - 1)
                return i + 1;
        return 0;
    }

    void transfer(const QByteArray &mode, const QByteArray &from)
    {
        // The request is acknowledged before any record goes out.
        send(QByteArray(1, ctl::ACK));
        const QList<QList<QByteArray>> &records = m_data.records;
        for (qsizetype i = firstRecord(mode, from); i < records.size(); ++i) {
            const int position = int(i) + 1;
            // m_sent counts every send, resends included, over the whole session.
            if (m_opt.faults.silentAfterRecords > 0 && m_sent >= m_opt.faults.silentAfterRecords) {
                note(QStringLiteral("falling silent"));
                m_fallenSilent = true;
                return;
            }
            const QByteArray packet = TCorvaTaxiComm::BuildAnswer("129", records.at(i));
            // Happens once per session: half the packet, then a wait. Any reply ends the transfer.
            // Silence leads on to the full packet.
            if (position == m_opt.faults.truncateRecord && !m_truncated) {
                m_truncated = true;
                note(QStringLiteral("record %1 cut short").arg(position));
                send(packet.left(packet.size() / 2));
                if (waitForAnswer() != Reply::None)
                    return; // the program gave up
            }
            if (!deliver(packet))
                return;
            if (position == m_opt.faults.repeatRecord && !m_repeated) {
                m_repeated = true;
                note(QStringLiteral("record %1 again").arg(position));
                if (!deliver(packet))
                    return;
            }
        }
        // Reached only when every record was delivered.
        send(QByteArray(1, ctl::EOT));
    }

    enum class Reply { Ack, Eot, None, Gone };

    // Sends a record until it is acknowledged; false when the transfer ends here.
    bool deliver(const QByteArray &packet)
    {
        // Up to kMaxSends sends, each followed by up to resendMs of waiting: with 500 ms that is
        // 2.5 s before giving up.
        for (int attempt = 0; attempt < kMaxSends; ++attempt) {
            ++m_sent;
            ++m_sim.m_recordsSent;
            send(packet);
            switch (waitForAnswer()) {
            case Reply::Ack:
                return true;
            case Reply::Eot:
                ++m_sim.m_eotsReceived;
                note(QStringLiteral("EOT from the program"));
                return false;
            case Reply::Gone:
                return false;
            case Reply::None:
                break;
            }
        }
        return false;
    }

    Reply waitForAnswer()
    {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::milliseconds(m_opt.resendMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return Reply::None;
            QByteArray in;
            const DeviceEndpoint::ReadResult r = m_line.read(in, int(left));
            // Anything other than data or a time-out, such as the peer leaving or an interrupt,
            // ends the transfer. Bytes read here never reach handle().
            if (r != DeviceEndpoint::ReadResult::Data && r != DeviceEndpoint::ReadResult::Timeout)
                return Reply::Gone;
            // EOT is checked before ACK, so a chunk holding both counts as EOT.
            if (in.contains(ctl::EOT))
                return Reply::Eot;
            if (in.contains(ctl::ACK))
                return Reply::Ack;
        }
    }

    TaxiSimulator &m_sim;
    const TaxiSimOptions &m_opt;
    const TaxiDeviceData &m_data;
    DeviceEndpoint &m_line;
    int m_requests = 0;
    int m_sent = 0;
    bool m_truncated = false;
    bool m_repeated = false;
    bool m_fallenSilent = false;
};

TaxiSimulator::TaxiSimulator(TaxiSimOptions options) : m_opt(std::move(options)) {}

TaxiSimulator::~TaxiSimulator()
{
    stop();
    wait();
}

bool TaxiSimulator::start(QString *error)
{
    if (started())
        return true;
    if (!m_data.load(m_opt.dataDir, error) || !openLine(m_opt, error))
        return false;
    if (m_opt.log)
        m_opt.log(QStringLiteral("taximeter %1 on %2, %3 records")
                      .arg(QString::fromLatin1(m_data.uniqueNo), describe())
                      .arg(m_data.records.size()));
    startServing([this] { run(); });
    return true;
}

void TaxiSimulator::run()
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(std::max(1, m_opt.seconds));
    Session session(*this);
    // Declared outside the loop so an incomplete frame survives between reads. It is cleared when
    // a client arrives or leaves.
    QByteArray in;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        const DeviceEndpoint::ReadResult r = endpoint().read(in, int(std::min<long long>(left, 1000)));
        if (r == DeviceEndpoint::ReadResult::Interrupted || r == DeviceEndpoint::ReadResult::Error)
            break;
        if (r == DeviceEndpoint::ReadResult::NewPeer || r == DeviceEndpoint::ReadResult::PeerGone) {
            in.clear();
            continue;
        }
        // handle() removes what it used and leaves an incomplete frame in the buffer.
        session.handle(in);
    }
}

} // namespace velmor::sim
