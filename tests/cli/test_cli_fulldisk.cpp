// velmor-cli on a full disk: every import kind and every output file. A run that cannot write
// ends with "Błąd zapisu pliku …" and the system's reason, exit 1, and leaves the archive
// and the outputs exactly as they were; once there is room again the next run completes
// the archive. Output that does not reach standard output fails the run too.
#include "cash/cashdevice.h"
#include "config/config.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"
#include "printer/printersim.h"

#include "fulldisk_posix.h"
#include "programrun.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace velmor;
using velmor::test::TFullDisk;

namespace {

// Every file under dir, hidden ones too, with its bytes.
std::map<QString, QByteArray> Files(const QString &dir)
{
    // Keys are paths relative to dir, cut off with mid(dir.size()), so each one starts with "/"
    // (for example "/Talvero/CDData/..."). Because std::map sorts its keys, two snapshots compare
    // equal regardless of the order the iterator visited the files.
    std::map<QString, QByteArray> files;
    // Hidden and System files are included so that a lock or temporary file left behind by a
    // failed run still shows up in the snapshot.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // EXPECT rather than ASSERT because the function returns a value. A file that cannot be
        // opened is recorded with empty bytes and the test carries on.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
        files[f.fileName().mid(dir.size())] = f.readAll();
    }
    return files;
}

// The sorted relative names of a snapshot. They let a test compare which files exist without
// comparing their bytes.
QStringList Names(const std::map<QString, QByteArray> &files)
{
    QStringList names;
    for (const auto &[name, bytes] : files)
        names << name;
    return names;
}

// A missing file reads as "<missing>", so it never compares equal to an empty file, such as the
// empty report 4 written in the watch test.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Relative path of report n in the first folder, zero-padded to four digits. For example, n = 5
// gives "0001/0005.txt".
QString ReportPath(int n)
{
    return QStringLiteral("0001/%1.txt").arg(n, 4, 10, QLatin1Char('0'));
}

class CliFullDiskTest : public ::testing::Test
{
protected:
    // The archive lives on the disk that TFullDisk fills, so fill() makes the program's archive
    // writes fail. The generated devices stay outside it, under tmp.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        disk = std::make_unique<TFullDisk>(tmp.filePath(QStringLiteral("disk")));
        archive = disk->dir() + QStringLiteral("/archive");
    }
    // Only the tests that call startPrinter set printer, so it may be null here.
    void TearDown() override
    {
        if (printer)
            printer->stop();
    }

    // A small generated device under tmp, off the full disk: the given number of reports, one card
    // and two receipts per day.
    sim::GeneratedDevice generate(const QString &name, int reports)
    {
        sim::GeneratorOptions o;
        o.reports = reports;
        o.cards = 1;
        o.receiptsPerDay = 2;
        return sim::generateDevice(o, tmp.filePath(name));
    }

    // The printer simulator over TCP for the device; its "--tcp" address.
    QString startPrinter(const sim::GeneratedDevice &device)
    {
        sim::PrinterSimOptions o;
        o.dataDir = device.dir;
        o.seconds = 300;
        // Kept in the fixture so TearDown stops it even when the test ends early.
        printer = std::make_unique<sim::PrinterSimulator>(o);
        QString error;
        // This is an EXPECT, because the helper returns the address. Callers check HasFailure()
        // afterwards to stop on a failed start.
        EXPECT_TRUE(printer->start(&error)) << qPrintable(error);
        return QStringLiteral("127.0.0.1:%1").arg(printer->tcpPort());
    }

    // A run that met the full disk: exit 1 and the message naming a file it was writing, with
    // the reason, and no other explanation in its place.
    void expectWriteFailure(const CliRun &r, const QString &under)
    {
        // under is the start of the path named in the message: the archive directory for imports,
        // or the exact output file. The last two checks reject a generic Qt error text, and the
        // failure being reported as opening the fiscal memory directory instead.
        EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Błąd zapisu pliku ") + under)) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral(": ") + disk->reason())) << qPrintable(r.err);
        EXPECT_FALSE(r.err.contains(QStringLiteral("Unknown error"))) << qPrintable(r.err);
        EXPECT_FALSE(r.err.contains(QStringLiteral("Otwarcie katalogu pamięci fiskalnej"))) << qPrintable(r.err);
    }

    // One import on a full disk into an empty archive, one with room, one more on a full disk
    // over the complete archive. Returns the complete archive's files.
    std::map<QString, QByteArray> importThroughAFullDisk(const QStringList &import)
    {
        // --archive is a global option, so it comes before the import command and its own options.
        const QStringList args = QStringList{QStringLiteral("--archive"), archive} + import;
        // First run: an empty archive on a full disk. Names lists files only, so empty directories
        // left behind are not caught by this check.
        disk->fill();
        expectWriteFailure(disk->cli(args), archive);
        EXPECT_EQ(Names(Files(archive)), QStringList()) << "nothing of the failed run stays";

        // With room again, the same arguments must succeed. Their archive becomes the reference
        // for the third run.
        disk->free();
        const CliRun done = disk->cli(args);
        EXPECT_EQ(done.exitCode, 0) << qPrintable(done.err);
        const std::map<QString, QByteArray> complete = Files(archive);

        // Third run over the complete archive: on a full disk it still fails with the write error,
        // and every archived file keeps its name and bytes.
        disk->fill();
        expectWriteFailure(disk->cli(args), archive);
        disk->free();
        EXPECT_EQ(Names(Files(archive)), Names(complete));
        EXPECT_TRUE(Files(archive) == complete) << "the archived files keep their bytes";
        return complete;
    }

    QTemporaryDir tmp;
    std::unique_ptr<TFullDisk> disk;
    QString archive;
    std::unique_ptr<sim::PrinterSimulator> printer;
};

} // namespace

