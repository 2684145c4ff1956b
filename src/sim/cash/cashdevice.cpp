/*
 * Simulates a fiscal cash register on an endpoint. run() builds one Line and one Session. The
 * Session waits for ENQ, reads a framed start packet and acknowledges it. It then hands the body
 * to CashAnswer and sends back the returned packets under ENQ, ACK and EOT handshakes. CashAnswer
 * and the packet builders read only the loaded CashDeviceData and write fixed-width text at
 * 1-based packet positions through at(). Line holds the received bytes and the run's deadline: a
 * time-out comes back as nullopt, while a stop or a peer change is thrown as an exception that
 * run() catches.
 */
#include "cashdevice.h"

#include "cashregister/r5frame.h"
#include "cashregister/r5packets.h"
#include "common/valuehelpers.h"
#include "endpoint.h"

#include <QDir>
#include <QSettings>
#include <chrono>

namespace velmor::sim {

using namespace r5;

// Loads the printer-like data first and stops if that fails. It then reads the [cash] group of
// device.ini in the same folder. A missing key falls back to the default written next to it, so a
// folder without that file or group still loads.
bool CashDeviceData::load(const QString &dir, QString *error)
{
    if (!base.load(dir, error))
        return false;
    QSettings s(QDir(dir).filePath(QStringLiteral("device.ini")), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("cash"));
    // Text values are kept as Latin-1 bytes because they are copied into answer packets as they
    // stand.
    model = s.value(QStringLiteral("Model"), QStringLiteral("Korle")).toString().toLatin1();
    applVersion = s.value(QStringLiteral("ApplVersion"), QStringLiteral("0100")).toString().toLatin1();
    nipEx = s.value(QStringLiteral("NIPEx"), false).toBool();
    shortUniqueNo = s.value(QStringLiteral("ShortUniqueNo"), false).toBool();
    fiscalStart = TDateTime(s.value(QStringLiteral("FiscalStart"), 0.0).toDouble());
    return true;
}

namespace {

// Writes text at a 1-based position of the stored packet (STX is position 1, so the body's
// first character, the kind letter, is position 2).
void at(QByteArray &body, int packetPos, const QByteArray &text)
{
    // Example: packet position 4 is body index 2, so writing "1" at 4 into "Dp" gives "Dp1". A
    // position past the end first pads the body with spaces up to the end of the new text. Text
    // inside the body overwrites in place.
    const int i = packetPos - 2;
    if (body.size() < i + text.size())
        body = body.leftJustified(i + text.size(), ' ');
    body.replace(i, text.size(), text);
}

QByteArray digits(qint64 v, int width)
{
    // Zero-pads to width and keeps only the last width characters. So digits(42, 5) is "00042" and
    // digits(1234567, 5) is "34567": a value too wide loses its leading digits.
    return QByteArray::number(v).rightJustified(width, '0').right(width);
}

QByteArray hundredths(const QByteArray &amount, int width)
{
    // An amount that does not parse falls back to a default Currency. The raw value divided by 100
    // is written as width digits.
    const Currency c = MyStrToCurrDef(QString::fromLatin1(amount.trimmed()), Currency());
    return digits(c.raw() / 100, width);
}

// A register keeps no separate invoice totals: its figures are those of every document.
QByteArray hundredths(const QByteArray &amount, const QByteArray &invoiceAmount, int width)
{
    const auto money = [](const QByteArray &a) { return MyStrToCurrDef(QString::fromLatin1(a.trimmed()), Currency()); };
    // The two amounts are summed before dividing, so the integer division truncates once for the
    // total rather than once per amount.
    return digits((money(amount) + money(invoiceAmount)).raw() / 100, width);
}

QByteArray rateText(const QByteArray &rate)
{
    // Only the exact trimmed texts "101" (or empty) and "100" take the marker values. Any other
    // text, even one that does not parse, goes through hundredths and becomes four digits.
    const QByteArray r = rate.trimmed();
    if (r.isEmpty() || r == "101")
        return "9999"; // not in use
    if (r == "100")
        return "FFFF"; // exempt
    return hundredths(r, 4);
}

QByteArray yymmdd(TDateTime d)
{
    return d.toQDateTime().date().toString(QStringLiteral("yyMMdd")).toLatin1();
}

QByteArray hhmm(TDateTime d)
{
    return d.toQDateTime().time().toString(QStringLiteral("HHmm")).toLatin1();
}

QByteArray stamp(TDateTime d)
{
    // A null date becomes twelve zeros instead of being converted.
    return d.isNull() ? QByteArray(12, '0') : d.toQDateTime().toString(QStringLiteral("yyyyMMddHHmm")).toLatin1();
}

// Maps a fiscal-memory record to the kind character of its packet. 0 marks types that get no
// packet, and recordAnswer skips them. The daily-report and reset checks run before the switch, so
// they take precedence for any type they accept.
char recordKind(TFMRecordType t)
{
    if (IsDailyReportType(t))
        return '1';
    if (IsResetType(t))
        return '2';
    switch (t) {
    case fmrtPTUChange: return '4';
    case fmrtCurrencyChange: return '5';
    case fmrtFirstCurrencySet: return '8';
    default: return 0;
    }
}

// What a record request asked for: the task letter echoed in every answer, the two-digit subtype
// (-1 when the request had none) and the record layout that CashAnswer picks from both.
struct Layout
{
    char task;
    int subType; // -1: none
    TR5RecordLayout layout;
};

// Layout A has no subtype field, so its fields sit three positions earlier than in B and C; o
// carries that shift. Example: with B and subtype 2 the body starts "Dy#02", and the kind letter
// lands at packet position 7, body index 5.
QByteArray recordPacket(const RFMRecord &r, const Layout &l, TDateTime when)
{
    const char kind = recordKind(r.RecordType);
    const bool a = l.layout == TR5RecordLayout::A;
    const bool b = l.layout == TR5RecordLayout::B;
    const int o = a ? 0 : 3;
    QByteArray body = QByteArray("D") + l.task;
    if (!a)
        body += '#' + digits(qMax(0, l.subType), 2);
    at(body, 4 + o, QByteArray(1, kind));
    at(body, 5 + o, yymmdd(when));
    // Stays a space unless a daily report marks it below.
    at(body, 11 + o, " ");
    switch (kind) {
    case '1': {
        // A quote mark flags a report whose database-change count is above zero.
        at(body, 11 + o, r.DBChangeCount.toInt() > 0 ? "\"" : " ");
        at(body, 12 + o, digits(r.ReportNumber.toInt(), 10));
        at(body, 22 + o, hundredths(r.TotalSale, r.TotalInvoiceSale, 10));
        // Seven per-rate totals of ten digits each, from 32+o to 92+o.
        for (int i = 0; i < 7; ++i)
            at(body, 32 + o + 10 * i, hundredths(r.Total[std::size_t(i)], r.TotalInvoice[std::size_t(i)], 10));
        at(body, 102 + o, hundredths(r.TotalTax, r.TotalInvoiceTax, 10));
        at(body, 112 + o, digits(r.ReceiptCount.toInt(), 5));
        at(body, 117 + o, digits(r.PrintoutCount.toInt(), 5));
        at(body, 122 + o, "0");
        at(body, 123 + o, digits(r.LastReceipt.toInt(), 10));
        at(body, 133 + o, digits(r.LastPrintoutNo.toInt(), 10));
        at(body, 143 + o, digits(r.CancelledReceiptCount.toInt(), 10));
        at(body, 153 + o, hundredths(r.CancelledReceiptTotal, 10));
        // Layout A ends after the cancelled-receipt total. The fields B and C add below use
        // absolute positions because both layouts always carry the subtype prefix.
        if (a)
            break;
        // An empty currency name is sent as PLN, and longer names are cut to three characters.
        const QByteArray currency = (r.Currency.Name.isEmpty() ? QByteArray("PLN") : r.Currency.Name).left(3);
        if (b) {
            for (int i = 0; i < 7; ++i) {
                const QByteArray t = r.TotalPTU[std::size_t(i)], v = r.TotalInvoicePTU[std::size_t(i)];
                // A rate with neither a sale nor an invoice total is sent as twenty dashes, which
                // keeps it apart from a zero total.
                at(body, 166 + 20 * i, t.isEmpty() && v.isEmpty() ? QByteArray(20, '-') : hundredths(t, v, 20));
            }
            at(body, 306, hundredths(r.TotalTaxFromBegin, r.TotalInvoiceTaxFromBegin, 20));
            at(body, 326, hundredths(r.TotalSaleFromBegin, r.TotalInvoiceSaleFromBegin, 20));
            at(body, 346, currency);
            // The copy check text is padded with zeros on the right, or cut, to exactly forty
            // characters.
            at(body, 349, r.ECopyCRC.leftJustified(40, '0').left(40));
            at(body, 389, stamp(r.FirstSale));
            at(body, 401, stamp(r.LastSale));
            at(body, 413, hhmm(when));
            at(body, 417, digits(r.DBChangeCount.toInt(), 10));
            // Writing here pads positions 427 to 576 with spaces, so a B daily-report body is
            // always 579 characters long, covering packet positions 2 to 580.
            at(body, 577, "0000");
        } else {
            at(body, 166, currency);
            at(body, 169, stamp(r.FirstSale));
            at(body, 181, stamp(r.LastSale));
            at(body, 193, hhmm(when));
            at(body, 197, digits(r.DBChangeCount.toInt(), 10));
        }
        break;
    }
    case '2':
        // The reset time follows the date and its space: position 12 in A, 15 with the subtype
        // prefix.
        at(body, a ? 12 : 15, hhmm(when));
        // Only a reset reason of exactly "1" is sent as 1. Any other value, empty included, is
        // sent as 0.
        at(body, 16 + o, r.ResetReason == "1" ? "1" : "0");
        at(body, 17 + o, digits(r.ResetNumber.toInt(), 3));
        at(body, 20 + o, "00");
        if (!a) {
            // The reset type goes out as upper-case hex padded to four digits, so type 26 becomes
            // 001A.
            at(body, 25, QByteArray::number(r.ResetType, 16).toUpper().rightJustified(4, '0'));
            at(body, 29, r.SaleAfterReset ? "FFFF" : "0000");
        }
        break;
    case '4':
        // Seven four-character rate fields from 12+o. In B and C the last one ends at 42, just
        // before the time at 43.
        for (int i = 0; i < 7; ++i)
            at(body, 12 + o + 4 * i, rateText(r.PTU[std::size_t(i)]));
        if (!a)
            at(body, 43, hhmm(when));
        break;
    case '5':
    case '8':
        // The currency name is padded or cut to six characters for both the change record and the
        // first-set record.
        at(body, (a ? 12 : 15), r.Currency.Name.leftJustified(6, ' ').left(6));
        if (!a)
            at(body, 53, hhmm(when));
        break;
    default: break;
    }
    return body;
}

// The records a range asks for: daily reports in it and the records before each of them
// (back to the previous report), in reading order.
QList<QByteArray> recordAnswer(const CashDeviceData &d, const Layout &l, bool byNumber, const QByteArray &from,
                               const QByteArray &to)
{
    const auto &records = d.base.records;
    QList<QByteArray> out;
    // Indexes of non-report records seen since the last daily report. They are sent only if the
    // next report is inside the range, so records after the last report are never sent.
    QList<int> pending;
    const int fromNo = from.trimmed().toInt(), toNo = to.trimmed().toInt();
    // QDate reads yy as 19yy, and adding a hundred years turns yy 25 into 2025. A number bound
    // that does not parse reads as 0.
    const QDate fromDate = QDate::fromString(QString::fromLatin1(from.trimmed()), QStringLiteral("yyMMdd")).addYears(100);
    const QDate toDate = QDate::fromString(QString::fromLatin1(to.trimmed()), QStringLiteral("yyMMdd")).addYears(100);
    for (int i = 0; i < int(records.size()); ++i) {
        const RFMRecord &r = records[std::size_t(i)];
        if (!recordKind(r.RecordType))
            continue;
        if (!IsDailyReportType(r.RecordType)) {
            pending << i;
            continue;
        }
        // CashAnswer asks by number for the 'z' task and by the record's date for 'y'. Both bounds
        // are inclusive.
        const int n = PrinterDeviceData::reportNumber(r);
        const QDate day = PrinterDeviceData::recordDateTime(r).toQDateTime().date();
        const bool inside = byNumber ? (n >= fromNo && n <= toNo) : (day >= fromDate && day <= toDate);
        if (inside) {
            for (int p : pending)
                out << recordPacket(records[std::size_t(p)], l,
                                    PrinterDeviceData::recordDateTime(records[std::size_t(p)]));
            out << recordPacket(r, l, PrinterDeviceData::recordDateTime(r));
        }
        // The list is cleared after every report, inside the range or not. So a report outside the
        // range also drops the records before it.
        pending.clear();
    }
    return out;
}

// Cuts one file into packets of at most chunk bytes; index keeps counting across the files of one
// answer. The do-while loop makes an empty file still yield one packet, with length 0 and the end
// mark. Example: 2500 bytes with chunk 1024 give pieces of 1024, 1024 and 452 bytes, and only the
// last one is marked 1.
QList<QByteArray> filePackets(const QByteArray &name, const QByteArray &data, int chunk, int &index,
                              const CashFaults &faults)
{
    QList<QByteArray> out;
    const QByteArray wireName = faults.badFileName ? QByteArray("../") + name : name;
    qsizetype pos = 0;
    do {
        const QByteArray piece = data.mid(pos, chunk);
        pos += piece.size();
        const bool last = pos >= data.size();
        QByteArray body = "D@";
        // Header layout: six-digit index at 4, end mark at 10, name in 40 characters at 11, piece
        // length in 6 digits at 52 (position 51 stays a space). The file bytes follow from
        // position 58.
        at(body, 4, digits(++index, 6));
        at(body, 10, last && !faults.noEndMark ? "1" : "0");
        at(body, 11, wireName.leftJustified(40, ' ').left(40));
        at(body, 52, digits(piece.size(), 6));
        body += piece;
        out << body;
    } while (pos < data.size());
    return out;
}

QList<QByteArray> eCopyAnswer(const CashDeviceData &d, int subType, const QByteArray &from, const QByteArray &to,
                              const CashSimOptions &opt)
{
    Q_UNUSED(to);
    int index = 0;
    QList<QByteArray> out;
    // Daily files go out under their own name; the program puts the hundreds folder back.
    const auto addFile = [&](const QByteArray &path) {
        // A file that readECopyFile cannot supply adds no packets, so that file is simply left out
        // of the answer.
        if (const auto data = d.base.readECopyFile(QString::fromLatin1(path)))
            out += filePackets(path.mid(path.lastIndexOf('/') + 1), *data, opt.eCopyChunk, index, opt.faults);
    };
    const QByteArray f = from.trimmed();
    switch (subType) {
    // Subtype 5 asks for one file, named by the request's first field.
    case 5: addFile(f); break;
    case 0x27: addFile("cache.txt"); break;
    case 2:
    case 1: {
        for (const RFMRecord &r : d.base.records) {
            const int n = PrinterDeviceData::reportNumber(r);
            if (n <= 0)
                continue;
            bool inside;
            if (subType == 2) {
                // Subtype 2 reads two five-digit report numbers from the first field.
                inside = n >= f.left(5).toInt() && n <= f.mid(5, 5).toInt();
            } else {
                const QByteArray day = yymmdd(PrinterDeviceData::recordDateTime(r));
                // Subtype 1 reads two yymmdd dates and compares them as text, which orders
                // correctly within one century.
                inside = day >= f.left(6) && day <= f.mid(6, 6);
            }
            if (inside)
                addFile(QString::asprintf("%04d/%04d.txt", n < 100 ? 1 : n / 100 * 100, n).toLatin1());
        }
        break;
    }
    default: break;
    }
    return out;
}

} // namespace

QList<QByteArray> CashAnswer(const CashDeviceData &d, const QByteArray &body, const CashSimOptions &opt)
{
    // Only bodies at least three bytes long that start with S get an answer. After the task
    // letter, an optional '#' adds a two-digit decimal subtype, and the byte after this header is
    // skipped. Example: for "Sz#00" plus one byte, the first 18-byte field starts at index 6 and
    // the last at index 24.
    if (body.size() < 3 || body.at(0) != 'S')
        return {};
    const char task = body.at(1);
    int subType = -1;
    int p = 2;
    if (body.at(2) == '#') {
        // A subtype that is not two digits reads as 0 through toInt.
        subType = body.mid(3, 2).toInt();
        p = 5;
    }
    const QByteArray first = body.mid(p + 1, 18);
    const QByteArray last = body.mid(p + 19, 18);
    const PrinterDeviceData &b = d.base;
    switch (task) {
    case 'p': {
        // An empty model makes the register ignore the status request.
        if (d.model.isEmpty())
            return {};
        QByteArray s = "Dp";
        at(s, 4, b.fiscal ? "1" : "0");
        at(s, 5, QByteArray(30, '0'));
        at(s, 35, d.model.leftJustified(10, ' ').left(10));
        at(s, 45, d.applVersion.rightJustified(4, '0').left(4));
        at(s, 49, "0100" "01000" "000");
        return {s};
    }
    case 'e': return {QByteArray("De") + d.applVersion.rightJustified(4, '0').left(4) + "0100" "01000"};
    case 'N':
        // Subtype 00 is the extended form, with the unique number and fiscal stamps, answered only
        // when nipEx is set. The plain form carries just the 13-character tax number.
        if (subType == 0) {
            if (!d.nipEx)
                return {};
            // A closed register sends the fiscal-start stamp twice; otherwise the second stamp is
            // twelve zeros.
            return {QByteArray("DN#00") + b.nip.leftJustified(13, ' ') + b.uniqueNo.left(11).leftJustified(11, ' ') +
                    (b.fiscal ? "F" : "N") + stamp(d.fiscalStart) + (b.closed ? stamp(d.fiscalStart) : QByteArray(12, '0'))};
        }
        return {QByteArray("DN") + b.nip.leftJustified(13, ' ')};
    case '1':
        if (subType == 0) {
            // With shortUniqueNo set, only the plain request is answered, cut to 11 characters.
            if (d.shortUniqueNo)
                return {};
            return {QByteArray("D1#00") + b.uniqueNo};
        }
        return {QByteArray("D1") + b.uniqueNo.left(11)};
    case 'y':
    case 'z': {
        // No subtype, or one not listed, keeps layout A. Subtype 0 depends on the task, 2 and 4
        // pick B, and 1 and 3 pick C.
        Layout l{task, subType, TR5RecordLayout::A};
        if (subType == 0)
            l.layout = task == 'y' ? TR5RecordLayout::B : TR5RecordLayout::C;
        else if (subType == 2 || subType == 4)
            l.layout = TR5RecordLayout::B;
        else if (subType == 1 || subType == 3)
            l.layout = TR5RecordLayout::C;
        // The 'z' task selects reports by number and 'y' by date.
        return recordAnswer(d, l, task == 'z', first, last);
    }
    // Subtype 39 equals 0x27, the cache-file request in eCopyAnswer.
    case '@': return eCopyAnswer(d, subType == 39 ? 0x27 : subType, first, last, opt);
    default: return {};
    }
}

// ---------------------------------------------------------------- the line

namespace {

struct PeerChanged
{
};
struct Stopped
{
};

// Wraps the endpoint with a byte buffer and the run's overall deadline. Stopped ends run(), and
// PeerChanged makes run() start serving again for the next connection.
class Line
{
public:
    Line(DeviceEndpoint &e, std::chrono::steady_clock::time_point deadline) : m_e(e), m_deadline(deadline) {}

