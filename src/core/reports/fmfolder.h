#pragma once
// Opening a fiscal-memory folder: its ".fmr" record files and "device.xml" fed to a report
// formatter, the way the document window lists such a folder.

#include "common/datetime.h"
#include "common/errors.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmor {

class TDailyReportFormatter;

// "Otwarcie katalogu pamięci fiskalnej nie powiodło się", with the reason in Detail.
class EFMFolderError : public Exception
{
public:
    explicit EFMFolderError(QString detail);
    const QString &Detail() const { return m_detail; }

private:
    QString m_detail;
};

struct TFMFolderRow
{
    int PrintoutNo = 0;
    QString File; // the daily report text the formatter writes for it
    TDateTime Date;
};

struct TFMFolderContents
{
    QStringList Files;   // "????.fmr" in the folder and one level below, sorted by path
    int MinReportNo = 65535;
    int MaxReportNo = 0;
    bool DeviceInfoLoaded = false;
    QList<TFMFolderRow> Rows;
};

// The record files of a folder, sorted by path.
QStringList FindFMRecordFiles(const QString &dir);

// Takes the fiscal number from the folder name and the formatter's options from
// "device.xml" (when it loads), then Init, AddHeader
// with the lowest and highest report number, and every record up to the last daily report
// (rate changes through AddTaxChange). ReportFileName becomes dir + "range.txt". A folder
// without record files leaves the formatter untouched. Raises EFMFolderError.
TFMFolderContents LoadFMFolder(const QString &dir, TDailyReportFormatter &formatter);

} // namespace velmor
