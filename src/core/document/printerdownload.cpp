#include "document/printerdownload.h"

#include "archive/archivelayout.h"
#include "archive/deviceinfo.h"
#include "archive/fileheader.h"
#include "archive/fmrecord.h"
#include "archive/idfile.h"
#include "common/messages.h"
#include "config/config.h"
#include "document/printermodels.h"
#include "document/printoutsdata.h"
#include "printer/fprinter.h"
#include "reports/dailyreportformatter.h"

#include <QDir>
#include <QFileInfo>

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
    TConfig &config = data.Config();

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

    bool histLoaded = false;
    if (!internal) {
        data.UpdateStatus(QLatin1String(IDFileName), QStringLiteral("Pobieranie pliku id"));
        const QString idPath = dir + QLatin1String(IDFileName);
        note(QStringLiteral("get id file"), QStringLiteral("file: ") + idPath);
        {
            // The archived ID file stays until a complete new one has arrived.
            TStagedFile staged(idPath);
            if (m_printer.ECopyGetFile(IDFileName, staged.stagingPath(), QString::fromLatin1(uniqueNo), false) &&
                staged.commit()) {
                TIDFileReader current;
                if (current.LoadFromFile(idPath, true)) {
                    if (const TIDFileRecord *card = current.GetItem(0)) {
                        if (data.FromNo < card->FirstReportNo)
                            data.FromNo = card->FirstReportNo;
                        if (data.ToNo > card->LastReportNo)
                            data.ToNo = card->LastReportNo;
                    }
                }
            }
        }

        data.UpdateStatus(QLatin1String(IDHistFileName), QStringLiteral("Pobieranie pliku z historią"));
        const QString histPath = dir + QLatin1String(IDHistFileName);
        note(QLatin1String(IDHistFileName), histPath);
        {
            TStagedFile staged(histPath);
            if (m_printer.ECopyGetFile(IDHistFileName, staged.stagingPath(), QString::fromLatin1(uniqueNo), false) &&
                staged.commit()) {
                TIDFileReader hist;
                if (hist.LoadFromFile(histPath, false)) {
                    data.IDFileReader() = hist;
                    histLoaded = true;
                }
            }
        }
    }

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
        if (!m_printer.ECopyGetReportRange(data.FromDate, data.ToDate, from, to))
            return;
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