    // One byte within ms; nullopt on time-out.
    std::optional<char> byte(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (m_buf.isEmpty()) {
            const auto now = std::chrono::steady_clock::now();
            // The overall deadline ends the run even in the middle of an exchange.
            if (now >= m_deadline)
                throw Stopped();
            if (now >= until)
                return std::nullopt;
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
            // Reads in slices of 1 to 200 ms, so the deadline and the endpoint state are checked
            // at that pace even during a long wait.
            switch (m_e.read(m_buf, qMax(1, qMin(left, 200)))) {
            case DeviceEndpoint::ReadResult::Interrupted:
            case DeviceEndpoint::ReadResult::Error: throw Stopped();
            case DeviceEndpoint::ReadResult::NewPeer:
            // Bytes from the old peer are dropped so they are never read as the new peer's.
            case DeviceEndpoint::ReadResult::PeerGone: m_buf.clear(); throw PeerChanged();
            default: break;
            }
        }
        const char c = m_buf.at(0);
        m_buf.remove(0, 1);
        return c;
    }
    void send(const QByteArray &bytes)
    {
        // A failed write is ignored unless the endpoint reports an interrupt.
        if (!m_e.write(bytes) && m_e.interrupted())
            throw Stopped();
    }
    void clear() { m_buf.clear(); }

private:
    DeviceEndpoint &m_e;
    std::chrono::steady_clock::time_point m_deadline;
    QByteArray m_buf;
};

// Serves one exchange at a time and keeps the fault counters. m_naks counts every NAK sent, m_sent
// every answer packet numbered, and m_errorSent records whether the error exchange has already
// happened.
class Session
{
public:
    Session(const CashDeviceData &d, const CashSimOptions &o, std::atomic<quint64> &requests)
        : m_d(d), m_o(o), m_requests(requests)
    {
    }

