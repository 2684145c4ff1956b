#include "printerdevice.h"

#include "archive/archivelayout.h"
#include "common/codepage.h"
#include "printer/replies.h"
#include "verify/evcommands.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace velmor::sim {

namespace {

// Longest command frame accepted; anything longer is noise and is dropped.
constexpr int MaxFrame = 64 * 1024;

// Status byte answers: ENQ 0x60 | fiscal (bit 3); DLE 0x70 | on line (bit 2).
constexpr char EnqBase = 0x60;
constexpr char EnqFiscal = 0x08;
constexpr char DleOnline = 0x74;

// ESC followed by a backslash closes a command frame.
const QByteArray kFrameEnd("\x1b\\", 2);

// A value such as 7 becomes "07", as the record date fields expect.
QByteArray twoDigits(int v)
{
    return QByteArray::number(v).rightJustified(2, '0');
}

} // namespace

// A control byte becomes <XX>, so "A" followed by ESC is logged as "A<1B>". Past limit bytes the
// text stops and the total size is appended.
QString PrintableBytes(const QByteArray &bytes, int limit)
{
    QString s;
    const int n = std::min<int>(bytes.size(), limit);
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F)
            s += QChar(c);
        else
            s += QStringLiteral("<%1>").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    if (bytes.size() > limit)
        s += QStringLiteral("... (%1 bytes)").arg(bytes.size());
    return s;
}

PrinterDevice::PrinterDevice(std::shared_ptr<const PrinterDeviceData> data, PrinterDeviceOptions options, LogFn log)
    : m_data(std::move(data)), m_opt(std::move(options)), m_log(std::move(log))
{
}

// The table is built once and searched in order, so the first pattern that matches a frame decides
// the command. Handlers read the numbered capture groups of their own pattern.
const std::vector<PrinterDevice::Command> &PrinterDevice::commandTable()
{
    using P = QRegularExpression;
    static const std::vector<Command> table = {
        {"unique number", P(QStringLiteral("^#u$")), false, &PrinterDevice::cmdUniqueNo},
        {"version", P(QStringLiteral("^#v$")), false, &PrinterDevice::cmdVersionClassic},
        {"version", P(QStringLiteral("^1\\$v$")), true, &PrinterDevice::cmdVersion},
        {"error mode", P(QStringLiteral("^(\\d+)#e$")), true, &PrinterDevice::cmdErrorMode},
        {"fiscal memory info", P(QStringLiteral("^([18])\\$i$")), true, &PrinterDevice::cmdFiscalMemoryInfo},
        {"position by date", P(QStringLiteral("^(25|5[2-6]);(\\d+);(\\d+);(\\d+);(\\d+);(\\d+);(\\d+)#s$")), true,
         &PrinterDevice::cmdFMSetByDate},
        {"position by number", P(QStringLiteral("^(26|6[2-6])#s(-?\\d+)/$")), true, &PrinterDevice::cmdFMSetByNumber},
        {"read record", P(QStringLiteral("^(27|28|37)#s$")), false, &PrinterDevice::cmdFMRead},
        {"file transfer", P(QStringLiteral("^[01](;1;0)?@EP"), P::DotMatchesEverythingOption), true,
         &PrinterDevice::cmdECopy},
        {"check", P(QStringLiteral("^\\d+(;\\d+)?@EV"), P::DotMatchesEverythingOption), true, &PrinterDevice::cmdCheck},
    };
    return table;
}

void PrinterDevice::log(const QString &text) const
{
    if (m_log)
        m_log(text);
}

// Counters, the fiscal-memory position and the one-shot fault flags survive, so a fault that fired
// keeps its effect on the new connection.
void PrinterDevice::resetConnection()
{
    m_k17Raw.clear();
    m_stream.clear();
    m_inFrame = false;
    m_transfer = Transfer();
    m_check = Check();
}

