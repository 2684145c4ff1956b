#pragma once
// The cash register half of a data set's OpenData: the fiscal memory, the electronic copy and
// the cache of a fiscal cash register, stored in the archive and listed in the data set.
//
// Archive safety, as for printers: a fiscal-memory set is built in a staging folder and
// swapped in only when the answer ended normally; ID files and "cache.txt" are replaced only
// by a complete copy that passed its check; an electronic-copy file is written whole, and
// only once its end mark came. A failed request is an error, never an empty file.

#include "archive/fmrecord.h"
#include "archive/idfile.h"
#include "cashregister/r5packets.h"
#include "document/downloadflow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmor {

class TR5Device;
class TDailyReportFormatter;

// The model rules of the fiscal-memory download: from the register's name and firmware
// version to the layout of the request and the formatter's options.
struct TCashModelFlags
{
    bool S0 = true, S1 = false, S2 = false, S3 = false, Taxi = false;
    int LineLen = 48;
    bool NewTaxCalc = false;
    bool TaxiVersion = false;
    int DailyReportVersion = 0;
};
// name: the status answer's model name; version: its firmware version as a number (0 when
// none). flags comes in with S1 and NewTaxCalc as the extended tax-number step left them.
void ApplyCashModelRules(const QString &name, int version, TCashModelFlags &flags);
// The record request of a run: z kinds by number, y kinds by date, by the flags' subtype.
TR5PacketType CashRecordRequest(const TCashModelFlags &flags, bool byNumber);

// The one warning after an electronic-copy download whose ID files did not come; the
// archived ones and the card list stay as they were.
QString IDFilesNotReceivedMessage(const QStringList &names);

class TCashDownloadFlow : public IDownloadFlow
{
public:
    explicit TCashDownloadFlow(TR5Device &device);

    bool Serves(TSourceTypes source) const override;
    QByteArray ReadUniqueNo(TPrintoutsData &data) override;
    void Download(TPrintoutsData &data) override;

    void OpenDataFromCash(TPrintoutsData &data);
    void TransferDataFromCash(TPrintoutsData &data);
    void TransferDataFromCashCache(TPrintoutsData &data);
    // One file by name into saveFile (written whole); false, logged, when it did not come
    // complete.
    bool ECopyGetCashFile(TPrintoutsData &data, const QByteArray &fileName, const QString &saveFile);
    // A range of electronic-copy packets into one file; false when it did not come complete.
    bool ECopyGetCashFileRange(TR5PacketType packet, const QString &saveFile, const QByteArray &from,
                               const QByteArray &to);

    // Bytes of one electronic-copy file at most; a device sending more is stopped.
    static constexpr qint64 kMaxFileSize = qint64(64) << 20;

private:
    struct TFMRun;
    // The file's data of every stored packet, in order; empty when the answer is no whole file.
    bool collectFileData(QByteArray &out, QString &error);
    bool fetchIDFile(TPrintoutsData &data, const char *name, const QString &dir, bool skipHeader,
                     TIDFileReader &reader);
    void receiveFiles(TPrintoutsData &data, const QString &dir, TR5PacketType kind);
    void readRecords(TFMRun &run);
    void takeRecord(TFMRun &run, int i);
    void takeDailyReport(TFMRun &run, int i, RFMRecord &r);
    QByteArray field(TR5PacketType type, int packet, TR5DBField f, int item = 1);
    TDateTime dateOf(const QByteArray &text) const;
    TDateTime dateTimeOf(const QByteArray &text) const;
    TDateTime timeOf(const QByteArray &text) const;

    TR5Device &m_device;
};

} // namespace velmor