// Each of the three data kinds goes through the full, free, full sequence from an empty archive on
// the same printer simulator.
TEST_F(CliFullDiskTest, PrinterImportsKeepTheArchiveAndCompleteItWhenThereIsRoom)
{
    const sim::GeneratedDevice device = generate(QStringLiteral("printer"), 5);
    const QString printerAddress = startPrinter(device);
    // Catches a failed simulator start, which startPrinter only reports with EXPECT.
    ASSERT_FALSE(HasFailure());
    const QStringList link{QStringLiteral("--tcp"), printerAddress};
    // Key prefix as produced by Files(): relative to the archive and starting with "/".
    const QString folder = QStringLiteral("/Talvero/CDData/ABC12345678/");

    for (const char *data : {"ecopy", "internal", "fm"}) {
        SCOPED_TRACE(data);
        // Clears what the previous data kind left, since importThroughAFullDisk expects an empty
        // archive at its first run.
        QDir(archive).removeRecursively();
        const std::map<QString, QByteArray> files = importThroughAFullDisk(
            QStringList{QStringLiteral("import"), QStringLiteral("--device"), QStringLiteral("printer"),
                        QStringLiteral("--data"), QLatin1String(data), QStringLiteral("--range"), QStringLiteral("all")} +
            link);
        // ecopy: every report must be byte-identical to the generator's file, plus an id.txt.
        // internal: the file for the fifth report exists. fm: device.xml under FMData.
        if (QByteArray(data) == "ecopy") {
            for (int n = 1; n <= 5; ++n)
                EXPECT_EQ(files.at(folder + ReportPath(n)), ReadBytes(device.dir + QStringLiteral("ecopy/") + ReportPath(n)));
            EXPECT_EQ(files.count(folder + QStringLiteral("id.txt")), 1u);
        } else if (QByteArray(data) == "internal") {
            EXPECT_EQ(files.count(folder + QStringLiteral("0001/0005.bz")), 1u);
        } else {
            EXPECT_EQ(files.count(QStringLiteral("/Talvero/FMData/ABC12345678/device.xml")), 1u);
        }
    }
}