    void serve(Line &line)
    {
        // Never returns by itself; it leaves only through Line's exceptions. Bytes other than ENQ,
        // and one-second time-outs, are ignored.
        for (;;) {
            const std::optional<char> b = line.byte(1000);
            if (!b || *b != ctl::ENQ)
                continue;
            // Once silent, an ENQ gets no ACK, so the driver sees a device that does not answer.
            if (silent())
                continue;
            busy(line);
            line.send(QByteArray(1, ctl::ACK));
            request(line);
        }
    }

private:
    // With silentAfter 0 the register never acknowledges, and -1 turns silence off.
    bool silent() const { return m_o.faults.silentAfter >= 0 && m_sent >= m_o.faults.silentAfter; }

    void busy(Line &line)
    {
        // Busy bytes go out before each ACK and ENQ that the device sends.
        if (m_o.faults.htRun > 0)
            line.send(QByteArray(m_o.faults.htRun, ctl::HT));
    }

    void log(const QString &text) const
    {
        if (m_o.log)
            m_o.log(text);
    }

    // The start packet: STX .. ETX + 4 check-sum digits.
    std::optional<QByteArray> readPacket(Line &line)
    {
        QByteArray p;
        for (;;) {
            // Bytes before STX are skipped. Each byte may take up to 2 s, and more than 4096 bytes
            // without a complete packet abandon it.
            const std::optional<char> c = line.byte(2000);
            if (!c)
                return std::nullopt;
            if (p.isEmpty() && *c != ctl::STX)
                continue;
            p.append(*c);
            if (IsPacketComplete(p))
                return p;
            if (p.size() > 4096)
                return std::nullopt;
        }
    }