// The exchange is counted and logged even when no answer follows. With silentAfter 3, exchanges 1
// to 3 are answered and the fourth and later get nothing; -1 turns the limit off.
bool PrinterDevice::countExchange(const QByteArray &what)
{
    ++m_exchanges;
    log(QStringLiteral("<- %1").arg(PrintableBytes(what)));
    // Once a silent-at-block fault has switched the device off, every later command is refused
    // here.
    if (m_switchedOff) {
        log(QStringLiteral("fault: switched off, no answer"));
        return false;
    }
    const int limit = m_opt.faults.silentAfter;
    if (limit >= 0 && m_exchanges > quint64(limit)) {
        log(QStringLiteral("fault: silent after %1 exchanges, no answer").arg(limit));
        return false;
    }
    return true;
}

// Without K17 the frame goes out unchanged; with it, the frame is split into packets of this
// device's channel.
PrinterDevice::Action PrinterDevice::reply(const QByteArray &frame) const
{
    Action a;
    if (!m_opt.k17) {
        a.bytes = frame;
        return a;
    }
    // The other channel's packet comes first so the driver must skip it before finding the reply.
    if (m_opt.faults.foreignPackets)
        a.bytes += K17Packets(QByteArray("\x1bP0#X\x1b\\", 7), K17ChannelBase);
    a.bytes += K17Packets(frame);
    return a;
}

QByteArray PrinterDevice::frameText(const QByteArray &text)
{
    return BuildCommandFrame(text, wmFrame, TProtocolVersion::prCLASSIC);
}

// Frames end with two hex check digits and then ESC \. With check digits "3F", 0x3F XOR 0x5A gives
// 0x65, so "65" is sent. The XOR always changes the pair, so the frame stays well formed but
// carries the wrong sum. Frames shorter than four bytes are returned unchanged.
QByteArray PrinterDevice::corruptCheckDigits(const QByteArray &frame)
{
    // ... cc ESC "\": replace cc by another valid pair so only the sum is wrong.
    QByteArray out = frame;
    const int n = out.size();
    if (n < 4)
        return out;
    bool ok = false;
    const int v = out.mid(n - 4, 2).toInt(&ok, 16);
    const QByteArray other = HexByte(static_cast<unsigned char>((ok ? v : 0) ^ 0x5A));
    out[n - 4] = other[0];
    out[n - 3] = other[1];
    return out;
}

// K17 input first goes through m_k17Raw, and only payloads of this device's channel are passed to
// m_stream. Leftover partial input stays buffered between calls in both buffers.
std::vector<PrinterDevice::Action> PrinterDevice::feed(const QByteArray &bytes)
{
    std::vector<Action> out;
    if (m_opt.k17) {
        // Only whole packets of our channel reach the command parser.
        m_k17Raw += bytes;
        int pos = 0;
        // Each packet is DC2, channel byte, length byte, then that many payload bytes; for example
        // DC2, channel, 3, "abc" moves pos by 6.
        while (pos < m_k17Raw.size()) {
            if (m_k17Raw[pos] != ctl::DC2) {
                ++pos; // noise between packets
                continue;
            }
            // An incomplete header or payload waits for the next call; the bytes before pos are
            // removed and the rest kept.
            if (pos + 3 > m_k17Raw.size())
                break;
            const unsigned char channel = static_cast<unsigned char>(m_k17Raw[pos + 1]);
            const int len = static_cast<unsigned char>(m_k17Raw[pos + 2]);
            if (pos + 3 + len > m_k17Raw.size())
                break;
            if (channel == K17OurChannel)
                m_stream += m_k17Raw.mid(pos + 3, len);
            else
                log(QStringLiteral("packet of channel %1 ignored").arg(channel, 2, 16, QLatin1Char('0')));
            pos += 3 + len;
        }
        m_k17Raw.remove(0, pos);
    } else {
        m_stream += bytes;
    }

    int pos = 0;
    while (pos < m_stream.size()) {
        if (!m_inFrame) {
            const char c = m_stream[pos];
            // Outside a frame, status requests are answered at once, even when a frame follows in
            // the same read.
            if (c == ctl::ENQ || c == ctl::DLE) {
                handleStatusRequest(c, out);
                ++pos;
            } else if (c == ctl::ESC) {
                // A lone ESC at the end of the buffer may be the start of ESC P, so it is kept for
                // the next call.
                if (pos + 1 >= m_stream.size())
                    break;
                if (m_stream[pos + 1] == 'P') {
                    m_inFrame = true;
                    pos += 2;
                } else {
                    ++pos;
                }
            } else {
                ++pos;
            }
            continue;
        }
        const int end = m_stream.indexOf(kFrameEnd, pos);
        if (end < 0) {
            // Without this limit an unterminated frame would grow the buffer forever; the partial
            // frame is thrown away and the device goes back to looking for a new frame.
            if (m_stream.size() - pos > MaxFrame) {
                log(QStringLiteral("frame longer than %1 bytes dropped").arg(MaxFrame));
                m_inFrame = false;
                pos = m_stream.size();
            }
            break;
        }
        const QByteArray body = m_stream.mid(pos, end - pos);
        pos = end + 2;
        m_inFrame = false;
        handleFrame(body, out);
        // A hang-up ends processing at once, discarding frames still in the buffers, as a dropped
        // line would.
        if (!out.empty() && out.back().drop) {
            // The line is gone: whatever else was queued went with it.
            m_stream.clear();
            m_k17Raw.clear();
            return out;
        }
    }
    m_stream.remove(0, pos);
    return out;
}

