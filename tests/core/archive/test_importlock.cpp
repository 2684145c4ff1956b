// One import at a time per device folder: the lock beside the folder, the staging folder of
// each run, and the work names that are no archived data.
#include "archive/archivelayout.h"
#include "archive/fmrecord.h"
#include "archive/importlock.h"

#include "waiting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace velmor;

namespace {

RFMRecord dailyReport(int n)
{
    RFMRecord r;
    r.RecordType = fmrtNewDailyReport;
    r.ReportNumber = QByteArray::number(n);
    return r;
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(ImportLock, SecondRunWaitsItsTimeThenGivesUpUntilTheFirstEnds)
{
    QTemporaryDir tmp;
    const QString dev = tmp.filePath(QStringLiteral("FMData/ABC12345678/"));
    ASSERT_TRUE(QDir().mkpath(dev));
    EXPECT_EQ(ImportLockPath(dev), tmp.filePath(QStringLiteral("FMData/.ABC12345678.lock")));
    EXPECT_EQ(ImportLockPath(tmp.filePath(QStringLiteral("FMData/ABC12345678"))), ImportLockPath(dev));

    std::optional<TImportLock> first;
    first.emplace(dev);
    ASSERT_EQ(first->acquire(0, {}, {}), TImportLock::TResult::Taken);
    EXPECT_TRUE(QFile::exists(ImportLockPath(dev)));
    EXPECT_TRUE(first->holder().startsWith(QStringLiteral("proces %1 ").arg(QCoreApplication::applicationPid())))
        << first->holder().toStdString();

    TImportLock second(dev);
    int waits = 0;
    EXPECT_EQ(second.acquire(150, [&] { ++waits; }, {}), TImportLock::TResult::Busy);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(second.acquire(60000, {}, [] { return true; }), TImportLock::TResult::Stopped);

    // Once the first run ends, the waiting one goes on.
    bool stopAsked = false;
    EXPECT_EQ(second.acquire(60000, {},
                             [&] {
                                 if (!stopAsked) {
                                     stopAsked = true;
                                     first.reset();
                                 }
                                 return false;
                             }),
              TImportLock::TResult::Taken);
}

// A lock file that names nobody (its writer failed half-way) holds only for a while.
TEST(ImportLock, UnreadableLockFileIsTakenOverOnceItIsOld)
{
    QTemporaryDir tmp;
    const QString dev = tmp.filePath(QStringLiteral("CDData/ABC12345678/"));
    ASSERT_TRUE(QDir().mkpath(dev));
    QFile empty(ImportLockPath(dev));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    TImportLock lock(dev);
    EXPECT_EQ(lock.acquire(0, {}, {}), TImportLock::TResult::Busy);
    ASSERT_TRUE(empty.open(QIODevice::ReadWrite));
    ASSERT_TRUE(empty.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    empty.close();
    EXPECT_EQ(lock.acquire(0, {}, {}), TImportLock::TResult::Taken);
}

TEST(ImportLock, WaitTimeFromTheEnvironment)
{
    test::ScopedEnv env("VELMOR_LOCK_WAIT");
    const struct
    {
        const char *value; // nullptr: not set
        int ms;
    } cases[] = {{nullptr, kImportLockWaitMs}, {"0", 0}, {"5", 5000}, {" 12 ", 12000}, {"-1", kImportLockWaitMs},
                 {"soon", kImportLockWaitMs}, {"999999999", 24 * 3600 * 1000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            env.set(c.value);
        else
            env.unset();
        EXPECT_EQ(ImportLockWaitMs(), c.ms);
    }
}

TEST(ImportLock, WorkNamesAreNoArchivedData)
{
    for (const char *name : {".ABC12345678.lock", ".ABC12345678.lock.rmlock", ".ABC12345678.incoming",
                             ".ABC12345678.incoming-4242-1f3a", ".ABC12345678.previous", ".id.txt.part",
                             "CDData/.ABC12345678.lock", "C:\\Archiwum\\CDData\\.ABC12345678.lock"})
        EXPECT_TRUE(IsArchiveWorkName(QLatin1String(name))) << name;
    for (const char *name : {"ABC12345678", "id.txt", "0001.fmr", "range.txt", "lock", "ABC.lock", ".hidden",
                             "CDData/ABC12345678", ".lock/0001.txt"})
        EXPECT_FALSE(IsArchiveWorkName(QLatin1String(name))) << name;
}

// A run whose staging folder another run emptied (two runs without the lock) must not commit
// what is left, nor blame the device for it.
TEST(FMFolderStaging, RunsStageApartAndALostStagedSetIsNeverCommitted)
{
    QTemporaryDir tmp;
    const QString fm = tmp.filePath(QStringLiteral("FMData/"));
    const QString dev = fm + QStringLiteral("ABC12345678/");
    ASSERT_TRUE(QDir().mkpath(dev));
    for (int n = 1; n <= 5; ++n)
        SaveFMRecToFile(dev + FMRecordFileName(n), dailyReport(n));

    TFMFolderStaging first(dev);
    const QString firstStage = first.begin();
    for (int n = 1; n <= 3; ++n)
        first.saveRecord(n, dailyReport(n));

    // The second run finds the first one's folder a leftover and builds in its own.
    TFMFolderStaging second(dev);
    const QString secondStage = second.begin();
    EXPECT_NE(secondStage, firstStage);
    EXPECT_TRUE(QDir(secondStage).dirName().startsWith(QStringLiteral(".ABC12345678.incoming-")));
    EXPECT_FALSE(QFileInfo::exists(firstStage));
    for (int n = 1; n <= 4; ++n)
        second.saveRecord(n, dailyReport(n));
    second.copyRecordFile(dev + FMRecordFileName(5));
    second.saveRecord(6, dailyReport(6));
    second.requireNoFewerRecords();
    second.commit();
    ASSERT_EQ(QDir(dev).entryList({QStringLiteral("*.fmr")}, QDir::Files).size(), 6);

    // Neither the fewer-records check nor the commit of the first run takes the rest.
    const QString lost = QStringLiteral("Z folderu roboczego %1 zniknęły zapisane pliki rekordów pamięci fiskalnej "
                                        "(3 z 3), usunięte poza tym pobieraniem - archiwum pozostawiono bez zmian")
                             .arg(QDir::toNativeSeparators(QDir::cleanPath(firstStage)));
    const auto messageOf = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    ASSERT_TRUE(QDir().mkpath(firstStage));
    EXPECT_EQ(messageOf([&] { first.commit(); }), lost);
    ASSERT_TRUE(QDir().mkpath(firstStage));
    EXPECT_EQ(messageOf([&] { first.requireNoFewerRecords(); }), lost);
    EXPECT_EQ(QDir(dev).entryList({QStringLiteral("*.fmr")}, QDir::Files).size(), 6);
    EXPECT_EQ(entriesOf(fm), QStringList{QStringLiteral("ABC12345678")});

    // A run that only reads from the device still blames the device for a smaller set.
    TFMFolderStaging third(dev);
    third.begin();
    third.saveRecord(1, dailyReport(1));
    EXPECT_EQ(messageOf([&] { third.requireNoFewerRecords(); }),
              QStringLiteral("Urządzenie przesłało mniej rekordów pamięci fiskalnej (1) niż zawiera archiwum (6) - "
                             "archiwum pozostawiono bez zmian"));
    EXPECT_EQ(entriesOf(fm), QStringList{QStringLiteral("ABC12345678")});
}