TEST_F(CliFullDiskTest, CashRegisterImportsKeepTheArchiveAndCompleteItWhenThereIsRoom)
{
    const sim::GeneratedDevice device = generate(QStringLiteral("cash"), 4);
    // The cash options are written into the device folder before the simulator is created from
    // that folder.
    sim::WriteCashOptions(device, sim::TCashOptions{"DalbeLAN E", "0210", true, false});
    sim::CashSimOptions o;
    o.dataDir = device.dir;
    o.seconds = 300;
    sim::CashSimulator simulator(o);
    QString error;
    ASSERT_TRUE(simulator.start(&error)) << qPrintable(error);
    const QStringList link{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(simulator.tcpPort())};

    // The cash register is checked only for ecopy and fm, without the internal kind used for the
    // printer.
    for (const char *data : {"ecopy", "fm"}) {
        SCOPED_TRACE(data);
        QDir(archive).removeRecursively();
        const std::map<QString, QByteArray> files = importThroughAFullDisk(
            QStringList{QStringLiteral("import"), QStringLiteral("--device"), QStringLiteral("cash"),
                        QStringLiteral("--data"), QLatin1String(data), QStringLiteral("--range"), QStringLiteral("all")} +
            link);
        // Only the last of the four reports is compared byte for byte.
        if (QByteArray(data) == "ecopy")
            EXPECT_EQ(files.at(QStringLiteral("/Talvero/CDData/ABC12345678/") + ReportPath(4)),
                      ReadBytes(device.dir + QStringLiteral("ecopy/") + ReportPath(4)));
        else
            EXPECT_EQ(files.count(QStringLiteral("/Talvero/FMData/ABC12345678/device.xml")), 1u);
    }
    simulator.stop();
}

TEST_F(CliFullDiskTest, TaximeterImportKeepsTheArchiveAndCompletesItWhenThereIsRoom)
{
    const QString device = tmp.filePath(QStringLiteral("taxi"));
    // The taximeter data is made by the velmor-sim program rather than by the in-process
    // generator, with three reports.
    const CliRun made = RunProgram(QStringLiteral("velmor-sim"), {QStringLiteral("make-data"), QStringLiteral("--device"),
                                                                  QStringLiteral("taxi"), QStringLiteral("--out"), device,
                                                                  QStringLiteral("--reports"), QStringLiteral("3")});
    ASSERT_EQ(made.exitCode, 0) << qPrintable(made.err);
    QProcess simulator;
    // Port 0 lets the simulator pick a free port. The regex captures the address it prints once
    // ready, and that address is passed as --tcp below.
    const QRegularExpressionMatch ready = velmor::test::StartAndWaitForOutput(
        simulator, QStringLiteral(VELMOR_BIN_DIR "/velmor-sim"),
        {QStringLiteral("taxi"), QStringLiteral("--data"), device, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
         QStringLiteral("--seconds"), QStringLiteral("300"), QStringLiteral("--quiet")},
        QStringLiteral("ready tcp (\\S+)"));
    ASSERT_TRUE(ready.hasMatch());

    // The taximeter import is given no --data or --range.
    const std::map<QString, QByteArray> files = importThroughAFullDisk(
        {QStringLiteral("import"), QStringLiteral("--device"), QStringLiteral("taxi"), QStringLiteral("--tcp"),
         ready.captured(1)});
    // 0003.txt corresponds to the last of the three reports made above.
    EXPECT_EQ(files.count(QStringLiteral("/Talvero/FMData/TAX12345678/0003.txt")), 1u);
    // kill() is followed by waitForFinished() so the process has ended before the QProcess is
    // destroyed.
    simulator.kill();
    simulator.waitForFinished();
}