void PrinterDevice::handleStatusRequest(char request, std::vector<Action> &out)
{
    if (!countExchange(QByteArray(1, request)))
        return;
    // ENQ reports fiscal mode in bit 3 (0x68 when fiscal, 0x60 otherwise); DLE is always answered
    // with 0x74.
    const char status = request == ctl::ENQ ? char(EnqBase | (m_data->fiscal ? EnqFiscal : 0)) : DleOnline;
    out.push_back(reply(QByteArray(1, status)));
}

// A refused exchange produces no answer and no command runs.
void PrinterDevice::handleFrame(const QByteArray &body, std::vector<Action> &out)
{
    if (!countExchange(body))
        return;
    for (const Command &c : commandTable()) {
        // For check-summed commands the last two bytes are the sum and are not part of the text
        // matched; frames shorter than two bytes lose all their bytes.
        const QByteArray text = c.checkSum ? body.chopped(std::min<qsizetype>(2, body.size())) : body;
        const QRegularExpressionMatch m = c.pattern.match(QString::fromLatin1(text));
        if (!m.hasMatch())
            continue;
        // A matching command with a wrong sum is ignored entirely; later table entries are not
        // tried.
        if (c.checkSum && body.right(2) != PrinterCheckSum(text)) {
            log(QStringLiteral("%1: wrong check sum %2, ignored").arg(QLatin1String(c.name),
                                                                       QString::fromLatin1(body.right(2))));
            return;
        }
        for (Action &a : (this->*c.handler)(m, text))
            out.push_back(std::move(a));
        return;
    }
    log(QStringLiteral("unknown command ignored"));
}

// ---- information commands ----

std::vector<PrinterDevice::Action> PrinterDevice::cmdUniqueNo(const QRegularExpressionMatch &, const QByteArray &)
{
    return {reply(frameText("1#U/" + m_data->uniqueNo))};
}

std::vector<PrinterDevice::Action> PrinterDevice::cmdVersionClassic(const QRegularExpressionMatch &, const QByteArray &)
{
    return {reply(frameText("1#R" + m_data->versionText))};
}

// The classic "#v" command returns versionText as stored, while this form always returns two
// parts.
std::vector<PrinterDevice::Action> PrinterDevice::cmdVersion(const QRegularExpressionMatch &, const QByteArray &)
{
    // "NAME/APPL/": the fiscal part, then the application part.
    QByteArray text = m_data->versionText;
    // Text without a slash gets "/1.00", so "ABC" is answered as "1#VABC/1.00/".
    if (!text.contains('/'))
        text += "/1.00";
    return {reply(frameText("1#V" + text + '/'))};
}