    void request(Line &line)
    {
        for (;;) {
            const std::optional<QByteArray> p = readPacket(line);
            if (!p)
                return;
            // Counts every complete packet received, whether it is NAKed or not.
            ++m_requests;
            // m_naks never resets, so the storm covers only the first nakStorm packets of the
            // whole run. After that, only a packet with a bad check sum gets NAK, and the loop
            // then reads its repeat.
            if (m_naks < m_o.faults.nakStorm || !CheckPacketCRC(*p)) {
                ++m_naks;
                line.send(QByteArray(1, ctl::NAK));
                continue;
            }
            // The first character of the packet data is dropped; CashAnswer expects the rest to
            // begin with S.
            const QByteArray body = PacketData(*p).mid(1);
            log(QStringLiteral("request %1").arg(QString::fromLatin1(body.trimmed())));
            // The error exchange happens once per run, for the first start packet that gets past
            // the NAK checks.
            if (!m_o.faults.errorCode.isEmpty() && !m_errorSent) {
                m_errorSent = true;
                errorPacket(line);
                return;
            }
            busy(line);
            line.send(QByteArray(1, ctl::ACK));
            // The answer starts only if the driver closes its request with EOT within 2 s;
            // anything else drops the request.
            const std::optional<char> eot = line.byte(2000);
            if (!eot || *eot != ctl::EOT)
                return;
            answer(line, CashAnswer(m_d, body, m_o));
            return;
        }
    }