// The automatic download finds reports 1 to 3 in its folder and 4 to 6 on the printer. On a
// full disk it fetches none and says why; with room again it fetches all three, also over
// an empty and a cut-short file that an earlier failed write left under their names.
TEST_F(CliFullDiskTest, WatchFetchesTheNewReportsOnceThereIsRoom)
{
    const sim::GeneratedDevice device = generate(QStringLiteral("printer"), 6);
    startPrinter(device);
    ASSERT_FALSE(HasFailure());

    const QString target = disk->dir() + QStringLiteral("/kopie");
    const QString folder = target + QStringLiteral("/ABC12345678/");
    // Reports 1 to 3 are copied into the watched folder beforehand, so a pass should treat only 4
    // to 6 as new.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("0001")));
        ASSERT_TRUE(QFile::copy(device.dir + QStringLiteral("ecopy/") + ReportPath(n), folder + ReportPath(n)));
    }
    // The config points watch at a folder on the full disk and at the printer simulator's TCP host
    // and port.
    TConfig config;
    config.Directory = target;
    config.PortTypeID = 1;
    config.TCPHost = QStringLiteral("127.0.0.1");
    config.TCPPort = printer->tcpPort();
    const QString configFile = tmp.filePath(QStringLiteral("config.xml"));
    ASSERT_TRUE(config.SaveToFile(configFile));
    // --json before the command makes watch print a JSON object on standard output, and --once
    // makes it do one pass.
    const QStringList args{QStringLiteral("--config"), configFile, QStringLiteral("--json"), QStringLiteral("watch"),
                           QStringLiteral("--once")};
    const std::map<QString, QByteArray> before = Files(target);

    disk->fill();
    const CliRun failed = disk->cli(args);
    // The disk is freed right after the run, so the checks below and the file writes after them
    // have room.
    disk->free();
    EXPECT_EQ(failed.exitCode, 1) << qPrintable(failed.err);
    // The whole standard output is parsed as a single JSON object.
    const QJsonObject line = QJsonDocument::fromJson(failed.out.toUtf8()).object();
    EXPECT_EQ(line.value(QStringLiteral("result")).toString(), QStringLiteral("error"));
    // The first write that fails may be the import's lock beside the device folder.
    EXPECT_TRUE(line.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("Błąd zapisu pliku ") + target + u'/'))
        << qPrintable(failed.out);
    EXPECT_TRUE(line.value(QStringLiteral("message")).toString().endsWith(disk->reason())) << qPrintable(failed.out);
    // The failed pass must leave the three existing reports exactly as they were and add no file.
    EXPECT_TRUE(Files(target) == before);

    // What a buffered writer used to leave on a full disk: an empty file, a cut one.
    const QByteArray fifth = ReadBytes(device.dir + QStringLiteral("ecopy/") + ReportPath(5));
    // Report 5 must be longer than 4096 bytes, so that its first 4096 bytes really are a cut-short
    // file.
    ASSERT_GT(fifth.size(), 4096);
    // Report 4 becomes an empty file and report 5 a truncated one, while report 6 is absent. The
    // next pass has to replace both partial files.
    for (const auto &[n, bytes] : {std::pair{4, QByteArray()}, std::pair{5, fifth.left(4096)}}) {
        QFile f(folder + ReportPath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const CliRun done = disk->cli(args);
    EXPECT_EQ(done.exitCode, 0) << qPrintable(done.err);
    const QJsonObject doneLine = QJsonDocument::fromJson(done.out.toUtf8()).object();
    EXPECT_EQ(doneLine.value(QStringLiteral("result")).toString(), QStringLiteral("new"));
    // All three, 4 to 6, count as new: the empty and the cut file are not taken as already
    // downloaded.
    EXPECT_EQ(doneLine.value(QStringLiteral("newFiles")).toInt(), 3);
    // Afterwards all six reports, including the three copied beforehand, must match the device's
    // files byte for byte.
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(ReadBytes(folder + ReportPath(n)), ReadBytes(device.dir + QStringLiteral("ecopy/") + ReportPath(n)))
            << n;
}

// Every output file of the program: on a full disk the old file stays and the run says why.
TEST_F(CliFullDiskTest, OutputFilesKeepTheirOldContent)
{
    // An archive to work from, away from the disk that fills.
    const sim::GeneratedDevice device = generate(QStringLiteral("printer"), 3);
    const QString printerAddress = startPrinter(device);
    ASSERT_FALSE(HasFailure());
    // The source archive is under tmp, not on the disk that fills, so only the output file is
    // affected by the full disk.
    const QString source = tmp.filePath(QStringLiteral("source"));
    // Both imports go into the same source archive: eCopy and fm below are its two device folders.
    for (const char *data : {"ecopy", "fm"}) {
        const CliRun r = Cli({QStringLiteral("--archive"), source, QStringLiteral("import"), QStringLiteral("--device"),
                              QStringLiteral("printer"), QStringLiteral("--data"), QLatin1String(data),
                              QStringLiteral("--range"), QStringLiteral("all"), QStringLiteral("--tcp"),
                              printerAddress});
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    }
    const QString eCopy = source + QStringLiteral("/Talvero/CDData/ABC12345678");
    const QString fm = source + QStringLiteral("/Talvero/FMData/ABC12345678");

    // Each entry gives the file name on the disk and the arguments that precede the output path.
    const struct
    {
        const char *name;
        QStringList args; // the output file is appended
    } outputs[] = {
        {"inventory.csv", {QStringLiteral("inventory"), eCopy, QStringLiteral("--output")}},
        {"export.csv", {QStringLiteral("export"), eCopy, QStringLiteral("--output")}},
        {"report.txt", {QStringLiteral("report"), fm, QStringLiteral("--output")}},
        {"report.pdf", {QStringLiteral("print"), fm, QStringLiteral("--report"), QStringLiteral("--pdf")}},
        {"printout.pdf", {QStringLiteral("print"), eCopy + QStringLiteral("/0001/0002.txt"), QStringLiteral("--pdf")}},
        {"archive.iso",
         {QStringLiteral("--archive"), source, QStringLiteral("burn"), QStringLiteral("--all"), QStringLiteral("--iso")}},
    };
    for (const auto &output : outputs) {
        SCOPED_TRACE(output.name);
        // The output path lies on the disk that TFullDisk fills.
        const QString file = disk->dir() + QLatin1Char('/') + QLatin1String(output.name);
        QFile old(file);
        // The old content is 12 bytes: ten characters plus CR LF. The size check at the end relies
        // on that length.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("stary plik\r\n") == 12);
        old.close();
        // The disk is filled only after the old file has been written, so that file stays
        // complete.
        disk->fill();
        const CliRun failed = disk->cli(output.args + QStringList{file});
        disk->free();
        expectWriteFailure(failed, file);
        // Only the old file may remain on the disk, with no temporary or partial file beside it.
        EXPECT_EQ(Names(Files(disk->dir())), QStringList{QLatin1Char('/') + QLatin1String(output.name)});
        EXPECT_EQ(ReadBytes(file), QByteArray("stary plik\r\n"));

        const CliRun written = disk->cli(output.args + QStringList{file});
        EXPECT_EQ(written.exitCode, 0) << qPrintable(written.err);
        // Output longer than the 12 old bytes shows that the new file replaced the old one.
        EXPECT_GT(ReadBytes(file).size(), 12);
        // Removed so that the next entry's Names check finds only its own file.
        QFile::remove(file);
    }
}

// As the core utilities do: what the program printed must have reached its standard output.
TEST(CliStandardOutput, OutputThatCannotBeWrittenFailsTheRun)
{
    // Writes to /dev/full fail with "no space left on device".
    ASSERT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
    const QString card = QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678");
    const QStringList runs[] = {
        {QStringLiteral("--help")},
        {QStringLiteral("--version")},
        {QStringLiteral("list"), card},
        {QStringLiteral("search"), card},
        {QStringLiteral("show"), card + QStringLiteral("/0001/0001.txt")},
    };
    for (const QStringList &args : runs) {
        SCOPED_TRACE(qPrintable(args.join(QLatin1Char(' '))));
        // Each run must first succeed normally, so the failure below comes only from standard
        // output.
        ASSERT_EQ(Cli(args).exitCode, 0);
        const CliRun r = RunProgram(QStringLiteral("velmor-cli"), args, 60000,
                                    [](QProcess &p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); });
        EXPECT_EQ(r.exitCode, 1);
        // Standard error must carry exactly this one line, with the system's reason.
        EXPECT_EQ(r.err, QStringLiteral("Błąd zapisu na standardowe wyjście: Brak miejsca na urządzeniu\n"));
    }
}
