// The automatic download's decisions: when a run downloads, what it asks of the data set and
// how it ends.
#include "fixtures.h"

#include "common/prompt.h"
#include "config/config.h"
#include "document/autodownload.h"
#include "document/printoutsdata.h"

#include <gtest/gtest.h>

using namespace velmor;

TEST(AutoDownload, SettingsFromTheConfiguration)
{
    TConfig config;
    config.AutoDownload = true;
    config.AutoDownloadInteval = 0;
    config.DownloadAfterEnabled = true;
    // The whole-day part 45000 is dropped and the fraction 20/24 of a day becomes 20:00.
    config.DownloadAfterTime = 45000.0 + 20.0 / 24; // a date part is ignored
    // DeviceType 1 is expected to come out as a cash register source.
    config.DeviceType = 1;
    config.Directory = QStringLiteral("/srv/kopie");
    const TAutoDownloadSettings s = TAutoDownloadSettings::From(config);
    EXPECT_TRUE(s.Enabled);
    EXPECT_EQ(s.AfterTime, QTime(20, 0));
    EXPECT_TRUE(s.CashRegister);
    EXPECT_EQ(s.Directory, QStringLiteral("/srv/kopie"));
    // The interval is in seconds and becomes milliseconds, e.g. 300 gives 300000, but zero is
    // raised to 1000.
    EXPECT_EQ(s.PeriodMs(), 1000) << "a zero period must not spin";
    config.AutoDownloadInteval = 300;
    EXPECT_EQ(TAutoDownloadSettings::From(config).PeriodMs(), 300000);
}

// The due window runs from AfterTime to midnight: 19:59:59 is early, 20:00 and 23:59:59 are due,
// and 00:00 is early again as a new day starts; with the limit off any time, such as 08:00, is
// due.
TEST(AutoDownload, RunsOnlyFromTheConfiguredTimeOfDay)
{
    TAutoDownloadSettings s;
    s.AfterTime = QTime(20, 0);
    const struct
    {
        bool afterEnabled;
        QTime now;
        bool due;
    } cases[] = {
        {true, QTime(19, 59, 59), false}, {true, QTime(20, 0), true},  {true, QTime(23, 59, 59), true},
        {true, QTime(0, 0), false},       {false, QTime(8, 0), true},
    };
    for (const auto &c : cases) {
        s.AfterEnabled = c.afterEnabled;
        EXPECT_EQ(AutoDownloadTimeReached(s, c.now), c.due) << c.now.toString().toStdString();
    }
}

// Per the cases, the balloon shows just when there is new data, and the program ends when
// CloseIfNoData is set or when CloseAfterDownload meets new data.
TEST(AutoDownload, RunEnd)
{
    const struct
    {
        bool closeAfter;
        bool closeIfNoData;
        bool newData;
        bool balloon;
        bool end;
    } cases[] = {
        {false, false, true, true, false}, {true, false, true, true, true},   {true, false, false, false, false},
        {false, true, false, false, true}, {false, true, true, true, true}, // ends with new data too
    };
    for (const auto &c : cases) {
        TAutoDownloadSettings s;
        s.CloseAfterDownload = c.closeAfter;
        s.CloseIfNoData = c.closeIfNoData;
        const TAutoRunEnd end = AutoDownloadRunEnd(s, c.newData);
        EXPECT_EQ(end.ShowBalloon, c.balloon);
        EXPECT_EQ(end.EndProgram, c.end);
    }
}

TEST(AutoDownload, RunTakesOnlyNewElectronicCopyOfTheConfiguredDevice)
{
    TConfig config;
    ScriptedPrompt prompt;
    for (const bool cash : {false, true}) {
        TPrintoutsData data(config, prompt);
        data.FromNo = 5;
        data.FullRange = true;
        TAutoDownloadSettings s;
        s.CashRegister = cash;
        s.Directory = QStringLiteral("/srv/kopie");
        // The preset FromNo 5 and FullRange are overwritten: the run asks for numbers 0 to
        // MaxReportNumber, new ones only, picks the source by device kind and reads from the
        // configured directory.
        PrepareAutoDownload(s, data);
        EXPECT_EQ(data.FSourceIndex, cash ? CDCardCashTransmission : SDCardTransmission);
        EXPECT_EQ(data.RangeType, rtFromNumber);
        EXPECT_EQ(data.FromNo, 0);
        EXPECT_EQ(data.ToNo, MaxReportNumber);
        EXPECT_FALSE(data.FullRange);
        EXPECT_TRUE(data.OnlyNew);
        EXPECT_EQ(data.FExternalData, QStringLiteral("/srv/kopie"));
    }
}
