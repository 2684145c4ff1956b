// velmor-cli watch against the printer simulator: the settings of the window program's
// automatic download from the configuration file, only the reports newer than the folder
// holds, and the usage errors.
#include "config/config.h"
#include "generator/generator.h"
#include "printer/printersim.h"

#include "programrun.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace velmor;

namespace {

// Parses the single line that a --json run prints. The EXPECT records a wrong line count, and
// empty output yields an empty object, so later checks fail instead of indexing an empty list.
QJsonObject RunLine(const CliRun &r)
{
    EXPECT_EQ(r.outLines().size(), 1) << r.out.toStdString();
    return r.outLines().isEmpty() ? QJsonObject() : QJsonDocument::fromJson(r.outLines().first().toUtf8()).object();
}

} // namespace

// Checks watch --once with the port, target folder and interval taken from a saved configuration
// file rather than from command-line options.
TEST(CliWatch, OnceBringsOnlyTheReportsNewerThanTheFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    sim::GeneratorOptions o;
    o.reports = 6;
    o.cards = 1;
    o.receiptsPerDay = 2;
    const QString deviceDir = tmp.filePath(QStringLiteral("device"));
    // Six generated reports give the device files 0001.txt to 0006.txt under ecopy/0001, which the
    // loop below copies from.
    sim::generateDevice(o, deviceDir);
    sim::PrinterSimOptions so;
    so.dataDir = deviceDir;
    so.seconds = 120;
    sim::PrinterSimulator simulator(so);
    QString error;
    ASSERT_TRUE(simulator.start(&error)) << error.toStdString();

    // The folder holds reports 1 to 3 already, written long ago.
    const QString target = tmp.filePath(QStringLiteral("kopie"));
    const QString folder = target + QStringLiteral("/ABC12345678/0001/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The copies get a modification time far in the past. After the runs, that time tells the
    // untouched reports 1 to 3 apart from the freshly written 4 to 6.
    const QDateTime old(QDate(2020, 1, 1), QTime(8, 0));
    for (int n = 1; n <= 3; ++n) {
        const QString name = QStringLiteral("%1.txt").arg(n, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(deviceDir + QStringLiteral("/ecopy/0001/") + name, folder + name));
        QFile f(folder + name);
        // setFileTime needs an open file; the && means the time is set only after open succeeded.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
    }

    // Everything from the configuration the window program keeps.
    {
        TConfig config;
        config.AutoDownloadInteval = 600;
        config.Directory = target;
        config.PortTypeID = 1;
        config.TCPHost = QStringLiteral("127.0.0.1");
        config.TCPPort = simulator.tcpPort();
        // The configuration is saved inside its own block, so it is written to config.xml before
        // any command-line run reads it.
        ASSERT_TRUE(config.SaveToFile(tmp.filePath(QStringLiteral("config.xml"))));
    }
    const QStringList args{QStringLiteral("--config"), tmp.filePath(QStringLiteral("config.xml")),
                           QStringLiteral("--archive"), tmp.filePath(QStringLiteral("archiwum")),
                           QStringLiteral("--json"), QStringLiteral("watch"), QStringLiteral("--once")};

    // The two runs happen in order, and the second depends on the first. The first fetches reports
    // 4 to 6 (result "new", 3 files); the second then finds nothing newer in the folder (result
    // "none", 0 files).
    const struct
    {
        const char *result;
        int newFiles;
    } runs[] = {{"new", 3}, {"none", 0}};
    for (const auto &expected : runs) {
        SCOPED_TRACE(expected.result);
        const CliRun r = Cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject line = RunLine(r);
        EXPECT_EQ(line.value(QStringLiteral("result")).toString(), QLatin1String(expected.result));
        EXPECT_EQ(line.value(QStringLiteral("newFiles")).toInt(), expected.newFiles);
        // The folder reported is the device serial folder, one level above the 0001 subfolder that
        // holds the files.
        EXPECT_EQ(line.value(QStringLiteral("folder")).toString(), target + QStringLiteral("/ABC12345678/"));
    }
    for (int n = 1; n <= 6; ++n) {
        const QString name = QStringLiteral("%1.txt").arg(n, 4, 10, QLatin1Char('0'));
        SCOPED_TRACE(name.toStdString());
        const QFileInfo archived(folder + name);
        ASSERT_TRUE(archived.exists());
        // A file keeps the old time only if it was not fetched again, so the comparison must be
        // true exactly for n from 1 to 3.
        EXPECT_EQ(archived.lastModified() == old, n <= 3) << "the archived reports are not fetched again";
    }
    // Watch writes into the configured Directory, and this check shows it leaves no CDData folder
    // under the archive.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("archiwum/Talvero/CDData"))));

    // The plain line: time, outcome, number of new files; --after later today skips the run.
    const CliRun plain = Cli(args.mid(0, 4) + QStringList{QStringLiteral("watch"), QStringLiteral("--once")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  Brak nowych danych  "
                                                  "nowych plików: 0\n$"))
                    .match(plain.out)
                    .hasMatch())
        << plain.out.toStdString();
    // The --after check is done only before 23:00, keeping the test clear of the end of the day
    // relative to the 23:59 limit. The simulator's exchange count is the same before and after,
    // which proves the skipped run never talked to the device.
    if (QTime::currentTime() < QTime(23, 0)) {
        const quint64 exchanges = simulator.exchanges();
        const CliRun skipped = Cli(args + QStringList{QStringLiteral("--after"), QStringLiteral("23:59")});
        EXPECT_EQ(skipped.exitCode, 0);
        EXPECT_EQ(RunLine(skipped).value(QStringLiteral("result")).toString(), QStringLiteral("skipped"));
        EXPECT_EQ(simulator.exchanges(), exchanges);
    }
    simulator.stop();
}

TEST(CliWatch, FailedRunAndUsageErrors)
{
    // Each case gives the arguments, the expected exit code and two patterns. Usage mistakes exit
    // with 2 and put their Polish message in the second pattern. The unreachable port exits with 1
    // and puts its "Błąd" result line in the first pattern.
    CheckProgramCases(QStringLiteral("velmor-cli"),
                      {
                          {{"watch", "--interval", "0"}, 2, "", "Okres podaje się w sekundach: 0\n.*"},
                          {{"watch", "--after", "25:00"}, 2, "", "Godzina ma postać GG:MM: 25:00\n.*"},
                          {{"watch", "--device", "taxi"}, 2, "", "Nieznane urządzenie: taxi\n.*"},
                          {{"watch", "--baud", "9600"}, 2, "", ".*--tcp albo --serial\n.*"},
                          {{"watch", "extra", "--once"}, 2, "", "Nieznany argument: extra\n.*"},
                          // Nothing listens there: one error line, exit code 1.
                          {{"watch", "--once", "--tcp", "127.0.0.1:1"}, 1, ".*  Błąd.*  nowych plików: 0\n", ".*"},
                      });
}
