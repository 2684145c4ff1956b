/*
 * Turns the configuration into download settings and makes the decisions of one automatic run:
 * whether the time of day allows it, how the data set is set up, and what follows its end.
 * RunAutoDownload chains these in a fixed order. It prepares the data set, opens the link, loads
 * the data, and then judges the outcome from the data set's new-data flag and file count.
 */
#include "document/autodownload.h"

#include "config/config.h"
#include "document/printoutsdata.h"
#include "document/sourcetypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor {

namespace {

// The time-of-day part of a day-count value.
QTime TimeOfDay(double dayFraction)
{
    double whole = 0;
    double part = std::modf(dayFraction, &whole);
    // modf keeps the sign, so -0.25 gives a part of -0.25, which becomes 0.75, that is 18:00.
    if (part < 0)
        part += 1;
    // The modulo folds a fraction that rounds up to a whole day back to midnight. For example,
    // 0.99999999 rounds to 86400000 ms and becomes 0.
    const int ms = int(std::lround(part * 86400000.0)) % 86400000;
    return QTime::fromMSecsSinceStartOfDay(ms);
}

} // namespace

TAutoDownloadSettings TAutoDownloadSettings::From(const TConfig &config)
{
    TAutoDownloadSettings s;
    s.Enabled = config.AutoDownload;
    s.IntervalSeconds = config.AutoDownloadInteval;
    s.AfterEnabled = config.DownloadAfterEnabled;
    s.AfterTime = TimeOfDay(config.DownloadAfterTime);
    s.CashRegister = config.DeviceType == 1;
    s.Directory = config.Directory;
    s.CloseAfterDownload = config.CloseAfterDownload;
    s.CloseIfNoData = config.CloseIfNoData;
    return s;
}

int TAutoDownloadSettings::PeriodMs() const
{
    const qint64 ms = qint64(IntervalSeconds) * 1000;
    // The interval is widened to 64 bits before multiplying so large values cannot overflow. For
    // example, 0 seconds gives 0 ms, which is raised to 1000, and a huge interval is capped at the
    // int maximum.
    return int(std::clamp<qint64>(ms, 1000, std::numeric_limits<int>::max()));
}

bool AutoDownloadTimeReached(const TAutoDownloadSettings &settings, const QTime &now)
{
    return !settings.AfterEnabled || now >= settings.AfterTime;
}

void PrepareAutoDownload(const TAutoDownloadSettings &settings, TPrintoutsData &data)
{
    data.FSourceIndex = settings.CashRegister ? CDCardCashTransmission : SDCardTransmission;
    data.RangeType = rtFromNumber;
    data.FromNo = 0;
    data.ToNo = MaxReportNumber;
    data.FullRange = false;
    data.OnlyNew = true;
    data.FExternalData = settings.Directory;
}

TAutoRunEnd AutoDownloadRunEnd(const TAutoDownloadSettings &settings, bool newData)
{
    TAutoRunEnd end;
    end.ShowBalloon = newData;
    // The program ends when new data came and CloseAfterDownload is set, or whenever CloseIfNoData
    // is set, whether or not new data came.
    end.EndProgram = (newData && settings.CloseAfterDownload) || settings.CloseIfNoData;
    return end;
}

TAutoRunEnd RunAutoDownload(const TAutoDownloadSettings &settings, TPrintoutsData &data,
                            const std::function<void(bool forPrinter)> &openLink)
{
    PrepareAutoDownload(settings, data);
    // openLink may be empty; its argument is true for the printer and false for the cash register.
    if (openLink)
        openLink(!settings.CashRegister);
    data.OpenData();
    TAutoRunEnd end = AutoDownloadRunEnd(settings, data.NewData());
    end.NewFiles = data.NewFileCount();
    return end;
}

} // namespace velmor
