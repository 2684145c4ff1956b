// Imports into one device folder at once, as separate velmor-cli processes: the second waits
// for the first (and gives up after its time), a killed import's lock is taken over, and two
// runs side by side leave one whole fiscal-memory set.
#include "foldersnapshot.h"
#include "archive/importlock.h"
#include "generator/generator.h"
#include "printer/printersim.h"

#include "programrun.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace velmor;

namespace {

const QString kWaiting = QStringLiteral("Trwa inny import do tego urządzenia - oczekiwanie na jego zakończenie\n");

QMap<QString, QByteArray> snapshot(const QString &dir)
{
    return test::FolderSnapshot(dir);
}

class CliImportLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        deviceDir = tmp.filePath(QStringLiteral("device"));
        archive = tmp.filePath(QStringLiteral("archive"));
        sim::GeneratorOptions o;
        o.reports = 12;
        o.cards = 1;
        o.receiptsPerDay = 2;
        o.resets = 1;
        o.rateChanges = 1;
        sim::generateDevice(o, deviceDir);
    }
    void TearDown() override
    {
        for (auto &p : printers)
            p->stop();
    }

    // Another simulator of the same printer; baud > 0 paces its line.
    QString startPrinter(int baud = 0)
    {
        sim::PrinterSimOptions opt;
        opt.dataDir = deviceDir;
        opt.seconds = 300;
        opt.baud = baud;
        printers.push_back(std::make_unique<sim::PrinterSimulator>(opt));
        QString error;
        EXPECT_TRUE(printers.back()->start(&error)) << error.toStdString();
        return QStringLiteral("127.0.0.1:%1").arg(printers.back()->tcpPort());
    }

    QStringList import(const QString &tcp, const QString &data = QStringLiteral("fm"),
                       const QString &into = QString()) const
    {
        return {QStringLiteral("--archive"), into.isEmpty() ? archive : into, QStringLiteral("import"),
                QStringLiteral("--device"), QStringLiteral("printer"), QStringLiteral("--data"), data,
                QStringLiteral("--tcp"), tcp};
    }

    QString fmDir(const QString &root = QString()) const
    {
        return (root.isEmpty() ? archive : root) + QStringLiteral("/Talvero/FMData/ABC12345678/");
    }

    // The set one import alone makes.
    QMap<QString, QByteArray> referenceSet()
    {
        const QString root = tmp.filePath(QStringLiteral("reference"));
        const CliRun r = Cli(import(startPrinter(), QStringLiteral("fm"), root));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return snapshot(fmDir(root));
    }

    static void start(QProcess &p, const QStringList &args)
    {
        p.start(QStringLiteral(VELMOR_BIN_DIR "/velmor-cli"), args);
        ASSERT_TRUE(p.waitForStarted());
    }

    QTemporaryDir tmp;
    QString deviceDir;
    QString archive;
    std::vector<std::unique_ptr<sim::PrinterSimulator>> printers;
};

} // namespace

// Another run (here this test process) holds the device folders.
TEST_F(CliImportLockTest, SecondImportWaitsForTheFirstAndGivesUpAfterItsTime)
{
    const QString tcp = startPrinter();
    const QString eCopyDir = archive + QStringLiteral("/Talvero/CDData/ABC12345678/");
    ASSERT_TRUE(QDir().mkpath(fmDir()));
    ASSERT_TRUE(QDir().mkpath(eCopyDir));
    std::optional<TImportLock> fmHeld(std::in_place, fmDir());
    TImportLock eCopyHeld(eCopyDir);
    ASSERT_EQ(fmHeld->acquire(0, {}, {}), TImportLock::TResult::Taken);
    ASSERT_EQ(eCopyHeld.acquire(0, {}, {}), TImportLock::TResult::Taken);
    const QString card = tmp.filePath(QStringLiteral("card/ABC12345.678"));
    ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/0001")));
    ASSERT_TRUE(QFile::copy(deviceDir + QStringLiteral("/ecopy/0001/0001.txt"), card + QStringLiteral("/0001/0001.txt")));

    const QMap<QString, QByteArray> before = snapshot(archive);
    {
        test::ScopedEnv wait("VELMOR_LOCK_WAIT", "1");
        const struct
        {
            const char *what;
            QStringList args;
            QString lock;
        } runs[] = {
            {"printer, fiscal memory", import(tcp), fmDir()},
            {"printer, electronic copy", import(tcp, QStringLiteral("ecopy")), eCopyDir},
            {"card",
             {QStringLiteral("--archive"), archive, QStringLiteral("import"), QStringLiteral("--device"),
              QStringLiteral("card"), QStringLiteral("--card-folder"), card},
             eCopyDir},
        };
        for (const auto &run : runs) {
            SCOPED_TRACE(run.what);
            const CliRun r = Cli(run.args);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(kWaiting)) << r.err.toStdString();
            EXPECT_TRUE(r.err.endsWith(QStringLiteral("Trwa inny import do tego urządzenia (plik blokady %1)\n")
                                           .arg(ImportLockPath(run.lock))))
                << r.err.toStdString();
            EXPECT_EQ(r.out, QString());
            EXPECT_EQ(snapshot(archive), before);
        }
    }

    // With the usual wait, the run goes on as soon as the other one ends.
    QProcess second;
    second.setReadChannel(QProcess::StandardError);
    start(second, import(tcp));
    QByteArray err;
    EXPECT_TRUE(test::WaitFor([&] {
        second.waitForReadyRead(20);
        err += second.readAllStandardError();
        return err.contains(kWaiting.toUtf8()) || second.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(err.contains(kWaiting.toUtf8())) << err.constData();
    fmHeld.reset();
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitCode(), 0) << (err + second.readAllStandardError()).constData();
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 12);
    EXPECT_EQ(snapshot(fmDir()), referenceSet());
}

TEST_F(CliImportLockTest, LockOfAKilledImportIsTakenOver)
{
    QProcess killed;
    start(killed, import(startPrinter(9600)));
    const QString lock = ImportLockPath(fmDir());
    // Killed once the lock names its owner: a lock file killed before its content is written
    // is the unreadable case, taken over only after a while.
    ASSERT_TRUE(test::WaitFor([&] { return QFileInfo(lock).size() > 0 || killed.state() == QProcess::NotRunning; }));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished());
    ASSERT_TRUE(QFile::exists(lock)) << "the import ended before it could be killed";

    test::ScopedEnv wait("VELMOR_LOCK_WAIT", "0");
    const CliRun r = Cli(import(startPrinter()));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Trwa inny import"))) << r.err.toStdString();
    // Neither the lock nor the killed run's staging folder stays.
    EXPECT_EQ(QDir(archive + QStringLiteral("/Talvero/FMData")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ABC12345678")});
    EXPECT_EQ(snapshot(fmDir()), referenceSet());
}

// Started together over two lines: one run waits for the other, and whichever commits last
// leaves the same whole set a single import makes.
TEST_F(CliImportLockTest, TwoImportsAtOnceLeaveOneWholeSet)
{
    QProcess first;
    QProcess second;
    start(first, import(startPrinter(19200)));
    start(second, import(startPrinter(19200)));
    for (QProcess *p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(180000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        EXPECT_EQ(QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 12);
    }
    EXPECT_EQ(QDir(archive + QStringLiteral("/Talvero/FMData")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ABC12345678")});
    EXPECT_EQ(snapshot(fmDir()), referenceSet());
}
