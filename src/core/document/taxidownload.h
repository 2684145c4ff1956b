#pragma once
// The taximeter half of a data set's OpenData: the identification (unique number, fiscal
// flag, firmware generation) and the download of the fiscal-memory records over the
// printer driver's link. The records, "device.xml" and the formatter's texts are built in a
// staging folder and swapped in only when the transfer ended normally: a refused request,
// a broken answer, a cancel or a device that falls silent leaves the archived set whole.
// The data set then lists the device folder (OpenDataFromFMFiles).

#include "archive/fmrecord.h"
#include "document/downloadflow.h"
#include "taxi/taxicomm.h"

#include <QByteArray>
#include <QString>

namespace velmor {

class TFPrinter;
class TFMFolderStaging;

class TTaxiDownloadFlow : public IDownloadFlow
{
public:
    explicit TTaxiDownloadFlow(TFPrinter &printer);

    bool Serves(TSourceTypes source) const override;
    // The unique number; also the fiscal flag, the tax method and the daily-report layout
    // from the firmware version. A device that gives no version gives no unique number
    // either, so the data set reports "Brak numeru unikatowego lub komunikacji".
    QByteArray ReadUniqueNo(TPrintoutsData &data) override;
    void Download(TPrintoutsData &data) override;
    void OpenDataFromTaxiDevice(TPrintoutsData &data);

    // Firmware versions from which the newer tax calculation and the second daily-report
    // layout apply.
    static constexpr int kNewCalcTaxVersion = 40000;
    static constexpr int kDailyReportV2Version = 50000;

private:
    struct TTaxiRun;
    enum class TStep { Next, Stop };

    void readOwnerFacts(TTaxiRun &run);
    void requestRecords(TTaxiRun &run);
    bool recordsFollow(TTaxiRun &run);
    void readRecords(TTaxiRun &run);
    TStep takeRecord(TTaxiRun &run);
    void saveRecord(TTaxiRun &run, const RFMRecord &record);
    void finishSet(TTaxiRun &run, TFMFolderStaging &staging);

    TFPrinter &m_printer;
};

} // namespace velmor
