// velmor-cli import and demo, run as the real programs against the printer simulator.
#include "generator/generator.h"
#include "printer/printersim.h"

#include "programrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using namespace velmor;

namespace {

// Each test generates a device into deviceDir and may start a printer simulator over it. Imports
// write into archive, and both paths are under the temporary directory.
class CliImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        deviceDir = tmp.filePath(QStringLiteral("device"));
        archive = tmp.filePath(QStringLiteral("archive"));
    }
    void TearDown() override
    {
        if (sim)
            sim->stop();
    }

    // The cache flag and version text go to the generator. The error-code test uses them for a
    // device without a cache and with a QZ version.
    void generate(int reports, bool cache = true, const QByteArray &version = "MORVA E/4.03")
    {
        sim::GeneratorOptions o;
        o.reports = reports;
        o.cards = 1;
        o.receiptsPerDay = 2;
        o.cache = cache;
        o.versionText = version;
        device = sim::generateDevice(o, deviceDir);
    }

    // With pty the simulator is reached through a pseudo-terminal, whose path portPath() returns
    // for --serial. Without it, tcp() gives the address.
    void start(bool pty = false)
    {
        sim::PrinterSimOptions opt;
        opt.dataDir = deviceDir;
        opt.usePty = pty;
        opt.ptyLink = tmp.filePath(QStringLiteral("printer-link"));
        opt.seconds = 120;
        sim = std::make_unique<sim::PrinterSimulator>(opt);
        QString error;
        // An ASSERT inside a helper returns only from the helper. A test that calls start()
        // continues even when the simulator failed to start.
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
    }

    // The address is valid only after start(), because it reads the port from the running
    // simulator.
    QString tcp() const { return QStringLiteral("127.0.0.1:%1").arg(sim->tcpPort()); }
    // The path ends in "/", so relative report paths are appended to it directly.
    QString eCopyDir() const { return archive + QStringLiteral("/Talvero/CDData/ABC12345678/"); }

    QTemporaryDir tmp;
    QString deviceDir;
    QString archive;
    sim::GeneratedDevice device;
    std::unique_ptr<sim::PrinterSimulator> sim;
};

} // namespace