std::vector<PrinterDevice::Action> PrinterDevice::cmdErrorMode(const QRegularExpressionMatch &m, const QByteArray &)
{
    // The value is stored and logged, and nothing is sent back.
    m_errorMode = m.captured(1).toInt();
    log(QStringLiteral("error mode %1").arg(m_errorMode));
    return {};
}

std::vector<PrinterDevice::Action> PrinterDevice::cmdFiscalMemoryInfo(const QRegularExpressionMatch &m,
                                                                     const QByteArray &)
{
    const PrinterDeviceData &d = *m_data;
    TFiscalMemoryInfo info;
    // "8$i" gets the second info reply, filled from fixed values, the record count and the
    // producer options. "1$i" gets the first reply, built from the records below.
    if (m.captured(1) == QLatin1String("8")) {
        info.LogCount = 3;
        info.MaxLogCount = 1000;
        info.ConcessionCount = 0;
        info.ConcessionGroupCount = 0;
        info.ServiceInspectionCount = 1;
        info.MaxServiceInspectionCount = 200;
        // Each record counts as 64 bytes, the same record size the first reply reports.
        info.RecordedDataSize = int(d.records.size()) * 64;
        info.MaxRecordedDataSize = 2 * 1024 * 1024;
        info.ProducerOptions = d.producerOptions;
        return {reply(BuildFiscalMemoryInfo2Reply(info))};
    }
    info.MemorySize = 2 * 1024 * 1024;
    info.RecordSize = 64;
    info.FiscalState = d.closed ? fsFiscalClose : (d.fiscal ? fsFiscal : fsNonFiscal);
    info.UniqueNO = QString::fromLatin1(d.uniqueNo);
    info.NIP = QString::fromLatin1(d.nip);
    info.MaxRecordsCount = 32000;
    info.RecordsCount = int(d.records.size());
    info.MaxReportCount = 2100;
    info.MaxRamResetCount = 200;
    info.MaxPTUChangeCount = 30;
    info.MaxCurrencyChangeCount = 30;
    info.CurrencyName = QStringLiteral("PLN");
    for (const RFMRecord &r : d.records) {
        // The highest daily report number found becomes the report count; reportNumber's -1 for
        // other records can never raise it.
        info.DailyReportCount = std::max(info.DailyReportCount, PrinterDeviceData::reportNumber(r));
        switch (r.RecordType) {
        case fmrtRAMReset:
        case fmrtRAMReset2013:
            ++info.RamResetCount;
            break;
        case fmrtPTUChange:
            ++info.PTUChangeCount;
            break;
        case fmrtCurrencyChange:
        case fmrtFirstCurrencySet:
            ++info.CurrencyChangeCount;
            // Later currency records overwrite earlier ones, so the last one with a name sets the
            // reported currency.
            if (!r.Currency.Name.isEmpty())
                info.CurrencyName = QString::fromLatin1(r.Currency.Name);
            break;
        case fmrtSaleInit:
            // Only the first sale-init record sets the fiscalization date.
            if (info.FiscalizationDate.isNull())
                info.FiscalizationDate = PrinterDeviceData::recordDateTime(r);
            break;
        default:
            break;
        }
    }
    // A fiscal device without a sale-init record takes its fiscalization date from the first
    // record.
    if (d.fiscal && info.FiscalizationDate.isNull() && !d.records.empty())
        info.FiscalizationDate = PrinterDeviceData::recordDateTime(d.records.front());
    // A closed device takes its close date from the last record.
    if (d.closed && !d.records.empty())
        info.FiscalCloseDate = PrinterDeviceData::recordDateTime(d.records.back());
    return {reply(BuildFiscalMemoryInfo1Reply(info))};
}

// ---- fiscal memory ----

