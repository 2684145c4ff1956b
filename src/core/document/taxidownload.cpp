#include "document/taxidownload.h"

#include "archive/archivelayout.h"
#include "archive/deviceinfo.h"
#include "common/valuehelpers.h"
#include "config/config.h"
#include "document/printoutsdata.h"
#include "printer/fieldreader.h"
#include "printer/fprinter.h"
#include "printer/frame.h"
#include "reports/dailyreportformatter.h"
#include "reports/fmfolder.h"

#include <algorithm>

namespace velmor {

namespace {

const QString kEnd = QStringLiteral("Koniec");
const QString kNoData = QStringLiteral("Brak danych w podanym zakresie.");
const QString kRefused = QStringLiteral("Urządzenie nie zaakceptowało przesłanych danych.");
const QString kFellSilent =
    QStringLiteral("Urządzenie przestało odpowiadać w trakcie transmisji - odczyt przerwany.");

// The taximeter speaks plain bytes: no K17 packets around them, whatever the printer
// download before chose. The driver's generation is put back afterwards.
class TPlainLink
{
public:
    explicit TPlainLink(TFPrinter &printer) : m_printer(printer), m_saved(printer.ProtocolVersion())
    {
        m_printer.SetProtocolVersion(TProtocolVersion::prCLASSIC);
    }
    ~TPlainLink() { m_printer.SetProtocolVersion(m_saved); }
    TPlainLink(const TPlainLink &) = delete;
    TPlainLink &operator=(const TPlainLink &) = delete;

private:
    TFPrinter &m_printer;
    TProtocolVersion m_saved;
};

class TEndStatus
{
public:
    explicit TEndStatus(TPrintoutsData &data) : m_data(data) {}
    ~TEndStatus() { m_data.UpdateStatus(QString(), kEnd); }
    TEndStatus(const TEndStatus &) = delete;
    TEndStatus &operator=(const TEndStatus &) = delete;

private:
    TPrintoutsData &m_data;
};

// The kinds a record answer may carry; another kind changes nothing in the record.
bool isKnownRecordKind(const QByteArray &packet)
{
    static const int kinds[] = {10, 11, 12, 14, 15, 25};
    const int kind = TFieldReader::toIntDef(TFieldReader(packet.mid(5)).next('\r'), 0);
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

} // namespace

struct TTaxiDownloadFlow::TTaxiRun
{
    explicit TTaxiRun(TPrintoutsData &d) : data(d) {}

