// velmor-cli import and watch when the printer's line breaks or the printer falls silent: the
// run fails with the reason, and what arrived whole stays in the archive.
#include "config/config.h"
#include "generator/generator.h"
#include "printer/printersim.h"

#include "programrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace velmor;

namespace {

// Each test generates a device of six reports and one card and serves it from one printer
// simulator at a time. start() replaces the running simulator, so each case gets a new one with
// its own faults.
class CliLostLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both the device data and the archive live in this temporary folder, so nothing is left
        // over between tests.
        ASSERT_TRUE(tmp.isValid());
        deviceDir = tmp.filePath(QStringLiteral("device"));
        archive = tmp.filePath(QStringLiteral("archive"));
        sim::GeneratorOptions o;
        o.reports = 6;
        o.cards = 1;
        o.receiptsPerDay = 2;
        sim::generateDevice(o, deviceDir);
    }
    void TearDown() override
    {
        // The printer can be null when the test failed before its first start().
        if (printer)
            printer->stop();
    }

    void start(const sim::PrinterFaults &faults, bool pty = false)
    {
        // The old simulator is stopped first, so only one serves deviceDir when a test calls
        // start() again.
        if (printer)
            printer->stop();
        sim::PrinterSimOptions opt;
        opt.dataDir = deviceDir;
        // With pty set, the simulator serves a pseudo-terminal, and link() passes its portPath().
        // Otherwise link() uses the simulator's TCP port.
        opt.usePty = pty;
        opt.ptyLink = tmp.filePath(QStringLiteral("printer-link"));
        opt.seconds = 120;
        // The faults apply to this simulator only. Calling start({}) gives a printer that answers
        // normally.
        opt.device.faults = faults;
        printer = std::make_unique<sim::PrinterSimulator>(opt);
        QString error;
        ASSERT_TRUE(printer->start(&error)) << error.toStdString();
    }

    // Builds the connection arguments for the current simulator. Call it only after start(), since
    // it reads printer.
    QStringList link(bool pty) const
    {
        return pty ? QStringList{QStringLiteral("--serial"), printer->portPath()}
                   : QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(printer->tcpPort())};
    }

    // Lists the report files of card folder 0001 in the electronic-copy archive, sorted by name.
    // Hidden files are included, so any hidden file left there also fails the comparison.
    QStringList archivedReports() const
    {
        return QDir(archive + QStringLiteral("/Talvero/CDData/ABC12345678/0001"))
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir tmp;
    QString deviceDir;
    QString archive;
    std::unique_ptr<sim::PrinterSimulator> printer;
};

// Returns faults that break the line at block 1 of the named file. The import fails while that
// file is being sent.
sim::PrinterFaults dropDuring(const char *file)
{
    sim::PrinterFaults f;
    f.faultFile = file;
    f.dropAtBlock = 1;
    return f;
}

} // namespace

