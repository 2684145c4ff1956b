#pragma once
// The printer half of a data set's OpenData: the electronic copy (card or internal memory),
// the cache and the fiscal memory of a fiscal printer, stored in the archive and listed in
// the data set's table.
//
// Archive safety: ID files and "cache.txt" are replaced only by a complete new copy; a
// fiscal-memory download builds its record set in a staging folder and swaps it in only when
// the reading ended normally, so a cancel or a lost link leaves the old set as it was.
//
// A lost link never passes for the end of the data: an electronic-copy download keeps the
// files that arrived whole and then fails with LinkLostMessage, as does a fiscal-memory one.

#include "archive/archivelayout.h"
#include "archive/fmrecord.h"
#include "archive/idfile.h"
#include "document/downloadflow.h"

#include <QByteArray>
#include <QString>

namespace velmor {

class TFPrinter;

// "Przesłano: 2kB , 300 B/s": the status text of the transfer progress.
QString ProgressText(qint64 speed, qint64 total);

// "Utracono połączenie z urządzeniem: drukarka nie odpowiada (plik 0003.txt)": how a download
// whose link broke off ends, with the reason and the file it was fetching.
QString LinkLostMessage(const QString &reason, const QString &file = QString());

class TPrinterDownloadFlow : public IDownloadFlow
{
public:
    explicit TPrinterDownloadFlow(TFPrinter &printer);

    bool Serves(TSourceTypes source) const override;
    // Decides K17 or classic framing; a silent printer leaves the protocol as it was.
    void CheckK17(TPrintoutsData &data) override;
    QByteArray ReadUniqueNo(TPrintoutsData &data) override;
    void Download(TPrintoutsData &data) override;

    void TransferDataFromPrinter(TPrintoutsData &data, bool internal);
    void TransferDataFromPrinterCache(TPrintoutsData &data);
    void OpenDataFromPrinter(TPrintoutsData &data);

    // The last download ended because the operator cancelled it (and confirmed).
    bool Cancelled() const { return m_cancelled; }
    // The last electronic-copy download ended at the low-speed question.
    bool Declined() const { return m_declined; }

    // The operator is asked about a slow serial line below this speed.
    static constexpr int kLowSpeedLimit = 50000;
    // The reply time-out the operator accepts with a slow line.
    static constexpr int kLowSpeedTimeout = 100000;
    // A by-date download runs up to this report number; the dates end it.
    static constexpr int kDateRangeLastNo = 1830;
    // Serial read and inter-byte time-outs while fiscal-memory records are read.
    static constexpr int kFMReadTimeout = 4000;
    // Fiscal-memory records one set holds at most: the record files "0001.fmr".."9999.fmr"
    // run out there, far above what a device holds (2143 daily reports and a few hundred
    // rate changes, resets and currency records).
    static constexpr int kMaxFMRecords = 9999;
    // Tests lower the bound to see the download end at it.
    void SetMaxFMRecords(int count) { m_maxFMRecords = count; }

private:
    struct TFMRun;
    enum class TRecordStep { Next, Stop };

    bool readFiscalFlag();
    QString readVersionText();
    void transferFiles(TPrintoutsData &data, const QString &dir, QByteArray uniqueNo, bool internal);
    void lostLink(const QString &reason, const QString &file);
    bool fetchIDFiles(TPrintoutsData &data, const QString &dir, const QByteArray &uniqueNo);
    bool fetchIDFile(const char *name, const QString &dir, const QByteArray &uniqueNo, bool skipHeader,
                     TIDFileReader &reader);

    void prepareFMLink();
    void setUpFMFormatter(TFMRun &run, bool fiscal);
    void readFMInfo(TFMRun &run);
    void continueArchivedSet(TFMRun &run, const TFMArchivedSet &archived);
    void readFMRecords(TFMRun &run);
    void positionFMReading(TFMRun &run);
    TRecordStep takeFMRecord(TFMRun &run, RFMRecord &record, int position);
    TRecordStep takeDailyReport(TFMRun &run, RFMRecord &record, int position);
    void finishFMSet(TFMRun &run, TFMFolderStaging &staging);

    TFPrinter &m_printer;
    bool m_cancelled = false;
    bool m_declined = false;
    QString m_linkLost; // the message a download that lost its link ends with
    int m_maxFMRecords = kMaxFMRecords;
};

} // namespace velmor
