#pragma once
// The automatic download: one run each time the period ends, fetching only the electronic
// copy the archive does not hold yet into the configured folder. The window program runs it
// from a timer and the command line's "watch" from a loop; both take every decision here.
// The time of day comes from the caller, so the decisions can be tested at any hour.

#include <QString>
#include <QTime>
#include <functional>

namespace velmor {

class TConfig;
class TPrintoutsData;

inline constexpr const char *kNewDataBalloon = "Pobrano nowe dane";

struct TAutoDownloadSettings
{
    bool Enabled = false;
    int IntervalSeconds = 0;
    bool AfterEnabled = false;
    QTime AfterTime;       // the time of day from which runs download
    bool CashRegister = false; // DeviceType 1
    QString Directory;     // external target folder
    bool CloseAfterDownload = false;
    bool CloseIfNoData = false;

    static TAutoDownloadSettings From(const TConfig &config);
    // The timer's period; at least one second, so a zero period cannot spin.
    int PeriodMs() const;
};

// Step 2: false while "download after" is on and the time of day is earlier than its time.
bool AutoDownloadTimeReached(const TAutoDownloadSettings &settings, const QTime &now);

// Step 4: the run's data set: the device's electronic copy (printer or cash register), all
// report numbers, only what is newer than the archive, into the configured folder.
void PrepareAutoDownload(const TAutoDownloadSettings &settings, TPrintoutsData &data);

// Steps 6 and 7: what follows a run that ended without an error.
struct TAutoRunEnd
{
    bool ShowBalloon = false; // "Pobrano nowe dane"
    bool EndProgram = false;
    int NewFiles = 0;         // report files the run added to the archive
};
TAutoRunEnd AutoDownloadRunEnd(const TAutoDownloadSettings &settings, bool newData);

// One whole run on a prepared data set (steps 4, 5 and the outcome of 6-7): opens the link
// for the printer or the cash register and loads the data set. Errors propagate; the caller
// re-arms its timer in every case (step 9).
TAutoRunEnd RunAutoDownload(const TAutoDownloadSettings &settings, TPrintoutsData &data,
                            const std::function<void(bool forPrinter)> &openLink);

} // namespace velmor
