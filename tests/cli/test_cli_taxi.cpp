// velmor-cli import --device taxi against a taximeter made and served by velmor-sim.
#include "programrun.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

// The test runs the real programs end to end. The simulator writes a taxi memory with three
// reports and serves it over TCP, and the command-line importer pulls it into an archive folder. A
// second import, made after the simulator is gone, must fail and leave what the first one
// archived.
TEST(CliTaxiImport, WholeMemoryOverTcpAsJson)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString device = tmp.filePath(QStringLiteral("taxi"));
    const QString archive = tmp.filePath(QStringLiteral("archive"));
    // The --reports 3 given here is why the import later expects printout number 3 and the file
    // 0003.txt.
    const CliRun made = RunProgram(QStringLiteral("velmor-sim"),
                                   {QStringLiteral("make-data"), QStringLiteral("--device"), QStringLiteral("taxi"),
                                    QStringLiteral("--out"), device, QStringLiteral("--reports"), QStringLiteral("3"),
                                    QStringLiteral("--old-firmware")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    QProcess sim;
    // Port 0 lets the system pick a free port. The simulator announces it on a "ready tcp
    // <address>" line, and capture group 1 holds the address that both imports reuse. --seconds 60
    // bounds how long the simulator runs.
    const QRegularExpressionMatch ready = velmor::test::StartAndWaitForOutput(
        sim, QStringLiteral(VELMOR_BIN_DIR "/velmor-sim"),
        {QStringLiteral("taxi"), QStringLiteral("--data"), device, QStringLiteral("--tcp"),
         QStringLiteral("127.0.0.1:0"), QStringLiteral("--seconds"), QStringLiteral("60"), QStringLiteral("--quiet")},
        QStringLiteral("ready tcp (\\S+)"));
    ASSERT_TRUE(ready.hasMatch());

    const CliRun r = Cli({QStringLiteral("--archive"), archive, QStringLiteral("--json"), QStringLiteral("import"),
                          QStringLiteral("--device"), QStringLiteral("taxi"), QStringLiteral("--tcp"),
                          ready.captured(1)});
    // The simulator is killed before any assertion, so a failing ASSERT cannot leave it running.
    // It also means the second import meets a port where nothing listens.
    sim.kill();
    sim.waitForFinished();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.outLines();
    // With --json the importer prints exactly four lines: the third is the row of printout 3 and
    // the fourth is the result object.
    ASSERT_EQ(lines.size(), 4);
    const QString folder = archive + QStringLiteral("/Talvero/FMData/TAX12345678/");
    const QJsonObject row = QJsonDocument::fromJson(lines[2].toUtf8()).object();
    EXPECT_EQ(row.value(QStringLiteral("PrintoutNo")).toInt(), 3);
    EXPECT_EQ(row.value(QStringLiteral("File")).toString(), folder + QStringLiteral("0003.txt"));
    const QJsonObject result = QJsonDocument::fromJson(lines[3].toUtf8()).object();
    EXPECT_EQ(result.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(result.value(QStringLiteral("folder")).toString(), folder);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("device.xml")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("range.txt")));
    // The report text comes on standard error, apart from the JSON lines on standard output.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Raport nr 3\n")));

    // The device gone: the error in Polish, exit 1, the archived set untouched.
    const CliRun failed = Cli({QStringLiteral("--archive"), archive, QStringLiteral("import"),
                               QStringLiteral("--device"), QStringLiteral("taxi"), QStringLiteral("--tcp"),
                               ready.captured(1)});
    // This run has no --json. Exit code 1, together with 0003.txt still being present, shows that
    // a failed import keeps the earlier archived set.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("0003.txt")));
}
