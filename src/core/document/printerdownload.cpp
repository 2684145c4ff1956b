#include "document/printerdownload.h"

#include "archive/archivelayout.h"
#include "archive/fileheader.h"
#include "archive/fmrecord.h"
#include "archive/idfile.h"
#include "common/atomicfiles.h"
#include "common/datetext.h"
#include "common/messages.h"
#include "config/config.h"
#include "document/printermodels.h"
#include "document/printoutsdata.h"
#include "printer/fprinter.h"
#include "reports/dailyreportformatter.h"
#include "reports/deviceoptions.h"

namespace velmor {

namespace {

const QString kEnd = QStringLiteral("Koniec");
constexpr unsigned char kStatusRequest = 5; // ENQ
constexpr unsigned char kFiscalBit = 0x08;

QByteArray withoutSpaces(QByteArray no)
{
    no.replace(" ", "");
    return no;
}

int toInt(const QByteArray &text)
{
    return text.trimmed().toInt();
}

// The record's own date-time (two-digit year from 2000); no date when the fields are not one.
TDateTime recordDateTime(const RFMRecord &r)
{
    const auto d = TDateTime::encode(toInt(r.Year) + 2000, toInt(r.Month), toInt(r.Day), toInt(r.Hour),
                                     toInt(r.Minute), toInt(r.Second));
    return d ? *d : TDateTime();
}

// Sends "Koniec" and takes the progress callback off when the download ends, however it ends.
class TEndGuard
{
public:
    TEndGuard(TPrintoutsData &data, TFPrinter *printer) : m_data(data), m_printer(printer) {}
    ~TEndGuard()
    {
        if (m_printer)
            m_printer->SetOnProgressCallback({});
        m_data.UpdateStatus(QString(), kEnd);
    }
    TEndGuard(const TEndGuard &) = delete;
    TEndGuard &operator=(const TEndGuard &) = delete;

private:
    TPrintoutsData &m_data;
    TFPrinter *m_printer;
};

// The latest date the range texts can name.
TDateTime latestDate()
{
    return TDateTime::fromDate(QDate(9999, 12, 31));
}

} // namespace

QString ProgressText(qint64 speed, qint64 total)
{
    QString text = QStringLiteral("Przesłano: ");
    if (total < 1024)
        text += QString::number(total) + QStringLiteral("B ");
    else
        text += QString::number(total / 1024) + QStringLiteral("kB ");
    text += QStringLiteral(", ");
    if (speed < 10240)
        text += QString::number(speed) + QStringLiteral(" B/s");
    else
        text += QString::number(speed / 1024) + QStringLiteral(" kB/s");
    return text;
}

QString LinkLostMessage(const QString &reason, const QString &file)
{
    QString text = QStringLiteral("Utracono połączenie z urządzeniem: ") + reason;
    if (!file.isEmpty())
        text += QStringLiteral(" (plik %1)").arg(file);
    return text;
}

TPrinterDownloadFlow::TPrinterDownloadFlow(TFPrinter &printer) : m_printer(printer) {}

bool TPrinterDownloadFlow::Serves(TSourceTypes source) const
{
    return source == SDCardTransmission || source == PrinterFiscalMemory || source == PrinterCacheMemory ||
           source == PrinterInternalCard;
}

void TPrinterDownloadFlow::CheckK17(TPrintoutsData &data)
{
    data.Config().K17Mode = false;
    try {
        m_printer.SetProtocolVersion(m_printer.IsK17() ? TProtocolVersion::prTALVERO_K17
                                                       : TProtocolVersion::prCLASSIC);
    } catch (const std::exception &) {
        // The protocol stays as it was; the download itself reports a dead line.
    }
}

bool TPrinterDownloadFlow::readFiscalFlag()
{
    unsigned char status = 0;
    m_printer.ReadStatusByte(kStatusRequest, status);
    return (status & kFiscalBit) != 0;
}

QString TPrinterDownloadFlow::readVersionText()
{
    QString version;
    qint64 timeMs = 0;
    m_printer.ReadVersion(true, version, timeMs);
    return UpperVersionText(version);
}

QByteArray TPrinterDownloadFlow::ReadUniqueNo(TPrintoutsData &data)
{
    const QByteArray no = m_printer.ReadPrinterUniqueNo().trimmed().toLatin1();
    data.SetIsFiscal(readFiscalFlag());
    return no;
}

void TPrinterDownloadFlow::Download(TPrintoutsData &data)
{
    m_cancelled = false;
    m_declined = false;
    // Esc / Ctrl-C reach the driver through its token; the record loop asks the same one.
    if (!data.cancelToken())
        data.SetCancelToken(&m_printer.cancelToken());
    switch (data.FSourceIndex) {
    case SDCardTransmission:
        TransferDataFromPrinter(data, false);
        break;
    case PrinterInternalCard:
        TransferDataFromPrinter(data, true);
        break;
    case PrinterCacheMemory:
        TransferDataFromPrinterCache(data);
        break;
    case PrinterFiscalMemory:
        OpenDataFromPrinter(data);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- electronic copy

void TPrinterDownloadFlow::TransferDataFromPrinter(TPrintoutsData &data, bool internal)
{
    TLogger *log = data.Log();
    const auto note = [log](const QString &label, const QString &text) {
        if (log)
            log->Log(label, text);
    };
    TEndGuard end(data, &m_printer);

    note(QStringLiteral("TransferDataFromPrinter"), QStringLiteral("begin"));
    QByteArray uniqueNo;
    if (!data.DeviceFolder.trimmed().isEmpty()) {
        note(QStringLiteral("TransferDataFromPrinter"), QStringLiteral("folder: ") + data.DeviceFolder);
        uniqueNo = data.DeviceFolder.trimmed().toLatin1();
    } else {
        uniqueNo = m_printer.ReadPrinterUniqueNo().trimmed().toLatin1();
    }

    const bool fiscal = readFiscalFlag();
    uniqueNo = withoutSpaces(uniqueNo);
    const QString dir = data.CreateDataDir(uniqueNo, true, fiscal);
    data.SetSaveFilePath(dir);

    if (data.ClearData())
        data.ClearRows();

    m_linkLost.clear();
    try {
        transferFiles(data, dir, uniqueNo, internal);
    } catch (const EKX240CommError &e) {
        if (m_printer.UserCancel())
            throw;
        lostLink(e.message(), QString());
    }
    // What arrived whole stays listed; the run itself did not finish.
    if (!m_linkLost.isEmpty())
        throw Exception(m_linkLost);
}

// The files of an electronic-copy download into dir; a lost link ends it early.
void TPrinterDownloadFlow::transferFiles(TPrintoutsData &data, const QString &dir, QByteArray uniqueNo,
                                         bool internal)
{
    TConfig &config = data.Config();
    const QString version = readVersionText();
    m_printer.ResetCommunication();

    if (version.contains(QLatin1String("QZ")) && config.PortTypeID == 0 && config.PortSpeed < kLowSpeedLimit) {
        if (!AskYesNo(data.Prompt(), QStringLiteral("Niska prędkość komunikacji dla tego urządzenia. Kontynuować ?"))) {
            m_declined = true;
            return;
        }
        if (config.Timeout < kLowSpeedTimeout) {
            config.Timeout = kLowSpeedTimeout;
            TFPrinterConfig driverConfig = m_printer.Config();
            driverConfig.Timeout = kLowSpeedTimeout;
            m_printer.SetConfig(driverConfig);
        }
    }

    const bool histLoaded = !internal && fetchIDFiles(data, dir, uniqueNo);
    // Nothing reconnects a line that broke: every further request would only wait for
    // its time-outs.
    if (!m_linkLost.isEmpty())
        return;

    m_printer.SetOnProgressCallback(
        [&data](qint64 total, qint64 speed) { data.UpdateStatus(QString(), ProgressText(speed, total)); });

    if (histLoaded)
        data.RebuildCardList();

    int first = 0;
    int last = 0;
    const bool byDate = data.RangeType == rtFromDate;
    if (byDate) {
        int from = 0;
        int to = 0;
        if (!m_printer.ECopyGetReportRange(data.FromDate, data.ToDate, from, to)) {
            if (!m_printer.ECopyFailure().isEmpty())
                lostLink(m_printer.ECopyFailure(), QString());
            return;
        }
        first = std::max(from, 1);
        last = kDateRangeLastNo;
    } else {
        first = std::max(data.FromNo, 1);
        last = data.ToNo;
    }

    if (IsShortUniqueNoModel(version))
        uniqueNo = ConvertUniqueNo(uniqueNo);

    bool anyFile = false;
    for (int n = first; n <= last; ++n) {
        data.UpdateStatus(QString(), QStringLiteral("Pobieranie raportu nr ") + QString::number(n));
        QString path;
        if (!m_printer.ECopyGetFileByNo(n, dir, data.IsFiscal(), path, QString::fromLatin1(uniqueNo), internal)) {
            // A report the printer does not hold is no lost link.
            if (!m_printer.ECopyFailure().isEmpty()) {
                lostLink(m_printer.ECopyFailure(), ReportFileName(n, internal));
                return;
            }
            // Reports before the first one the printer holds are skipped; after it, a gap
            // is the end of the card.
            if (!anyFile)
                continue;
            break;
        }
        anyFile = true;
        TReportFileHeader header;
        if (ReadHeaderFromFile(path, header, false, &data.Prompt())) {
            if (byDate && header.ReportDate.dayNumber() > data.ToDate.dayNumber())
                break;
            data.AddRow(header.ReportNo, path, header.FirstPrintoutDate);
            data.SetNewData(true);
        }
        data.UpdateProgress(n - first + 1, last - first);
    }
}

// The first lost link of a run is the one reported.
void TPrinterDownloadFlow::lostLink(const QString &reason, const QString &file)
{
    if (m_linkLost.isEmpty())
        m_linkLost = LinkLostMessage(reason, file);
}

// The current card limits the range ("id.txt"); the card list comes from "idhist.txt".
// Returns whether "idhist.txt" loaded.
bool TPrinterDownloadFlow::fetchIDFiles(TPrintoutsData &data, const QString &dir, const QByteArray &uniqueNo)
{
    TLogger *log = data.Log();
    data.UpdateStatus(QLatin1String(IDFileName), QStringLiteral("Pobieranie pliku id"));
    if (log)
        log->Log(QStringLiteral("get id file"), QStringLiteral("file: ") + dir + QLatin1String(IDFileName));
    TIDFileReader current;
    if (fetchIDFile(IDFileName, dir, uniqueNo, true, current)) {
        if (const TIDFileRecord *card = current.GetItem(0)) {
            data.FromNo = std::max(data.FromNo, card->FirstReportNo);
            data.ToNo = std::min(data.ToNo, card->LastReportNo);
        }
    }
    if (!m_linkLost.isEmpty())
        return false;

    data.UpdateStatus(QLatin1String(IDHistFileName), QStringLiteral("Pobieranie pliku z historią"));
    if (log)
        log->Log(QLatin1String(IDHistFileName), dir + QLatin1String(IDHistFileName));
    TIDFileReader hist;
    if (!fetchIDFile(IDHistFileName, dir, uniqueNo, false, hist))
        return false;
    data.IDFileReader() = hist;
    return true;
}

// True when the device's copy arrived and passed its own check; `reader` then holds it. The
// copy replaces the archived file only after the check: one that fails is never written over
// a good one (it is kept only when the archive has no good one either).
bool TPrinterDownloadFlow::fetchIDFile(const char *name, const QString &dir, const QByteArray &uniqueNo,
                                       bool skipHeader, TIDFileReader &reader)
{
    const QString path = dir + QLatin1String(name);
    TStagedFile staged(path);
    if (!m_printer.ECopyGetFile(name, staged.stagingPath(), QString::fromLatin1(uniqueNo), false)) {
        if (!m_printer.ECopyFailure().isEmpty())
            lostLink(m_printer.ECopyFailure(), QLatin1String(name));
        return false;
    }
    TIDFileReader fetched;
    if (fetched.LoadFromFile(staged.stagingPath(), skipHeader)) {
        if (!staged.commit())
            return false;
        reader = std::move(fetched);
        return true;
    }
    TIDFileReader archived;
    if (!archived.LoadFromFile(path, skipHeader))
        staged.commit();
    return false;
}

// ---------------------------------------------------------------- cache

void TPrinterDownloadFlow::TransferDataFromPrinterCache(TPrintoutsData &data)
{
    const QByteArray uniqueNo = withoutSpaces(m_printer.ReadPrinterUniqueNo().trimmed().toLatin1());
    const bool fiscal = readFiscalFlag();
    const QString dir = data.CreateDataDir(uniqueNo, true, fiscal);
    data.SetSaveFilePath(dir);

    struct ProgressOff
    {
        TFPrinter &p;
        ~ProgressOff() { p.SetOnProgressCallback({}); }
    } off{m_printer};
    m_printer.SetOnProgressCallback(
        [&data](qint64 total, qint64 speed) { data.UpdateStatus(QString(), ProgressText(speed, total)); });

    const QString cachePath = dir + QLatin1String(CacheFileName);
    // The archived cache stays until a complete new one has arrived.
    TStagedFile staged(cachePath);
    if (m_printer.ECopyGetFile(CacheFileName, staged.stagingPath(), QString::fromLatin1(uniqueNo), true) &&
        staged.commit()) {
        data.SetDumpFile(true);
        data.OpenFile(cachePath);
    } else {
        ShowError(data.Prompt(), QStringLiteral("Błąd odczytu z pamięci podręcznej"));
    }
}

// ---------------------------------------------------------------- fiscal memory

// One fiscal-memory download, from the device's facts to the swap of the record set.
struct TPrinterDownloadFlow::TFMRun
{
    explicit TFMRun(TPrintoutsData &d) : data(d), f(d.DailyReportFormatter()) {}

    TPrintoutsData &data;
    TDailyReportFormatter &f;
    QString version;
    QString dir;   // the device folder
    QString stage; // where the new record set is built
    TFMFolderStaging *staging = nullptr;
    int packetVersion = 0;
    int closingNo = -200; // none
    // "Nowe dane": the archived set up to its last daily report stays; reading resumes
    // after that report and this run's record files are numbered after the archived ones.
    bool continuing = false;
    int lastArchivedNo = 0;
    int positionBase = 0;
    int resets = 0; // since the last daily report
    int newReports = 0;
    // One record read into again and again: the reply of a kind fills only its own fields,
    // so a daily report keeps the rates of the last rate change before it.
    RFMRecord record;
};

namespace {

// Rows a download added are dropped unless it ends with their files in the archive: a row
// must never name a file that is not there.
class TAddedRows
{
public:
    explicit TAddedRows(TPrintoutsData &data) : m_data(data), m_before(data.RowCount()) {}
    ~TAddedRows()
    {
        if (!m_kept)
            while (m_data.RowCount() > m_before)
                m_data.RemoveLastRow();
    }
    TAddedRows(const TAddedRows &) = delete;
    TAddedRows &operator=(const TAddedRows &) = delete;
    void keep() { m_kept = true; }

private:
    TPrintoutsData &m_data;
    int m_before;
    bool m_kept = false;
};

// The layout of the daily reports follows the kind of the last one read.
void applyDailyReportKind(TDailyReportFormatter &f, TFMRecordType type)
{
    f.AddTotals = IsTotalsDailyReportType(type);
    f.PharmacyVersion = IsPharmacyDailyReportType(type);
}

// The kinds besides daily reports that a download stores as record files.
bool isStoredOtherRecord(TFMRecordType type)
{
    return type == fmrtPTUChange || IsResetType(type) || type == fmrtCurrencyChange || type == fmrtFirstCurrencySet;
}

// A record other than a daily report goes to the formatter; a rate change first fills in
// the record's rate statistics, which are stored with it.
void addOtherRecord(TDailyReportFormatter &f, RFMRecord &record)
{
    if (record.RecordType == fmrtPTUChange)
        f.AddTaxChange(record);
    f.Add(record);
}

// Daily report n goes to the formatter (after the end-of-data mark when it closed the
// fiscal memory) and is listed by the text file the formatter writes for it.
void addDailyReport(TDailyReportFormatter &f, TPrintoutsData &data, const QString &dir, const RFMRecord &record,
                    int n, int closingNo)
{
    if (n == closingNo) {
        RFMRecord closing = record;
        closing.RecordType = fmrtEndOfData;
        f.Add(closing);
    }
    f.Add(record);
    data.AddRow(n, dir + QString::asprintf("%4.4d.txt", n), record.Date);
}

} // namespace

void TPrinterDownloadFlow::OpenDataFromPrinter(TPrintoutsData &data)
{
    prepareFMLink();
    const QByteArray uniqueNo = withoutSpaces(m_printer.ReadPrinterUniqueNo().trimmed().toLatin1());
    if (uniqueNo.size() != 11 && uniqueNo.size() != 13) {
        ShowError(data.Prompt(), QStringLiteral("Brak komunikacji z drukarką"));
        return;
    }
    TFMRun run(data);
    run.version = readVersionText();
    run.f.LineLen = GetLineLength(run.version);
    const bool fiscal = readFiscalFlag();
    run.dir = data.CreateDataDir(uniqueNo, false, fiscal);

    // The new record set is built beside the device folder and replaces it only when whole;
    // begin() first puts back what an interrupted swap left.
    TFMFolderStaging staging(run.dir);
    run.stage = staging.begin();
    run.staging = &staging;
    const TFMArchivedSet archived = data.OnlyNew ? FindArchivedFMSet(run.dir) : TFMArchivedSet();
    run.continuing = archived.LastReportNo > 0;
    // "Nowe dane" with no archived set to continue (a record file that does not read): the
    // whole fiscal memory is read and stands against the archive as a whole download does,
    // never a part of it in its place.
    if (data.OnlyNew && !run.continuing)
        data.SetWholeRange();
    // A continued set is listed whole from its records.
    if (data.ClearData() || run.continuing)
        data.ClearRows();
    TAddedRows rows(data);

    try {
        setUpFMFormatter(run, fiscal);
        continueArchivedSet(run, archived);
        readFMRecords(run);
    } catch (const EKX240CommError &e) {
        if (m_printer.UserCancel())
            throw;
        throw Exception(LinkLostMessage(e.message()));
    }
    if (m_cancelled) {
        // Nothing of this download is kept: the old set stays and its rows are not shown.
        staging.abort();
        if (CancelToken *token = data.cancelToken())
            token->reset();
        return;
    }
    finishFMSet(run, staging);
    rows.keep();
}

void TPrinterDownloadFlow::prepareFMLink()
{
    m_printer.SetErrorMode(1);
    // The serial port's time-outs; a TCP link keeps its own (the driver would otherwise wait
    // these per byte on TCP too).
    if (!m_printer.GetUseTCPConnection())
        m_printer.SetReadTimeouts(kFMReadTimeout, kFMReadTimeout);
}

// The range texts of the report header, the device's variant, Init and the header.
void TPrinterDownloadFlow::setUpFMFormatter(TFMRun &run, bool fiscal)
{
    TPrintoutsData &data = run.data;
    TDailyReportFormatter &f = run.f;
    if (run.continuing) {
        // The set covers the fiscal memory from its start, as a whole download does.
        data.RangeType = rtFromNumber;
        data.FromNo = 0;
    }
    const bool byNumber = data.RangeType == rtFromNumber;
    QString fromText;
    QString toText;
    if (byNumber) {
        if (data.FromNo > 0)
            --data.FromNo;
        fromText = QString::number(data.FromNo);
        toText = QString::asprintf("%11d", data.ToNo);
        data.ToDate = latestDate();
    } else {
        fromText = DmyText(data.FromDate.date());
        toText = DmyText(data.ToDate.date());
    }

    const bool hasInvoices = GetInvoicesSupport(run.version);
    f.AddTotals = false;
    f.AddInvoice = hasInvoices;
    f.IsFiscal = fiscal;
    f.IsClosed = false;
    f.DailyReportVersion = 0;
    f.NewTaxCalc = GetUseNewTaxCalculation(run.version);
    f.PharmacyVersion = GetIsPharmacyVersion(run.version);
    f.TicketVersion = GetIsTicketVersion(run.version);
    if (GetDeviceSupportsFiscalMemoryInfo(run.version))
        readFMInfo(run);

    f.Init();
    f.AddHeader(fromText, toText, byNumber);

    run.packetVersion = GetSupportedPacketVersion(run.version);
    f.DailyReportVersion = run.packetVersion < 4 ? 0 : 2;
    if (f.DailyReportVersion > 0) {
        f.AddTotals = true;
        f.AddInvoice = hasInvoices;
    }
}

// The owner's tax number, the fiscal dates, the closing report and the last report number.
void TPrinterDownloadFlow::readFMInfo(TFMRun &run)
{
    TDailyReportFormatter &f = run.f;
    const TFiscalMemoryInfo info = m_printer.ReadFiscalMemoryInfo();
    f.NIP = info.NIP;
    f.ResetFullDateFormat = true;
    f.FiscalStartDate = info.FiscalizationDate;
    f.FiscalEndDate = info.FiscalCloseDate;
    if (info.FiscalState == fsFiscalClose) {
        f.IsClosed = true;
        run.closingNo = info.DailyReportCount;
    }
    run.data.ToNo = info.DailyReportCount;
    if (info.ProducerOptions > 0) {
        f.PharmacyVersion = (info.ProducerOptions & 1) != 0;
        f.TicketVersion = (info.ProducerOptions & 2) != 0;
    }
}

// "Nowe dane": the archived records up to the last daily report go into the new set first,
// unchanged, so nothing the archive held disappears, and are listed like downloaded ones.
void TPrinterDownloadFlow::continueArchivedSet(TFMRun &run, const TFMArchivedSet &archived)
{
    if (!run.continuing)
        return;
    for (qsizetype i = 0; i < archived.Files.size(); ++i) {
        run.staging->copyRecordFile(archived.Files.at(i));
        RFMRecord record = archived.Records.at(i);
        run.record = record;
        if (IsDailyReportType(record.RecordType)) {
            applyDailyReportKind(run.f, record.RecordType);
            addDailyReport(run.f, run.data, run.dir, record, toInt(record.ReportNumber), run.closingNo);
        } else {
            addOtherRecord(run.f, record);
        }
    }
    run.lastArchivedNo = archived.LastReportNo;
    run.positionBase = archived.LastPosition;
}

// Reads records until the end of the fiscal memory, the last report of the range or a cancel.
void TPrinterDownloadFlow::readFMRecords(TFMRun &run)
{
    TEndGuard end(run.data, nullptr);
    // The archive ends at the device's last report: nothing new can follow.
    if (run.continuing && run.lastArchivedNo >= run.data.ToNo)
        return;
    positionFMReading(run);
    for (int position = 1;; ++position) {
        if (run.data.UserCancel()) {
            m_cancelled = true;
            return;
        }
        RFMRecord &record = run.record;
        m_printer.FMReadRecord(record, false, false);
        if (m_printer.FMEOF())
            return;
        if (run.positionBase + position > m_maxFMRecords)
            throw Exception(QStringLiteral("Urządzenie przesłało więcej rekordów pamięci fiskalnej, niż może ich "
                                           "zawierać (%1) - odczyt przerwany")
                                .arg(m_maxFMRecords));
        if (takeFMRecord(run, record, position) == TRecordStep::Stop)
            return;
    }
}

void TPrinterDownloadFlow::positionFMReading(TFMRun &run)
{
    const TPrintoutsData &data = run.data;
    if (run.continuing) {
        m_printer.FMSetFirstRecord(QString::number(run.lastArchivedNo), run.packetVersion);
    } else if (data.RangeType == rtFromNumber) {
        m_printer.FMSetFirstRecord(QString::number(data.FromNo), run.packetVersion);
    } else {
        const QDateTime from = data.FromDate.toQDateTime();
        m_printer.FMSetFirstRecord(QString::number(from.date().year() - 2000), QString::number(from.date().month()),
                                   QString::number(from.date().day()), QString::number(from.time().hour()),
                                   QString::number(from.time().minute()), QString::number(from.time().second()),
                                   run.packetVersion);
    }
}

// One record read at `position` (counted from 1 in this run, every record read counts).
TPrinterDownloadFlow::TRecordStep TPrinterDownloadFlow::takeFMRecord(TFMRun &run, RFMRecord &record, int position)
{
    const TFMRecordType type = record.RecordType;
    if (IsDailyReportType(type))
        return takeDailyReport(run, record, position);
    if (IsCloseCardType(type)) {
        record.Date = recordDateTime(record);
        run.f.Add(record); // not stored
        return TRecordStep::Next;
    }
    if (!isStoredOtherRecord(type))
        return TRecordStep::Next; // skipped, but counted
    if (type != fmrtFirstCurrencySet)
        record.Date = recordDateTime(record);
    if (IsResetType(type))
        ++run.resets;
    addOtherRecord(run.f, record);
    run.staging->saveRecord(run.positionBase + position, record);
    return TRecordStep::Next;
}

TPrinterDownloadFlow::TRecordStep TPrinterDownloadFlow::takeDailyReport(TFMRun &run, RFMRecord &record, int position)
{
    TPrintoutsData &data = run.data;
    applyDailyReportKind(run.f, record.RecordType);
    const int n = toInt(record.ReportNumber);
    if (n > data.ToNo)
        return TRecordStep::Stop;
    // Numbers below 1 are no reports; a continued set holds those up to its last one.
    if (n <= run.lastArchivedNo || n < 1)
        return TRecordStep::Next;
    data.UpdateStatus(QString(), QStringLiteral("Raport nr ") + QString::number(n));
    record.Date = recordDateTime(record);
    if (record.Date.dayNumber() > data.ToDate.dayNumber())
        return TRecordStep::Stop;
    record.ResetCount = QByteArray::number(run.resets);
    run.resets = 0;
    addDailyReport(run.f, data, run.dir, record, n, run.closingNo);
    run.staging->saveRecord(run.positionBase + position, record);
    ++run.newReports;
    return n == data.ToNo ? TRecordStep::Stop : TRecordStep::Next;
}

// The formatter's files and "device.xml" go into the staged set, which then replaces the
// archived one; a continued set without a new report leaves the archive as it was, and so
// does a fiscal device's set of the whole memory smaller than the archived one.
void TPrinterDownloadFlow::finishFMSet(TFMRun &run, TFMFolderStaging &staging)
{
    if (run.continuing && run.newReports == 0) {
        staging.abort();
    } else {
        if ((run.data.FullRange || run.continuing) && run.data.IsFiscal())
            staging.requireNoFewerRecords();
        run.f.SetReportFileName(run.stage + QLatin1String(RangeFileName));
        run.f.SaveAll(run.stage, run.data.ViewType() == 0);
        DeviceInfoOf(run.f).SaveToFile(run.stage + QLatin1String(DeviceInfoFileName));
        staging.commit();
    }
    run.f.SetReportFileName(run.dir + QLatin1String(RangeFileName));
    run.data.SetRangeReportText(ReadPlainFileText(run.dir + QLatin1String(RangeFileName)));
    run.data.DeviceFolder = run.dir;
}

} // namespace velmor