    TPrintoutsData &data;
    int timeout = 0;
    int version = 0; // the daily-report layout
    QString dir;     // the device folder
    QString stage;   // where the new set is built
    TFMFolderStaging *staging = nullptr;
    QByteArray nip;
    TFiscalInfo info;
    // One record decoded into again and again: a kind fills only its own fields.
    RFMRecord record;
    int resets = 0; // since the last daily report
    int fileNo = 1;
    int lastReportNo = 0;
    bool anyRecord = false;
};

TTaxiDownloadFlow::TTaxiDownloadFlow(TFPrinter &printer) : m_printer(printer) {}

bool TTaxiDownloadFlow::Serves(TSourceTypes source) const
{
    return source == CorvaTaxiTransmission;
}

QByteArray TTaxiDownloadFlow::ReadUniqueNo(TPrintoutsData &data)
{
    TPlainLink plain(m_printer);
    const QByteArray answer = TCorvaTaxiComm::Process(m_printer, TCorvaTaxiComm::CreateReadUniqueIDPacket());
    const QByteArray uniqueNo = TCorvaTaxiComm::DecodeReadUniquePacket(answer);
    data.SetIsFiscal(TCorvaTaxiComm::IsFiscal(m_printer));
    Currency version;
    if (!TryGetLastCurr(QString::fromLatin1(TCorvaTaxiComm::ReadVersion(m_printer)), version))
        return QByteArray(); // no version: no usable device on the line
    data.SetNewCalcTax(version >= Currency::fromUnits(kNewCalcTaxVersion));
    if (version >= Currency::fromUnits(kDailyReportV2Version))
        data.SetDailyReportVersion(2);
    return uniqueNo;
}

void TTaxiDownloadFlow::Download(TPrintoutsData &data)
{
    OpenDataFromTaxiDevice(data);
}

void TTaxiDownloadFlow::OpenDataFromTaxiDevice(TPrintoutsData &data)
{
    TEndStatus end(data);
    TPlainLink plain(m_printer);
    TTaxiRun run(data);
    run.timeout = data.Config().Timeout;
    run.version = data.DailyReportVersion();
    // A serial line waits the configured time for a byte, with no extra time per byte.
    if (!m_printer.GetUseTCPConnection())
        m_printer.SetReadTimeouts(run.timeout, 0);
    m_printer.ResetCommunication();
    run.dir = data.CreateDataDir(data.FiscalNo(), false, true);
    data.DeviceFolder = run.dir;

    // The new set is built beside the device folder and replaces it only when whole.
    TFMFolderStaging staging(run.dir);
    run.stage = staging.begin();
    run.staging = &staging;
    readOwnerFacts(run);
    requestRecords(run);
    if (recordsFollow(run))
        readRecords(run);
    finishSet(run, staging);
}

void TTaxiDownloadFlow::readOwnerFacts(TTaxiRun &run)
{
    run.nip = TCorvaTaxiComm::DecodeNIPPacket(TCorvaTaxiComm::Process(m_printer, TCorvaTaxiComm::CreateReadNipPacket()));
    if (run.version >= 2)
        run.info = TCorvaTaxiComm::DecodeFiscalInfoPacket(
            TCorvaTaxiComm::Process(m_printer, TCorvaTaxiComm::CreateReadFiscalInfoPacket()));
}

// The record request: by numbers from FromNo (0 counts as 1), or by dates. Only ToNo bounds
// the transfer on this side.
void TTaxiDownloadFlow::requestRecords(TTaxiRun &run)
{
    TPrintoutsData &data = run.data;
    const QByteArray request = data.RangeType == rtFromNumber
                                   ? TCorvaTaxiComm::CreateReadFMPacket(data.FromNo == 0 ? 1 : data.FromNo)
                                   : TCorvaTaxiComm::CreateReadFMPacket(data.FromDate, data.ToDate);
    m_printer.Write(TCorvaTaxiComm::BuildPacket(request), 0);
}

// The answer to the record request: ACK opens the transfer, NAK refuses it, EOT or another
// byte ends the download with nothing new. A device that does not answer at all is a dead
// line, not an empty memory.
bool TTaxiDownloadFlow::recordsFollow(TTaxiRun &run)
{
    QByteArray first;
    if (!m_printer.ReadTimeOut(first, 1, run.timeout))
        throw EKX240CommError(kFellSilent);
    if (first.at(0) == ctl::NAK)
        throw Exception(kRefused);
    return first.at(0) == ctl::ACK;
}

void TTaxiDownloadFlow::readRecords(TTaxiRun &run)
{
    for (;;) {
        QByteArray lead;
        // No EOT: the transfer broke off, and what came of it must not pass for the whole.
        if (!m_printer.ReadTimeOut(lead, 1, run.timeout))
            throw EKX240CommError(kFellSilent);
        if (lead.at(0) == ctl::EOT) {
            if (run.anyRecord)
                return;
            throw Exception(kNoData);
        }
        QByteArray rest;
        // A packet cut short is dropped whole; the device sends it again.
        if (!m_printer.ReadTimeOutEx(rest, TCorvaTaxiComm::kMaxAnswer, run.timeout, ctl::ETX))
            continue;
        const QByteArray packet = TCorvaTaxiComm::Resynchronised(lead + rest);
        if (packet.at(0) != ctl::STX)
            continue; // only the tail of a broken packet: not answered, the device repeats it
        m_printer.Write(QByteArray(1, ctl::ACK), 0);
        if (!isKnownRecordKind(packet))
            continue; // would store the previous record again
        TCorvaTaxiComm::DecodeFMPacket(packet, run.version, run.record);
        if (takeRecord(run) == TStep::Stop)
            return;
    }
}

TTaxiDownloadFlow::TStep TTaxiDownloadFlow::takeRecord(TTaxiRun &run)
{
    RFMRecord &record = run.record;
    if (!record.CloseFiscalDate.isNull()) {
        if (run.version >= 2)
            record.CloseFiscalDate = run.info.StopFiscalDate;
        RFMRecord closing = record;
        closing.RecordType = fmrtEndOfData;
        saveRecord(run, closing);
    }
    if (IsResetType(record.RecordType))
        ++run.resets;
    if (record.RecordType == fmrtNewDailyReport) {
        const int n = TFieldReader::toIntDef(record.ReportNumber, 0);
        if (n == 1 && run.version >= 2)
            record.FiscalizationDate = run.info.StartFiscalDate;
        if (n > run.data.ToNo) {
            m_printer.Write(QByteArray(1, ctl::EOT), 0);
            return TStep::Stop;
        }
        record.ResetCount = QByteArray::number(run.resets);
        run.resets = 0;
        if (n <= run.lastReportNo)
            return TStep::Next; // a repeated report is stored once
        run.lastReportNo = n;
    }
    saveRecord(run, record);
    run.data.UpdateStatus(QString(), QStringLiteral("Raport nr ") + QString::fromLatin1(record.ReportNumber.trimmed()));
    run.anyRecord = true;
    return TStep::Next;
}

void TTaxiDownloadFlow::saveRecord(TTaxiRun &run, const RFMRecord &record)
{
    run.staging->saveRecord(run.fileNo, record);
    ++run.fileNo;
}

// The device record and the formatter's texts join the staged records, and the set replaces
// the archived one. A transfer that stored nothing leaves the archive as it was, and so does
// a fiscal taximeter's set of the whole memory smaller than the archived one.
void TTaxiDownloadFlow::finishSet(TTaxiRun &run, TFMFolderStaging &staging)
{
    if (run.fileNo == 1) {
        staging.abort();
        return;
    }
    if (run.data.FullRange && run.data.IsFiscal())
        staging.requireNoFewerRecords();
    TDeviceInfo info;
    info.IsFiscal = false;
    info.IsClosed = false;
    info.NIP = QString::fromLatin1(run.nip);
    info.LineLen = 48;
    info.HasInvoices = false;
    info.HasTotals = false;
    info.TaxiVersion = true;
    info.NewCalcTax = run.data.NewCalcTax();
    info.DailyReportVersion = run.version;
    // The taximeter's dates travel in its records; the texts take no dates from the device.
    info.FiscalStartDate = TDateTime();
    info.FiscalEndDate = TDateTime();
    info.ResetFullDateFormat = false;
    info.SaveToFile(run.stage + QLatin1String(DeviceInfoFileName));

    TDailyReportFormatter &f = run.data.DailyReportFormatter();
    // The records were written just now: one that does not read back fails the download.
    const TFMFolderContents staged = LoadFMFolder(run.stage, f);
    if (!staged.Skipped.isEmpty())
        throw EFMFolderError(staged.Skipped.first().Reason);
    f.SaveAll(run.stage, run.data.ViewType() == 0);
    staging.commit();
}

} // namespace velmor