// The first case breaks the line during idhist.txt, so no report is archived. The second breaks it
// during 0005.txt, so reports 0001 to 0004 arrive whole and stay.
TEST_F(CliLostLinkTest, ElectronicCopyImportFailsWithTheReasonAndKeepsWholeFiles)
{
    const struct
    {
        const char *what;
        bool pty;
        const char *file;
        QStringList reports; // archived and printed
    } cases[] = {
        {"tcp, during idhist.txt", false, "idhist.txt", {}},
        {"pty, during a report", true, "0005.txt", {"0001.txt", "0002.txt", "0003.txt", "0004.txt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The archive is cleared for each case, so files from an earlier case cannot satisfy the
        // checks.
        QDir(archive).removeRecursively();
        start(dropDuring(c.file), c.pty);
        const CliRun r = Cli(QStringList{QStringLiteral("--archive"), archive, QStringLiteral("--json"),
                                         QStringLiteral("import"), QStringLiteral("--device"),
                                         QStringLiteral("printer"), QStringLiteral("--data"), QStringLiteral("ecopy")} +
                             link(c.pty));
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        const QString message =
            QStringLiteral("Utracono połączenie z urządzeniem: połączenie zostało zerwane (plik %1)").arg(c.file);
        // The reason comes last on stderr, right after the "Koniec" line.
        EXPECT_TRUE(r.err.endsWith(QStringLiteral("Koniec\n") + message + QLatin1Char('\n'))) << r.err.toStdString();
        EXPECT_EQ(archivedReports(), c.reports);
        // stdout has one JSON line per archived report plus a final result line. The pty case
        // gives 4 + 1 = 5 lines, the tcp case just the result line.
        ASSERT_EQ(r.outLines().size(), c.reports.size() + 1);
        const QJsonObject result = QJsonDocument::fromJson(r.outLines().last().toUtf8()).object();
        EXPECT_EQ(result.value(QStringLiteral("result")).toString(), QStringLiteral("error"));
        EXPECT_EQ(result.value(QStringLiteral("message")).toString(), message);
        // rows counts only the reports that arrived whole: 0 and 4 here.
        EXPECT_EQ(result.value(QStringLiteral("rows")).toInt(), c.reports.size());
    }
}

TEST_F(CliLostLinkTest, SilentPrinterEndsTheFiscalMemoryImportWithItsReason)
{
    const QStringList import{QStringLiteral("--archive"), archive, QStringLiteral("import"), QStringLiteral("--device"),
                             QStringLiteral("printer"), QStringLiteral("--data"), QStringLiteral("fm")};
    start({});
    // A first run without faults leaves the complete set. It also tells how many exchanges a whole
    // import takes.
    ASSERT_EQ(Cli(import + link(false)).exitCode, 0);
    const quint64 wholeRun = printer->exchanges();
    const QString set = archive + QStringLiteral("/Talvero/FMData/ABC12345678");
    const QStringList archived = QDir(set).entryList(QDir::Files, QDir::Name);

    // The printer stops answering half-way through the records.
    sim::PrinterFaults silent;
    // The printer goes silent after half of those exchanges. For example, 300 exchanges make it
    // stop answering after exchange 150.
    silent.silentAfter = int(wholeRun / 2);
    start(silent);
    const CliRun r = Cli(import + link(false));
    // A failed fiscal-memory import prints nothing on stdout. The archive keeps exactly the set of
    // the first run, with nothing added or replaced.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("Utracono połączenie z urządzeniem: drukarka nie odpowiada\n")))
        << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(QDir(set).entryList(QDir::Files, QDir::Name), archived);
}

TEST_F(CliLostLinkTest, WatchCountsALostLinkAsAFailedRun)
{
    const QString target = tmp.filePath(QStringLiteral("kopie"));
    // The lambda writes the config anew on each call, reading printer->tcpPort() at that moment.
    // It follows whichever simulator start() made last.
    const auto watch = [&] {
        TConfig config;
        // watch copies into this target folder, which is separate from the --archive folder.
        config.Directory = target;
        config.PortTypeID = 1;
        config.TCPHost = QStringLiteral("127.0.0.1");
        config.TCPPort = printer->tcpPort();
        EXPECT_TRUE(config.SaveToFile(tmp.filePath(QStringLiteral("config.xml"))));
        return Cli({QStringLiteral("--config"), tmp.filePath(QStringLiteral("config.xml")), QStringLiteral("--archive"),
                    archive, QStringLiteral("--json"), QStringLiteral("watch"), QStringLiteral("--once")});
    };
    start(dropDuring("0005.txt"));
    const CliRun r = watch();
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // A single run of watch --once gives exactly one JSON line, here the failure.
    ASSERT_EQ(r.outLines().size(), 1) << r.out.toStdString();
    const QJsonObject line = QJsonDocument::fromJson(r.outLines().first().toUtf8()).object();
    EXPECT_EQ(line.value(QStringLiteral("result")).toString(), QStringLiteral("error"));
    EXPECT_EQ(line.value(QStringLiteral("message")).toString(),
              QStringLiteral("Utracono połączenie z urządzeniem: połączenie zostało zerwane (plik 0005.txt)"));
    // The reports before the break arrived whole and stay; the next run goes on from them.
    EXPECT_EQ(line.value(QStringLiteral("newFiles")).toInt(), 4);
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/ABC12345678/0001/0004.txt")));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/ABC12345678/0001/0005.txt")));

    // The printer is restarted without faults, so the next watch run completes.
    start({});
    const CliRun next = watch();
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    const QJsonObject completed = QJsonDocument::fromJson(next.outLines().value(0).toUtf8()).object();
    EXPECT_EQ(completed.value(QStringLiteral("result")).toString(), QStringLiteral("new"));
    // Six reports minus the four kept from the failed run leaves 2 new files.
    EXPECT_EQ(completed.value(QStringLiteral("newFiles")).toInt(), 2);
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/ABC12345678/0001/0006.txt")));
}