    void errorPacket(Line &line)
    {
        // The error mark takes the place of the ACK. After the driver's EOT the device opens its
        // own transfer with ENQ, and any unexpected reply ends the exchange quietly.
        line.send(QByteArray(1, ctl::ErrorMark));
        const std::optional<char> eot = line.byte(2000);
        if (!eot || *eot != ctl::EOT)
            return;
        line.send(QByteArray(1, ctl::ENQ));
        if (line.byte(2000) != std::optional<char>(ctl::ACK))
            return;
        // The code is cut to two characters and zero-padded, so "5" becomes 05. Thirty-six spaces
        // follow, then ETX and the literal FFFF.
        line.send(QByteArray("\x02" "E@#") + m_o.faults.errorCode.left(2).rightJustified(2, '0') + QByteArray(36, ' ') +
                  ctl::ETX + "FFFF");
        if (line.byte(2000) != std::optional<char>(ctl::ACK))
            return;
        line.send(QByteArray(1, ctl::EOT));
        line.byte(2000);
    }

    void answer(Line &line, const QList<QByteArray> &packets)
    {
        busy(line);
        if (packets.isEmpty()) {
            // Nothing to send: the computer takes the EOT without answering it, so the next
            // byte may already be the ENQ of its next request.
            line.send(QByteArray(1, ctl::EOT));
            return;
        }
        line.send(QByteArray(1, ctl::ENQ));
        // The device waits up to 5 s for the driver to accept the transfer. Without an ACK the
        // answer ends with no EOT.
        if (line.byte(5000) != std::optional<char>(ctl::ACK))
            return;
        for (const QByteArray &body : packets) {
            // A packet that ends the answer stops the rest. sendOne has already sent EOT in the
            // cases that send one.
            if (!sendOne(line, body))
                return;
        }
        line.send(QByteArray(1, ctl::EOT));
        line.byte(2000);
    }

