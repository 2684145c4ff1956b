#pragma once
// Opening a fiscal-memory folder: its ".fmr" record files and "device.xml" fed to a report
// formatter. The one loader behind the document window's "Otwórz katalog pamięci
// fiskalnej", "velmor-cli list --fm" and "velmor-cli report".

#include "common/datetime.h"
#include "common/errors.h"

#include <QByteArray>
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

// A record file the folder's report leaves out, and why (in Polish, naming the file).
struct TSkippedRecordFile
{
    QString File;
    QString Reason;
};

struct TFMFolderContents
{
    QStringList Files;   // "????.fmr" files read, in the folder and one level below, by path
    // Files that could not be read and entries of that name that are not files, by path;
    // everything else of the folder is loaded.
    QList<TSkippedRecordFile> Skipped;
    int MinReportNo = 65535;
    int MaxReportNo = 0;
    bool DeviceInfoLoaded = false;
    QList<TFMFolderRow> Rows; // one per daily report, in record order
};

// The unique number a device folder stands for: its name without dots (the 8.3 form of a
// memory card, ABC12345.678), a 10-character short form expanded. Not checked further.
QByteArray UniqueNoFromFolder(const QString &dir);

// Reads every record file once. Clears the formatter's NIP and takes its options from
// "device.xml" when that loads; then Init, AddHeader with the lowest and highest report
// number, and every record up to the last daily report (rate changes through AddTaxChange).
// Every daily-report kind counts, the 2013 and 2014 ones included: leaving them out would
// turn a folder of such reports into an empty one and its "range.txt" into "Brak danych w
// zakresie". ReportFileName becomes dir + "range.txt". A folder without record files leaves
// the formatter untouched. The fiscal number is the caller's. A record file that cannot be
// read is left out and listed in Skipped, as is an entry of that name that is not a file;
// when nothing is left, or "device.xml" is damaged, raises EFMFolderError.
TFMFolderContents LoadFMFolder(const QString &dir, TDailyReportFormatter &formatter);

// "Pominięto nieczytelne pliki pamięci fiskalnej (N):" and a line per file, at most
// `limit` of them, then how many more.
QString SkippedRecordFilesText(const QList<TSkippedRecordFile> &skipped, int limit);

} // namespace velmor