TEST_F(CliImportTest, ElectronicCopyOverTcpAsJson)
{
    generate(5);
    start();
    // numbers:2-3 selects reports 2 and 3. With --json that gives one JSON line per report and a
    // final result line, three lines in all.
    const CliRun r = Cli({QStringLiteral("--archive"), archive, QStringLiteral("--json"), QStringLiteral("import"),
                                QStringLiteral("--device"), QStringLiteral("printer"), QStringLiteral("--data"),
                                QStringLiteral("ecopy"), QStringLiteral("--tcp"), tcp(), QStringLiteral("--range"),
                                QStringLiteral("numbers:2-3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(r.outLines().size(), 3);
    const QJsonObject row = QJsonDocument::fromJson(r.outLines()[0].toUtf8()).object();
    EXPECT_EQ(row.value(QStringLiteral("PrintoutNo")).toInt(), 2);
    EXPECT_EQ(row.value(QStringLiteral("File")).toString(), eCopyDir() + QStringLiteral("0001/0002.txt"));
    const QJsonObject result = QJsonDocument::fromJson(r.outLines()[2].toUtf8()).object();
    EXPECT_EQ(result.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(result.value(QStringLiteral("rows")).toInt(), 2);
    EXPECT_TRUE(QFile::exists(eCopyDir() + QStringLiteral("0001/0003.txt")));
    // Not a terminal: plain status lines, without the transfer-speed updates.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Pobieranie raportu nr 2\n")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Koniec\n")));
    EXPECT_FALSE(r.err.contains(QStringLiteral("Przesłano")));
}

TEST_F(CliImportTest, FiscalMemoryOverAPseudoTerminal)
{
    generate(4);
    start(true);
    const CliRun r = Cli({QStringLiteral("--archive"), archive, QStringLiteral("import"), QStringLiteral("--device"),
                                QStringLiteral("printer"), QStringLiteral("--data"), QStringLiteral("fm"),
                                QStringLiteral("--serial"), sim->portPath(), QStringLiteral("--baud"),
                                QStringLiteral("115200")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Four generated reports give four output lines. The last one starts with the number 4
    // followed by two spaces.
    ASSERT_EQ(r.outLines().size(), 4);
    EXPECT_TRUE(r.outLines()[3].trimmed().startsWith(QStringLiteral("4  ")));
    EXPECT_TRUE(QFile::exists(archive + QStringLiteral("/Talvero/FMData/ABC12345678/range.txt")));
}

TEST_F(CliImportTest, CardFolderIsCopiedIntoTheArchive)
{
    // The card folder takes the generated electronic copies in the card layout: a 0001 subfolder
    // with zero-padded file names.
    generate(3);
    const QString card = tmp.filePath(QStringLiteral("card/ABC12345.678"));
    ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/0001")));
    for (int n = 1; n <= 3; ++n) {
        const QString rel = QStringLiteral("0001/%1.txt").arg(n, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(deviceDir + QStringLiteral("/ecopy/") + rel, card + QLatin1Char('/') + rel));
    }
    const CliRun r = Cli({QStringLiteral("--archive"), archive, QStringLiteral("import"), QStringLiteral("--device"),
                                QStringLiteral("card"), QStringLiteral("--card-folder"), card});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines().size(), 3);
    // The card import copies the files into the same electronic-copy folder of the archive as a
    // printer import.
    EXPECT_TRUE(QFile::exists(eCopyDir() + QStringLiteral("0003.txt")));
}

TEST_F(CliImportTest, ErrorsUsageAndCancelExitCodes)
{
    // A device without a cache and with a QZ version text, reached through a pseudo-terminal. The
    // cache and low-speed cases depend on these settings.
    generate(2, false, "QZ E/3.00");
    start(true);
    const QStringList base{QStringLiteral("--archive"), archive};
    const QStringList printer{QStringLiteral("import"), QStringLiteral("--device"), QStringLiteral("printer")};
    struct Case
    {
        const char *name;
        QStringList args;
        int exitCode;
        const char *message;
    };
    // Exit 2 is a usage error, 1 a run-time error and 3 the operator's refusal. --yes and --no
    // precede the command as global answers to its question.
    const QList<Case> cases = {
        {"no device", {QStringLiteral("import")}, 2, "--device"},
        {"fm by numbers",
         printer + QStringList{QStringLiteral("--data"), QStringLiteral("fm"), QStringLiteral("--range"),
                               QStringLiteral("numbers:1-2")},
         2, "w całości"},
        {"bad dates", printer + QStringList{QStringLiteral("--range"), QStringLiteral("dates:2014-01-01")}, 2, "dates:"},
        {"short unique number", printer + QStringList{QStringLiteral("--unique-no"), QStringLiteral("ABC123")}, 2,
         "11 albo 13"},
        {"baud without port", printer + QStringList{QStringLiteral("--baud"), QStringLiteral("9600")}, 2, "--serial"},
        // The device keeps no cache.
        {"cache missing",
         QStringList{QStringLiteral("--yes")} + printer +
             QStringList{QStringLiteral("--data"), QStringLiteral("cache"), QStringLiteral("--serial"), sim->portPath()},
         1, "Błąd odczytu z pamięci podręcznej"},
        // A QZ printer on a slow line: the operator says no.
        {"low speed refused",
         QStringList{QStringLiteral("--no")} + printer +
             QStringList{QStringLiteral("--data"), QStringLiteral("ecopy"), QStringLiteral("--serial"), sim->portPath(),
                         QStringLiteral("--baud"), QStringLiteral("19200")},
         3, "Niska prędkość komunikacji"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // base is put in front of every case, so each run has the --archive option.
        const CliRun r = Cli(base + k.args);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.message))) << r.err.toStdString();
    }
}

TEST(CliDemo, RunsTheWholeImportOnASimulatedPrinterAndCashRegister)
{
    // With --help the demo only prints its usage, without starting any simulator.
    EXPECT_EQ(Cli({QStringLiteral("demo"), QStringLiteral("--help")}).exitCode, 0);
    QTemporaryDir tmp;
    const CliRun r = Cli({QStringLiteral("demo"), QStringLiteral("--work"), tmp.path()}, 120000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = r.out;
    EXPECT_TRUE(out.contains(QStringLiteral("== Import kopii elektronicznej ==")));
    EXPECT_TRUE(out.contains(QStringLiteral("== Import pamięci fiskalnej ==")));
    EXPECT_TRUE(out.contains(QStringLiteral("ŁĄCZNY RAPORT OKRESOWY")));
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("archive/Talvero/FMData/ABC12345678/device.xml"))));
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("archive/Talvero/CDData/ABC12345678/0001/0090.txt"))));
    // Then the simulated cash register, into folders of its own.
    EXPECT_TRUE(out.contains(QStringLiteral("== Kasa demonstracyjna: BCD87654321, 30 raportów dobowych ==")));
    // The periodic report appears twice, once for the printer and once for the cash register.
    EXPECT_EQ(out.count(QStringLiteral("ŁĄCZNY RAPORT OKRESOWY")), 2);
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("archive/Talvero/FMData/BCD87654321/device.xml"))));
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("archive/Talvero/CDData/BCD87654321/0001/0030.txt"))));
}