    // One packet until it is acknowledged; false when the answer ends here.
    bool sendOne(Line &line, const QByteArray &body)
    {
        // Numbers start at 1, count over the whole run and grow even when the packet is withheld,
        // which also feeds silent().
        const int n = ++m_sent;
        const QByteArray good = FramePacket(body);
        QByteArray bad = good;
        // The corrupt copy swaps the last check-sum character between 0 and 1, and any other last
        // character becomes 0. So it always differs from the good frame.
        bad[bad.size() - 1] = bad.at(bad.size() - 1) == '0' ? '1' : '0';
        // Past silentAfter the packet is withheld and the answer ends without EOT.
        if (m_o.faults.silentAfter >= 0 && n > m_o.faults.silentAfter)
            return false;
        if (n == m_o.faults.duplicatePacket)
            line.send(good); // the late one; its repetition follows
        for (int naks = 0;; ++naks) {
            // badCrcPacket is corrupt only on its first try, so the repeat after the NAK gets
            // through. giveUpPacket is corrupt on every try.
            const bool corrupt = (n == m_o.faults.badCrcPacket && naks == 0) || n == m_o.faults.giveUpPacket;
            line.send(corrupt ? bad : good);
            // The EOT follows the packet at once, without reading its ACK.
            if (n == m_o.faults.earlyEotAfter) {
                line.send(QByteArray(1, ctl::EOT));
                return false;
            }
            const std::optional<char> reply = line.byte(5000);
            if (reply == std::optional<char>(ctl::ACK)) {
                if (n == m_o.faults.duplicatePacket)
                    line.byte(50); // the first copy's acknowledgement came already
                return true;
            }
            // Any reply other than NAK, a time-out included, ends the answer. After repeated NAKs
            // the packet goes out at most four times, and the NAK to the fourth try ends the
            // answer with EOT.
            if (reply != std::optional<char>(ctl::NAK) || naks >= 3) {
                line.send(QByteArray(1, ctl::EOT)); // the device gives up
                line.byte(2000);
                return false;
            }
            // Bytes that came with the NAK are dropped before the repeat, so a stale byte is not
            // read as the repeat's reply.
            line.clear();
        }
    }