void TPrinterDownloadFlow::OpenDataFromPrinter(TPrintoutsData &data)
{
    m_printer.SetErrorMode(1);
    // The serial port's time-outs; a TCP link keeps its own (the driver would otherwise wait
    // these per byte on TCP too).
    if (!m_printer.GetUseTCPConnection())
        m_printer.SetReadTimeouts(kFMReadTimeout, kFMReadTimeout);

    const QByteArray uniqueNo = withoutSpaces(m_printer.ReadPrinterUniqueNo().trimmed().toLatin1());
    if (uniqueNo.size() != 11 && uniqueNo.size() != 13) {
        ShowError(data.Prompt(), QStringLiteral("Brak komunikacji z drukarką"));
        return;
    }

    const QString version = readVersionText();
    const bool hasInvoices = GetInvoicesSupport(version);
    TDailyReportFormatter &f = data.DailyReportFormatter();
    f.LineLen = GetLineLength(version);
    const bool fiscal = readFiscalFlag();

    const QString dir = data.CreateDataDir(uniqueNo, false, fiscal);
    if (data.ClearData())
        data.ClearRows();
    const int rowsBefore = data.RowCount();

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
        fromText = data.FromDate.date().toString(QStringLiteral("dd-MM-yyyy"));
        toText = data.ToDate.date().toString(QStringLiteral("dd-MM-yyyy"));
    }

    f.AddTotals = false;
    f.AddInvoice = hasInvoices;
    f.IsFiscal = fiscal;
    f.IsClosed = false;
    f.DailyReportVersion = 0;
    f.NewTaxCalc = GetUseNewTaxCalculation(version);
    f.PharmacyVersion = GetIsPharmacyVersion(version);
    f.TicketVersion = GetIsTicketVersion(version);
    int closingNo = -200;

    if (GetDeviceSupportsFiscalMemoryInfo(version)) {
        const TFiscalMemoryInfo info = m_printer.ReadFiscalMemoryInfo();
        f.NIP = info.NIP;
        f.ResetFullDateFormat = true;
        f.FiscalStartDate = info.FiscalizationDate;
        f.FiscalEndDate = info.FiscalCloseDate;
        if (info.FiscalState == fsFiscalClose) {
            f.IsClosed = true;
            closingNo = info.DailyReportCount;
        }
        data.ToNo = info.DailyReportCount;
        if (info.ProducerOptions > 0) {
            f.PharmacyVersion = (info.ProducerOptions & 1) != 0;
            f.TicketVersion = (info.ProducerOptions & 2) != 0;
        }
    }

    f.Init();
    f.AddHeader(fromText, toText, byNumber);

    const int packetVersion = GetSupportedPacketVersion(version);
    f.DailyReportVersion = packetVersion < 4 ? 0 : 2;
    if (f.DailyReportVersion > 0) {
        f.AddTotals = true;
        f.AddInvoice = hasInvoices;
    }

    // The new record set is built beside the device folder and replaces it only when whole.
    TFMFolderStaging staging(dir);
    const QString stage = staging.begin();

    {
        TEndGuard end(data, nullptr);
        if (byNumber) {
            m_printer.FMSetFirstRecord(QString::number(data.FromNo), packetVersion);
        } else {
            const QDateTime from = data.FromDate.toQDateTime();
            m_printer.FMSetFirstRecord(QString::number(from.date().year() - 2000), QString::number(from.date().month()),
                                       QString::number(from.date().day()), QString::number(from.time().hour()),
                                       QString::number(from.time().minute()), QString::number(from.time().second()),
                                       packetVersion);
        }

        int position = 0;
        int resets = 0;
        try {
            for (;;) {
                if (data.UserCancel()) {
                    m_cancelled = true;
                    break;
                }
                RFMRecord record;
                m_printer.FMReadRecord(record, false, false);
                if (m_printer.FMEOF())
                    break;
                ++position;
                const TFMRecordType type = record.RecordType;

                if (IsDailyReportType(type)) {
                    f.AddTotals = type != fmrtNewDailyReport;
                    f.PharmacyVersion = IsPharmacyDailyReportType(type);
                    const int n = toInt(record.ReportNumber);
                    if (n > data.ToNo)
                        break;
                    if (n < 1)
                        continue;
                    data.UpdateStatus(QString(), QStringLiteral("Raport nr ") + QString::number(n));
                    record.Date = recordDateTime(record);
                    if (record.Date.dayNumber() > data.ToDate.dayNumber())
                        break;
                    if (n == closingNo) {
                        RFMRecord closing = record;
                        closing.RecordType = fmrtEndOfData;
                        f.Add(closing);
                    }
                    record.ResetCount = QByteArray::number(resets);
                    resets = 0;
                    f.Add(record);
                    data.AddRow(n, dir + QString::asprintf("%4.4d.txt", n), record.Date);
                    SaveFMRecToFile(stage + FMRecordFileName(position), record);
                    if (n == data.ToNo)
                        break;
                    continue;
                }

                switch (type) {
                case fmrtPTUChange:
                    record.Date = recordDateTime(record);
                    f.AddTaxChange(record);
                    f.Add(record);
                    SaveFMRecToFile(stage + FMRecordFileName(position), record);
                    break;
                case fmrtRAMReset:
                case fmrtRAMReset2013:
                    record.Date = recordDateTime(record);
                    ++resets;
                    f.Add(record);
                    SaveFMRecToFile(stage + FMRecordFileName(position), record);
                    break;
                case fmrtCurrencyChange:
                    record.Date = recordDateTime(record);
                    f.Add(record);
                    SaveFMRecToFile(stage + FMRecordFileName(position), record);
                    break;
                case fmrtFirstCurrencySet:
                    f.Add(record);
                    SaveFMRecToFile(stage + FMRecordFileName(position), record);
                    break;
                case fmrtCloseCard:
                case fmrtCloseCard2013:
                case fmrtCloseCard2014_:
                    record.Date = recordDateTime(record);
                    f.Add(record);
                    break;
                default:
                    break;
                }
            }
        } catch (...) {
            // A lost link: the rows would name files that never reached the archive.
            while (data.RowCount() > rowsBefore)
                data.RemoveLastRow();
            throw;
        }
    }

    if (m_cancelled) {
        // Nothing of this download is kept: the old set stays and its rows are not shown.
        staging.abort();
        while (data.RowCount() > rowsBefore)
            data.RemoveLastRow();
        if (CancelToken *token = data.cancelToken())
            token->reset();
        return;
    }

    f.SetReportFileName(stage + QLatin1String(RangeFileName));
    f.SaveAll(stage, data.ViewType() == 0);

    TDeviceInfo info;
    info.IsFiscal = f.IsFiscal;
    info.IsClosed = f.IsClosed;
    info.NIP = f.NIP;
    info.HasTotals = f.AddTotals;
    info.HasInvoices = f.AddInvoice;
    info.LineLen = f.LineLen;
    info.PharmacyVersion = f.PharmacyVersion;
    info.TicketVersion = f.TicketVersion;
    info.NewCalcTax = f.NewTaxCalc;
    info.DailyReportVersion = f.DailyReportVersion;
    info.SaveToFile(stage + QLatin1String(DeviceInfoFileName));

    staging.commit();
    f.SetReportFileName(dir + QLatin1String(RangeFileName));
    data.SetRangeReportText(ReadPlainFileText(dir + QLatin1String(RangeFileName)));
    data.DeviceFolder = dir;
}

} // namespace velmor
