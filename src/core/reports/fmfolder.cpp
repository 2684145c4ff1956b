#include "fmfolder.h"

#include "dailyreportformatter.h"
#include "deviceoptions.h"
#include "reportrange.h"
#include "taxtext.h"

#include "archive/archivelayout.h"
#include "archive/deviceinfo.h"
#include "archive/fmrecord.h"
#include "common/filereading.h"
#include "common/pathutils.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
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

// Why a record file is left out: what the reading said when it named the file, else that
// the content is damaged.
QString skipReason(const QString &file, const Exception &e)
{
    if (dynamic_cast<const EReadError *>(&e) || dynamic_cast<const EConvertError *>(&e))
        return QStringLiteral("Uszkodzony plik pamięci fiskalnej %1").arg(QDir::toNativeSeparators(file));
    return e.message();
}

// A line per skipped file, at most `limit` of them, then how many more.
QStringList skippedLines(const QList<TSkippedRecordFile> &skipped, int limit)
{
    QStringList lines;
    for (qsizetype i = 0; i < skipped.size() && i < limit; ++i)
        lines << skipped.at(i).Reason;
    if (skipped.size() > limit)
        lines << QStringLiteral("… i %1 innych").arg(skipped.size() - limit);
    return lines;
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
    QStringList notFiles;
    const QStringList found = FindFilesOneLevel(dir, QStringLiteral("????.fmr"), &notFiles);
    for (const QString &entry : std::as_const(notFiles))
        result.Skipped.append({entry, UnreadableFileReason(entry, MaxRecordFileSize)});
    if (found.isEmpty() && notFiles.isEmpty())
        return result;
    const QString folder = WithSeparator(dir);
    try {
        formatter.NIP.clear();
        result.DeviceInfoLoaded = applyDeviceRecord(folder, formatter);

        // First pass: every record, the report numbers and the last daily report. Each record
        // is read straight into the holder the formatter keeps: thousands of records are
        // megabytes, not worth a second copy. A file that does not read is left out, as the
        // search leaves out a file it cannot read, and named to the caller.
        std::vector<std::unique_ptr<TFiscalRecord>> records;
        std::vector<int> numbers;
        records.reserve(size_t(found.size()));
        qsizetype last = -1;
        for (const QString &file : found) {
            auto record = std::make_unique<TFiscalRecord>(RFMRecord());
            const RFMRecord &rec = record->FMRecord;
            int n = 0;
            try {
                LoadFromFMRecFromFile(file, record->FMRecord);
                if (IsDailyReportType(rec.RecordType))
                    n = StrToIntStrict(RecordText(rec.ReportNumber));
            } catch (const Exception &e) {
                result.Skipped.append({file, skipReason(file, e)});
                continue;
            }
            if (IsDailyReportType(rec.RecordType)) {
                result.MinReportNo = qMin(result.MinReportNo, n);
                result.MaxReportNo = qMax(result.MaxReportNo, n);
                last = qsizetype(records.size());
            }
            result.Files << file;
            records.push_back(std::move(record));
            numbers.push_back(n);
        }
        std::sort(result.Skipped.begin(), result.Skipped.end(),
                  [](const TSkippedRecordFile &a, const TSkippedRecordFile &b) { return a.File < b.File; });
        if (records.empty())
            throw Exception(skippedLines(result.Skipped, 10).join(QLatin1Char('\n')));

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

QString SkippedRecordFilesText(const QList<TSkippedRecordFile> &skipped, int limit)
{
    const QStringList lines = skippedLines(skipped, limit);
    return QStringLiteral("Pominięto nieczytelne pliki pamięci fiskalnej (%1):\n").arg(skipped.size())
           + lines.join(QLatin1Char('\n'));
}

} // namespace velmor