std::vector<PrinterDevice::Action> PrinterDevice::cmdFMSetByDate(const QRegularExpressionMatch &m, const QByteArray &)
{
    // The two-digit year is offset by 2000, as in recordDateTime.
    const auto at = TDateTime::encode(m.captured(2).toInt() + 2000, m.captured(3).toInt(), m.captured(4).toInt(),
                                      m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    // Both positions are reset even when the date is invalid, so a bad request still restarts
    // reading from the first record.
    m_fmPos = 0;
    m_fmLast = -1;
    if (!at) {
        log(QStringLiteral("position by date: not a date, reading from the start"));
        return {};
    }
    const auto &recs = m_data->records;
    // The scan stops at the first record not earlier than the requested time, assuming the records
    // are in time order.
    while (m_fmPos < recs.size() && PrinterDeviceData::recordDateTime(recs[m_fmPos]) < *at)
        ++m_fmPos;
    log(QStringLiteral("positioned at record %1 of %2").arg(m_fmPos + 1).arg(recs.size()));
    return {};
}

// With daily reports numbered 3, 4, 5 and 6 and n = 5, the position moves just past report 5, and
// the scan stops at report 6. A number higher than every report places the position after the last
// report; a number below all of them, or 0, starts from the first record.
std::vector<PrinterDevice::Action> PrinterDevice::cmdFMSetByNumber(const QRegularExpressionMatch &m,
                                                                  const QByteArray &)
{
    // Reading continues after daily report N (from the very start for 0).
    const int n = m.captured(2).toInt();
    const auto &recs = m_data->records;
    m_fmPos = 0;
    m_fmLast = -1;
    if (n > 0) {
        for (size_t i = 0; i < recs.size(); ++i) {
            const int no = PrinterDeviceData::reportNumber(recs[i]);
            if (no > n)
                break;
            if (no >= 0)
                m_fmPos = i + 1;
        }
    }
    log(QStringLiteral("positioned at record %1 of %2").arg(m_fmPos + 1).arg(recs.size()));
    return {};
}

// Only the three newer daily report kinds carry flags; every other kind sends an empty flag field.
QByteArray PrinterDevice::flagsFor(const RFMRecord &r) const
{
    switch (r.RecordType) {
    case fmrtNewPhmDailyReport2013:
        return "1";
    case fmrtNewPhmDailyReport2014:
        return "1;1";
    case fmrtNewPhmDailyReport2017:
        return "1;0";
    default:
        return QByteArray();
    }
}

// A negative index sends an end-of-data record stamped with the current local time, since there is
// no stored record to send.
std::vector<PrinterDevice::Action> PrinterDevice::sendRecord(int index)
{
    if (index < 0) {
        RFMRecord eod;
        eod.RecordType = fmrtEndOfData;
        const QDateTime now = QDateTime::currentDateTime();
        eod.Year = twoDigits(now.date().year() % 100);
        eod.Month = twoDigits(now.date().month());
        eod.Day = twoDigits(now.date().day());
        eod.Hour = twoDigits(now.time().hour());
        eod.Minute = twoDigits(now.time().minute());
        eod.Second = twoDigits(now.time().second());
        return {reply(BuildFMRecordReply(eod, FMRecordCode(fmrtEndOfData)))};
    }
    const RFMRecord &r = m_data->records[size_t(index)];
    // badRecordCheck counts records from 1, so a value of 2 corrupts index 1 every time it is
    // sent.
    const bool bad = m_opt.faults.badRecordCheck == index + 1;
    if (bad)
        log(QStringLiteral("fault: record %1 sent with a wrong check byte").arg(index + 1));
    return {reply(BuildFMRecordReply(r, FMRecordCode(r.RecordType), flagsFor(r), m_data->macedonian, bad))};
}

std::vector<PrinterDevice::Action> PrinterDevice::cmdFMRead(const QRegularExpressionMatch &m, const QByteArray &)
{
    // "37" repeats the last answer without moving the position; after end of data it repeats the
    // end-of-data record.
    if (m.captured(1) == QLatin1String("37"))
        return sendRecord(m_fmLast);
    const auto &recs = m_data->records;
    // Kinds a printer never sends (summaries and the like) are not in its memory.
    while (m_fmPos < recs.size() && FMRecordCode(recs[m_fmPos].RecordType) == 0)
        ++m_fmPos;
    // Once the records run out, every further read answers end of data.
    if (m_fmPos >= recs.size()) {
        m_fmLast = -1;
        return sendRecord(-1);
    }
    // The record is remembered for "37" and the position moves on to the next one.
    m_fmLast = int(m_fmPos++);
    return sendRecord(m_fmLast);
}

// ---- electronic copy ----

int PrinterDevice::blockCount(const EPFile &f) const
{
    // This is the ceiling of size / blockSize with at least one block, so 1300 bytes in 512-byte
    // blocks gives 3 and an empty file still gives one empty block.
    return std::max<int>(1, int((f.data.size() + m_transfer.blockSize - 1) / m_transfer.blockSize));
}

// Gathers the files a start request asks for and returns false when none were found.
bool PrinterDevice::collectFiles(const TEPRequest &rq, std::vector<EPFile> &files)
{
    const PrinterDeviceData &d = *m_data;
    // Only the cache file is returned for cache requests, regardless of the requested location.
    if (rq.source == epsCache) {
        if (auto data = d.readECopyFile(QString::fromLatin1(CacheFileName)))
            files.push_back({CacheFileName, *data});
        return !files.empty();
    }
    const QList<QByteArray> cards = d.cardFolderNames();
    // "1:CARD\NNNN" (card) or "2:CARD\NNNN" (internal copy) for report files; the bare unique
    // number (or nothing) for the ID files at the top of the card.
    static const QRegularExpression loc(QStringLiteral("^([12]):([^\\\\]*)\\\\(\\d{4})$"));
    // For example "2:CARD\0003" selects the internal copy of card CARD, folder "0003/".
    const QRegularExpressionMatch m = loc.match(QString::fromLatin1(rq.location));
    QString folder;
    bool internal = false;
    // A location not in the folder form is taken whole as a card name, with no folder.
    QByteArray card = rq.location;
    if (m.hasMatch()) {
        internal = m.captured(1) == QLatin1String("2");
        card = m.captured(2).toLatin1();
        folder = m.captured(3) + QLatin1Char('/');
    }
    // An empty card name skips the check, so files at the top of the e-copy are served.
    if (!card.isEmpty() && !cards.contains(card)) {
        log(QStringLiteral("no card %1 in this device").arg(QString::fromLatin1(card)));
        return false;
    }
    auto fetch = [&](const QString &dir, const QByteArray &name) {
        if (auto data = d.readECopyFile(dir + QString::fromLatin1(name))) {
            files.push_back({name, *data});
            return;
        }
        // The internal copy holds the same printouts as the card.
        if (internal && name.endsWith(".bz")) {
            if (auto data = d.readECopyFile(dir + QString::fromLatin1(name.chopped(3)) + QLatin1String(".txt")))
                files.push_back({name, *data});
        }
    };
    if (rq.to.isEmpty()) {
        fetch(folder, rq.from);
        return !files.empty();
    }
    // A range of report files "NNNN.txt" .. "NNNN.txt".
    bool okFrom = false, okTo = false;
    // Only the first four characters of each name are read, so "0012.txt" gives 12.
    const int from = rq.from.left(4).toInt(&okFrom);
    const int to = rq.to.left(4).toInt(&okTo);
    if (!okFrom || !okTo)
        return false;
    // The range is clamped to 1..9999, and each number is looked up in its own report subfolder,
    // not in the folder from the location. A from greater than to gives no files.
    for (int n = std::max(1, from); n <= std::min(to, 9999); ++n)
        fetch(ReportSubfolder(n) + QLatin1Char('/'), ReportFileName(n, internal).toLatin1());
    return !files.empty();
}

// Answers with the file name of the first daily report whose date falls within the inclusive
// from..to range, in a single final block with no data.
std::vector<PrinterDevice::Action> PrinterDevice::reportRange(const TEPRequest &rq)
{
    const QDate from = QDate::fromString(QString::fromLatin1(rq.from), QStringLiteral("ddMMyyyy"));
    const QDate to = QDate::fromString(QString::fromLatin1(rq.to), QStringLiteral("ddMMyyyy"));
    QByteArray name;
    // Dates must be ddMMyyyy; if either is invalid, or no report falls inside, the name stays
    // empty.
    if (from.isValid() && to.isValid()) {
        for (const RFMRecord &r : m_data->records) {
            const int no = PrinterDeviceData::reportNumber(r);
            const QDate day = PrinterDeviceData::recordDateTime(r).date();
            if (no > 0 && day.isValid() && day >= from && day <= to) {
                name = ReportFileName(no).toLatin1();
                break;
            }
        }
    }
    log(QStringLiteral("report range: %1").arg(name.isEmpty() ? QStringLiteral("none") : QString::fromLatin1(name)));
    return {reply(BuildEPBlockReply(1, epsTransferEnd, name, QByteArray()))};
}

std::vector<PrinterDevice::Action> PrinterDevice::cmdECopy(const QRegularExpressionMatch &, const QByteArray &text)
{
    // The text still holds everything from the "@EP" marker onward; ParseECopyRequest interprets
    // it.
    const std::optional<TEPRequest> parsed = ParseECopyRequest(text);
    if (!parsed) {
        log(QStringLiteral("file transfer: malformed request ignored"));
        return {};
    }
    const TEPRequest &rq = *parsed;
    // Requests that cannot be served are all answered with this empty final block.
    const std::vector<Action> endOfTransfer = {reply(BuildEPBlockReply(1, epsTransferEnd, QByteArray(), QByteArray()))};

    if (rq.code == epStart) {
        if (rq.source == epsReportRange)
            return reportRange(rq);
        // A later start request turns off the missing-block fault for good, so the driver's second
        // pass gets the block intact.
        if (m_missingTransfer != 0)
            m_missingDone = true; // a missing block stays missing for one pass only
        m_transfer = Transfer();
        std::vector<EPFile> files;
        // Only e-copy and cache sources are served; other sources end the transfer at once.
        if ((rq.source != epsECopy && rq.source != epsCache) || !collectFiles(rq, files)) {
            log(QStringLiteral("file transfer: nothing to send"));
            return endOfTransfer;
        }
        m_transfer.active = true;
        m_transfer.id = ++m_transferIds;
        // Only 2 is kept; any other encoding value falls back to 1.
        m_transfer.encoding = rq.encoding == 2 ? 2 : 1;
        m_transfer.blockSize = rq.bigPackets ? m_opt.bigBlock : m_opt.smallBlock;
        m_transfer.files = std::move(files);
        return sendBlock();
    }
    // Continue or repeat requests without a running transfer get the empty final block.
    if (!m_transfer.active)
        return endOfTransfer;
    if (rq.code == epNext) {
        // The encoding chosen by the start request holds for the whole transfer.
        if (++m_transfer.block >= blockCount(m_transfer.files[size_t(m_transfer.file)])) {
            m_transfer.block = 0;
            if (++m_transfer.file >= int(m_transfer.files.size())) {
                m_transfer.active = false;
                return endOfTransfer;
            }
        }
        // The running block number only increases when a new block is sent.
        ++m_transfer.sent;
    }
    // Any code other than start or next resends the current block with the same number, which is
    // how lost blocks are retried.
    return sendBlock();
}

// Builds the reply for the current block, unless a configured fault replaces it.
std::vector<PrinterDevice::Action> PrinterDevice::sendBlock()
{
    Transfer &t = m_transfer;
    const EPFile &f = t.files[size_t(t.file)];
    const int count = blockCount(f);
    // Block numbers count from 1 within a file; the fault settings use this numbering.
    const int blockNo = t.block + 1;
    const bool lastFile = t.file + 1 == int(t.files.size());
    // A file of 3 blocks in a transfer of two files gives "more" for blocks 1 and 2. Its block 3
    // gives "file end" for the first file and "transfer end" for the second.
    const int status = blockNo < count ? epsMore : (lastFile ? epsTransferEnd : epsFileEnd);
    const QByteArray chunk = f.data.mid(qsizetype(t.block) * t.blockSize, t.blockSize);
    // The number in the reply is t.sent + 1, which counts blocks across the whole transfer rather
    // than within the file.
    QByteArray frame = BuildEPBlockReply(t.sent + 1, status, f.name, EncodeBlockData(chunk, t.encoding));

    const PrinterFaults &faults = m_opt.faults;
    // With no faultFile set, the faults apply to whichever file first reaches the block.
    const bool target = faults.faultFile.isEmpty() || faults.faultFile == f.name;
    // The hang-up fires once per device. The transfer is stopped, so a driver must start a new
    // transfer.
    if (target && faults.dropAtBlock == blockNo && !m_dropDone) {
        m_dropDone = true;
        log(QStringLiteral("fault: connection dropped before block %1 of %2").arg(blockNo).arg(QString::fromLatin1(f.name)));
        t.active = false;
        Action drop;
        drop.drop = true;
        return {drop};
    }
    // There is no one-shot flag, but m_switchedOff blocks every later exchange, so this fires only
    // once.
    if (target && faults.silentAtBlock == blockNo) {
        m_switchedOff = true;
        log(QStringLiteral("fault: switched off before block %1 of %2").arg(blockNo).arg(QString::fromLatin1(f.name)));
        return {};
    }
    // Only encoding 1 is affected, and only the first transfer to reach the block. Every retry
    // within that transfer is garbled too, until a new start request sets m_missingDone.
    if (target && faults.missingBlock == blockNo && t.encoding == 1 && !m_missingDone
        && (m_missingTransfer == 0 || m_missingTransfer == t.id)) {
        m_missingTransfer = t.id;
        log(QStringLiteral("fault: block %1 of %2 garbled (first pass)").arg(blockNo).arg(QString::fromLatin1(f.name)));
        return {reply(corruptCheckDigits(frame))};
    }
    // This fault corrupts only the first send; the retry gets the correct block.
    if (target && faults.badCrcBlock == blockNo && !m_badCrcDone) {
        m_badCrcDone = true;
        log(QStringLiteral("fault: block %1 of %2 sent with a wrong check sum").arg(blockNo).arg(QString::fromLatin1(f.name)));
        return {reply(corruptCheckDigits(frame))};
    }
    return {reply(frame)};
}

} // namespace velmor::sim

