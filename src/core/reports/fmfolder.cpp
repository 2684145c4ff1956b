#include "fmfolder.h"

#include "dailyreportformatter.h"
#include "taxtext.h"

#include "archive/archivelayout.h"
#include "archive/deviceinfo.h"
#include "archive/fmrecord.h"
#include "common/codepage.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace velmor {

EFMFolderError::EFMFolderError(QString detail)
    : Exception(QStringLiteral("Otwarcie katalogu pamięci fiskalnej nie powiodło się")), m_detail(std::move(detail))
{
}

QStringList FindFMRecordFiles(const QString &dir)
{
    const QStringList filter{QStringLiteral("????.fmr")};
    QStringList files;
    const QDir top(dir);
    for (const QFileInfo &f : top.entryInfoList(filter, QDir::Files))
        files << f.filePath();
    for (const QFileInfo &sub : top.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QFileInfo &f : QDir(sub.filePath()).entryInfoList(filter, QDir::Files))
            files << f.filePath();
    std::sort(files.begin(), files.end());
    return files;
}

TFMFolderContents LoadFMFolder(const QString &dir, TDailyReportFormatter &formatter)
{
    TFMFolderContents result;
    result.Files = FindFMRecordFiles(dir);
    if (result.Files.isEmpty())
        return result;
    const QDir folder(dir);
    try {
        // The folder is named after the device's unique number (dots of the 8.3 form dropped).
        QByteArray uniqueNo = folder.dirName().remove(QLatin1Char('.')).toLatin1();
        if (uniqueNo.size() == 10)
            uniqueNo = DecodeUniqueNo(uniqueNo);
        formatter.FiscalNo = QString::fromLatin1(uniqueNo);
        formatter.NIP.clear();
        TDeviceInfo info;
        if (info.LoadFromFile(folder.filePath(QString::fromLatin1(DeviceInfoFileName)))) {
            result.DeviceInfoLoaded = true;
            formatter.IsFiscal = info.IsFiscal;
            formatter.IsClosed = info.IsClosed;
            formatter.NIP = info.NIP;
            formatter.AddTotals = info.HasTotals;
            formatter.AddInvoice = info.HasInvoices;
            formatter.LineLen = info.LineLen;
            formatter.TaxiVersion = info.TaxiVersion;
            formatter.PharmacyVersion = info.PharmacyVersion;
            formatter.TicketVersion = info.TicketVersion;
            formatter.NewTaxCalc = info.NewCalcTax;
            formatter.DailyReportVersion = info.DailyReportVersion;
        }

        // First pass: the report numbers and the last daily report. Every daily-report kind
        // counts, the 2013 and 2014 ones included, or a folder of a newer device would
        // show nothing.
        std::vector<RFMRecord> records;
        records.reserve(size_t(result.Files.size()));
        int last = -1;
        for (int i = 0; i < result.Files.size(); ++i) {
            RFMRecord rec;
            LoadFromFMRecFromFile(result.Files[i], rec);
            if (IsDailyReportType(rec.RecordType)) {
                const int n = StrToIntStrict(fromCp1250(rec.ReportNumber));
                result.MinReportNo = qMin(result.MinReportNo, n);
                result.MaxReportNo = qMax(result.MaxReportNo, n);
                last = i;
            }
            records.push_back(std::move(rec));
        }

        formatter.Init();
        formatter.AddHeader(QString::number(result.MinReportNo), QString::asprintf("%11d", result.MaxReportNo), true);

        // Second pass: everything up to the last daily report.
        for (int i = 0; i <= last; ++i) {
            RFMRecord &rec = records[size_t(i)];
            if (rec.RecordType == fmrtPTUChange)
                formatter.AddTaxChange(rec);
            formatter.Add(rec);
            if (IsDailyReportType(rec.RecordType)) {
                const int n = StrToIntStrict(fromCp1250(rec.ReportNumber));
                const QString file =
                    QFileInfo(result.Files[i]).dir().filePath(QString::asprintf("%4.4d.txt", n));
                result.Rows.append({n, file, rec.Date});
            }
        }
        formatter.SetReportFileName(folder.filePath(QString::fromLatin1(RangeFileName)));
    } catch (const Exception &e) {
        throw EFMFolderError(e.message());
    }
    return result;
}

} // namespace velmor
