#include "fmfolder.h"

#include "dailyreportformatter.h"
#include "deviceoptions.h"
#include "reportrange.h"
#include "taxtext.h"

#include "archive/archivelayout.h"
#include "archive/deviceinfo.h"
#include "archive/fmrecord.h"
#include "common/pathutils.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace velmor {

namespace {

// The formatter's options from "device.xml"; false when the folder has none.
bool applyDeviceRecord(const QString &dir, TDailyReportFormatter &formatter)
{
    TDeviceInfo info;
    if (!info.LoadFromFile(dir + QLatin1String(DeviceInfoFileName)))
        return false;
    ApplyDeviceInfo(info, formatter);
    return true;
}

// The daily report text the formatter writes for a report found in recordFile.
QString dailyFileFor(const QString &recordFile, int reportNo)
{
    return QFileInfo(recordFile).dir().filePath(ReportFileName(reportNo));
}

} // namespace

EFMFolderError::EFMFolderError(QString detail)
    : Exception(QStringLiteral("Otwarcie katalogu pamięci fiskalnej nie powiodło się")), m_detail(std::move(detail))
{
}

QByteArray UniqueNoFromFolder(const QString &dir)
{
    QByteArray no = LastFolderName(dir).remove(QLatin1Char('.')).toLatin1();
    return no.size() == 10 ? DecodeUniqueNo(no) : no;
}

TFMFolderContents LoadFMFolder(const QString &dir, TDailyReportFormatter &formatter)
{
    TFMFolderContents result;
    result.Files = FindFilesOneLevel(dir, QStringLiteral("????.fmr"));
    if (result.Files.isEmpty())
        return result;
    const QString folder = WithSeparator(dir);
    try {
        formatter.NIP.clear();
        result.DeviceInfoLoaded = applyDeviceRecord(folder, formatter);

        // First pass: every record, the report numbers and the last daily report. Each record
        // is read straight into the holder the formatter keeps: thousands of records are
        // megabytes, not worth a second copy.
        std::vector<std::unique_ptr<TFiscalRecord>> records(size_t(result.Files.size()));
        std::vector<int> numbers(records.size(), 0);
        qsizetype last = -1;
        for (qsizetype i = 0; i < result.Files.size(); ++i) {
            records[size_t(i)] = std::make_unique<TFiscalRecord>(RFMRecord());
            RFMRecord &rec = records[size_t(i)]->FMRecord;
            LoadFromFMRecFromFile(result.Files.at(i), rec);
            if (!IsDailyReportType(rec.RecordType))
                continue;
            const int n = StrToIntStrict(RecordText(rec.ReportNumber));
            numbers[size_t(i)] = n;
            result.MinReportNo = qMin(result.MinReportNo, n);
            result.MaxReportNo = qMax(result.MaxReportNo, n);
            last = i;
        }

        formatter.Init();
        AddRangeHeader(formatter, NumberRange(result.MinReportNo, result.MaxReportNo));

        // Second pass: everything up to the last daily report.
        for (qsizetype i = 0; i <= last; ++i) {
            RFMRecord &rec = records[size_t(i)]->FMRecord;
            if (rec.RecordType == fmrtPTUChange)
                formatter.AddTaxChange(rec);
            if (IsDailyReportType(rec.RecordType)) {
                const int n = numbers[size_t(i)];
                result.Rows.append({n, dailyFileFor(result.Files.at(i), n), rec.Date});
            }
            formatter.Add(std::move(records[size_t(i)]));
        }
        formatter.SetReportFileName(folder + QLatin1String(RangeFileName));
    } catch (const Exception &e) {
        throw EFMFolderError(e.message());
    }
    return result;
}

} // namespace velmor