    const CashDeviceData &m_d;
    const CashSimOptions &m_o;
    std::atomic<quint64> &m_requests;
    int m_naks = 0;
    int m_sent = 0;
    bool m_errorSent = false;
};

} // namespace

CashSimulator::CashSimulator(CashSimOptions options) : m_opt(std::move(options)) {}

CashSimulator::~CashSimulator()
{
    // stop() comes before wait() so the serving loop can end. Both run while m_data and m_opt,
    // which run() reads, still exist.
    stop();
    wait();
}

bool CashSimulator::start(QString *error)
{
    // A second start while serving succeeds without reloading the data or reopening the line.
    if (started())
        return true;
    // Data is loaded fresh on each start. A load or line failure returns false, with the message
    // left in error.
    m_data = std::make_shared<CashDeviceData>();
    if (!m_data->load(m_opt.dataDir, error))
        return false;
    if (!openLine(m_opt, error))
        return false;
    if (m_opt.log)
        m_opt.log(QStringLiteral("cash register %1 (%2) on %3, %4 records")
                      .arg(QString::fromLatin1(m_data->base.uniqueNo), QString::fromLatin1(m_data->model),
                           describe())
                      .arg(m_data->base.records.size()));
    startServing([this] { run(); });
    return true;
}

void CashSimulator::run()
{
    // The run lasts max(1, seconds) seconds from here, so seconds 0 gives a one-second run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, m_opt.seconds));
    // One Line serves every connection, because byte() clears its buffer when the peer changes.
    Line line(endpoint(), deadline);
    // Faults count over the simulator's life, across connections.
    Session session(*m_data, m_opt, m_requests);
    for (;;) {
        try {
            session.serve(line);
        } catch (const PeerChanged &) {
            // A new or lost peer starts serve() again on the same Line and Session.
            continue;
        } catch (const Stopped &) {
            // A deadline, an interrupt or an endpoint error ends the run.
            break;
        }
    }
}

} // namespace velmor::sim