namespace velmor::sim {

// Chunks are gathered from mark 1 on; the last one (mark 99, or the closing "99@EV" after a
// single chunk) is answered with the verdict of the table of good control codes.
std::vector<PrinterDevice::Action> PrinterDevice::cmdCheck(const QRegularExpressionMatch &, const QByteArray &text)
{
    // Mark 1 opens a check, mark 99 closes it, and any other mark adds a chunk to it.
    const std::optional<TEVCommand> c = ParseEVCommand(text);
    if (!c) {
        log(QStringLiteral("check: malformed command ignored"));
        return {};
    }
    // A new mark-1 chunk replaces any check still being gathered.
    if (c->mark == 1)
        m_check = Check{true, c->id, c->uniqueId, QByteArray(), QByteArray()};
    // A chunk that does not follow a mark-1 chunk is answered as a failed check.
    if (!m_check.active) {
        log(QStringLiteral("check: chunk without a first one, refused"));
        return {reply(frameText("1@EV0/"))};
    }
    // Texts come in the printer's coding; the table holds them as the program builds them.
    m_check.data += c->dataKind == 3 ? mazoviaToCp1250(c->data) : c->data;
    // The last non-empty control code received is the one that is checked.
    if (!c->controlCode.isEmpty())
        m_check.controlCode = c->controlCode;
    // Intermediate chunks get no answer; only the closing chunk is answered.
    if (c->mark != 99)
        return {};
    const bool good = m_data->checkConfirmed(m_check.id, m_check.uniqueNo, m_check.controlCode, m_check.data);
    log(QStringLiteral("check %1 of %2 bytes: %3").arg(m_check.id).arg(m_check.data.size()).arg(good ? "good" : "bad"));
    // The gathered state is cleared, so the next check must begin again with mark 1.
    m_check = Check();
    return {reply(frameText(good ? "1@EV1/" : "1@EV0/"))};
}

} // namespace velmor::sim
