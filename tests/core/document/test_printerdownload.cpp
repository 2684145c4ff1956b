// The printer download flow end to end: a generated device in the printer simulator, the
// driver over TCP or a pseudo-terminal opened through the connection sequence, and the data
// set's OpenData as the import wizard runs it.
#include "foldersnapshot.h"
#include "archive/archivelayout.h"
#include "archive/deviceinfo.h"
#include "archive/fmrecord.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/importchoice.h"
#include "document/printerconnection.h"
#include "document/printerdownload.h"
#include "document/printermodels.h"
#include "document/printoutsdata.h"
#include "generator/generator.h"
#include "printer/fprinter.h"
#include "printer/printersim.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmor;
using namespace velmor::sim;

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    // Parent folders are made first, so tests can plant files in archive folders that no download
    // has created yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QMap<QString, QByteArray> snapshot(const QString &dir)
{
    return test::FolderSnapshot(dir);
}

// The files of `now` whose contents differ from `before`, and those only one of them has.
std::string changedFiles(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &now)
{
    // The first pass finds files removed or changed, and the second finds files only the new map
    // has. Joined by spaces, an empty result means the two snapshots are identical.
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!now.contains(it.key()) || now.value(it.key()) != it.value())
            changed << it.key();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!before.contains(it.key()))
            changed << it.key();
    return changed.join(QLatin1Char(' ')).toStdString();
}

QList<int> rowNumbers(const TPrintoutsData &data)
{
    QList<int> numbers;
    // A row without a printout number counts as -1, so it still shows in the compared list.
    for (const TPrintoutRow &row : data.Rows())
        numbers << row.PrintoutNo.value_or(-1);
    return numbers;
}

QList<int> numbersFrom(int first, int last)
{
    QList<int> n;
    // Both ends are included: numbersFrom(1, 4) gives 1, 2, 3, 4, and a first number above the
    // last gives an empty list.
    for (int i = first; i <= last; ++i)
        n << i;
    return n;
}

// Each test runs in its own temporary folder. The generator writes the device data to deviceDir,
// and downloads are archived under the folder set as SaveDirectory.
class PrinterDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        deviceDir = tmp.filePath(QStringLiteral("device"));
        config.SaveDirectory = tmp.filePath(QStringLiteral("archive"));
    }

    void TearDown() override
    {
        // Tests with several cases call this themselves to stop one case's simulator before they
        // regenerate the device data and start again.
        if (sim)
            sim->stop();
    }

    GeneratedDevice generate(GeneratorOptions options)
    {
        // The returned description gives tests the generated reports' dates and the cards' report
        // bounds.
        return generateDevice(options, deviceDir);
    }

    void setDeviceValue(const QString &key, const QVariant &value)
    {
        // Writes into the device.ini the generator left in deviceDir; tests call it after generate
        // and before start.
        QSettings s(deviceDir + QStringLiteral("/device.ini"), QSettings::IniFormat);
        s.setValue(QStringLiteral("device/") + key, value);
    }

    void removeDeviceFile(const QString &relative)
    {
        // Paths are relative to the device's ecopy folder, and a file that cannot be removed is
        // reported with its name.
        ASSERT_TRUE(QFile::remove(deviceDir + QStringLiteral("/ecopy/") + relative)) << relative.toStdString();
    }

    // Starts the simulator and a driver on it, opened as the main window opens its port.
    void start(bool pty = false, int portSpeed = 115200)
    {
        PrinterSimOptions opt;
        opt.dataDir = deviceDir;
        opt.usePty = pty;
        opt.ptyLink = tmp.filePath(QStringLiteral("printer-link"));
        opt.seconds = 120;
        // The faults are copied in here, so a test sets them before calling start.
        opt.device.faults = faults;
        // The simulator hands each line to this callback, and simReceived reads the same list, so
        // both take simLogMutex.
        opt.log = [this](const QString &line) {
            const QMutexLocker lock(&simLogMutex);
            simLog << line;
        };
        sim = std::make_unique<PrinterSimulator>(opt);
        QString error;
        // A simulator that cannot start ends the setup with its own error text.
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();

        config.Timeout = 3000;
        // A pseudo-terminal is reached as a serial port by its path and speed, and the TCP server
        // by local host and port.
        if (pty) {
            config.PortTypeID = 0;
            config.PortName = sim->portPath();
            config.PortSpeed = portSpeed;
        } else {
            config.PortTypeID = 1;
            config.TCPHost = QStringLiteral("127.0.0.1");
            config.TCPPort = sim->tcpPort();
        }
        // Each object below holds a reference to the ones made before it. The link wraps the
        // driver, the connection uses the configuration, the link and the unwired cash register,
        // and the flow drives the same driver.
        printer = std::make_unique<TFPrinter>(logger, prompt, TPrinterLinkFactory(), TFPrinterConfig::from(config));
        link = std::make_unique<TPrinterConnection>(*printer);
        connection = std::make_unique<TConnection>(config, *link, cashRegister);
        connection->ApplyConfig();
        flow = std::make_unique<TPrinterDownloadFlow>(*printer);
    }

    std::unique_ptr<TPrintoutsData> newData()
    {
        // The data set gets the download flow and the driver's cancel token, and every status text
        // it reports is collected for the checks.
        auto data = std::make_unique<TPrintoutsData>(config, prompt, &logger);
        data->AddDownloadFlow(flow.get());
        data->SetCancelToken(&printer->cancelToken());
        data->OnUpdateStatus = [this](const QString &, const QString &text, int) { statuses << text;};
        return data;
    }

    // The wizard's run: choices, the link, OpenData.
    std::unique_ptr<TPrintoutsData> run(const TImportChoices &choices)
    {
        auto data = newData();
        RunImport(choices, *data,
                  [this](bool forPrinter) { connection->OpenPort(config.PortName.toLatin1(), forPrinter); });
        return data;
    }

    // A run that must end with an error: its message (empty when there was none).
    QString runFailing(TPrintoutsData &data, const TImportChoices &choices)
    {
        try {
            RunImport(choices, data,
                      [this](bool forPrinter) { connection->OpenPort(config.PortName.toLatin1(), forPrinter); });
        } catch (const Exception &e) {
            return e.message();
        }
        // Reaching here means RunImport returned normally, which every caller counts as a failure.
        ADD_FAILURE() << "no error";
        return QString();
    }

    // "Nowe dane" from the fiscal memory. The wizard offers only "Wszystko" there; a data set
    // opened otherwise may still ask for it.
    std::unique_ptr<TPrintoutsData> runNewFiscalMemory()
    {
        auto data = newData();
        // Setting the source and OnlyNew directly skips PrepareImport, which for fiscal memory
        // sets FullRange and clears OnlyNew.
        data->FSourceIndex = PrinterFiscalMemory;
        data->OnlyNew = true;
        // The port is opened for the printer, as RunImport does before a printer run.
        connection->OpenPort(config.PortName.toLatin1(), true);
        data->OpenData();
        return data;
    }

    static TImportChoices choices(TImportData what, TImportRange range = irAll)
    {
        // Always the printer; the range defaults to irAll.
        TImportChoices c;
        c.Device = TImportDevice::Printer;
        c.Data = what;
        c.Range = range;
        return c;
    }

    QString eCopyDir(const QByteArray &no = "ABC12345678") const
    {
        // The archive folder for electronic copies ends in a slash, so file names can be appended
        // directly. The default number is the one the checks expect from every generated device.
        return config.GetDataPath() + QStringLiteral("CDData/") + QString::fromLatin1(no) + QLatin1Char('/');
    }
    QString fmDir(const QByteArray &no = "ABC12345678") const
    {
        // Same layout as eCopyDir, but for the fiscal memory records.
        return config.GetDataPath() + QStringLiteral("FMData/") + QString::fromLatin1(no) + QLatin1Char('/');
    }
    bool simReceived(const QString &text)
    {
        const QMutexLocker lock(&simLogMutex);
        for (const QString &line : simLog)
            if (line.contains(text))
                return true;
        return false;
    }

    QTemporaryDir tmp;
    QString deviceDir;
    PrinterFaults faults;
    TConfig config;
    TLogger logger;
    ScriptedPrompt prompt;
    // Members are destroyed in reverse order. The flow and connection go before the link, cash
    // register and driver they refer to, and the simulator outlives the driver that talks to it.
    std::unique_ptr<PrinterSimulator> sim;
    std::unique_ptr<TFPrinter> printer;
    std::unique_ptr<TPrinterConnection> link;
    TUnwiredCashRegisterConnection cashRegister;
    std::unique_ptr<TConnection> connection;
    std::unique_ptr<TPrinterDownloadFlow> flow;
    QStringList statuses;
    QMutex simLogMutex;
    QStringList simLog;
};

GeneratorOptions smallDevice(int reports = 8, int cards = 1)
{
    // Two receipts a day; reports and cards vary by test.
    GeneratorOptions o;
    o.reports = reports;
    o.cards = cards;
    o.receiptsPerDay = 2;
    return o;
}

} // namespace

// The settings dialog's values reach the driver; the transfer bounds it was made with stay.
TEST(PrinterConnection, DriverSettingsFromTheConfigurationKeepTheTransferBounds)
{
    // ECopyMaxBlocks is set only when the driver is made. The configuration carries the other
    // three values, and applying it must leave 7 in place.
    TLogger log;
    ScriptedPrompt prompt;
    TFPrinterConfig made;
    made.ECopyMaxBlocks = 7;
    TFPrinter printer(log, prompt, {}, made);
    TPrinterConnection connection(printer);
    TConfig config;
    config.Timeout = 2500;
    config.BigPackets = true;
    config.K17Mode = true;
    connection.ApplyDriverSettings(config);
    EXPECT_EQ(printer.Config().Timeout, 2500);
    EXPECT_TRUE(printer.Config().BigPackets);
    EXPECT_TRUE(printer.Config().K17Mode);
    EXPECT_EQ(printer.Config().ECopyMaxBlocks, 7);
}

TEST(PrinterProgressText, BytesAndKilobytes)
{
    // The first argument is the speed and the second the bytes sent. 2048 bytes show as 2kB while
    // 1023 stay in bytes, and a speed of 10239 stays in B/s while 20480 shows as 20 kB/s.
    EXPECT_EQ(ProgressText(300, 2048), QStringLiteral("Przesłano: 2kB , 300 B/s"));
    EXPECT_EQ(ProgressText(20480, 1023), QStringLiteral("Przesłano: 1023B , 20 kB/s"));
    EXPECT_EQ(ProgressText(10239, 1024), QStringLiteral("Przesłano: 1kB , 10239 B/s"));
}

TEST_F(PrinterDownloadTest, ElectronicCopyByNumbersStoresFilesIdFilesAndCardList)
{
    // Eight reports on two cards, asked for by numbers 6 to 7.
    generate(smallDevice(8, 2));
    start();
    TImportChoices c = choices(TImportData::ECopy, irByNumbers);
    c.FromNoText = QStringLiteral("6");
    c.ToNoText = QStringLiteral("7");
    auto data = run(c);

    // Only the asked reports are fetched: 0006 is archived and 0005 is not.
    EXPECT_EQ(rowNumbers(*data), (QList<int>{6, 7}));
    EXPECT_TRUE(data->NewData());
    EXPECT_EQ(data->SaveFilePath(), eCopyDir());
    EXPECT_TRUE(QFile::exists(eCopyDir() + QStringLiteral("0001/0006.txt")));
    EXPECT_FALSE(QFile::exists(eCopyDir() + QStringLiteral("0001/0005.txt")));
    // The ID file is archived byte for byte as the device serves it.
    EXPECT_EQ(readAll(eCopyDir() + QStringLiteral("id.txt")), readAll(deviceDir + QStringLiteral("/ecopy/id.txt")));
    EXPECT_EQ(readAll(eCopyDir() + QStringLiteral("0001/0007.txt")),
              readAll(deviceDir + QStringLiteral("/ecopy/0001/0007.txt")));
    // Two cards and the entry after the last one.
    EXPECT_EQ(data->CardList(), (QStringList{QStringLiteral("Wszystkie"), QStringLiteral("Karta nr 1"),
                                             QStringLiteral("Karta nr 2"), QStringLiteral("Karta nr 3")}));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Pobieranie pliku id")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Pobieranie pliku z historią")));
    EXPECT_TRUE(std::any_of(statuses.cbegin(), statuses.cend(),
                            [](const QString &s) { return s.startsWith(QStringLiteral("Przesłano: ")); }))
        << statuses.join(QLatin1Char('|')).toStdString();
    // Koniec closes the statuses of every run here, the failing runs below included.
    EXPECT_EQ(statuses.last(), QStringLiteral("Koniec"));
    // No staging leftovers beside the archived files.
    for (const QString &name : snapshot(eCopyDir()).keys())
        EXPECT_FALSE(name.endsWith(QLatin1String(".part"))) << name.toStdString();
}

TEST_F(PrinterDownloadTest, ElectronicCopyByDatesStopsAfterTheLastDate)
{
    const GeneratedDevice dev = generate(smallDevice(8));
    start();
    TImportChoices c = choices(TImportData::ECopy, irByDates);
    // Zero-based indexes 2 and 4 are reports 3 and 5, so the rows are 3, 4 and 5.
    c.FromDate = dev.reports[2].date.date();
    c.ToDate = dev.reports[4].date.date();
    auto data = run(c);
    EXPECT_EQ(rowNumbers(*data), (QList<int>{3, 4, 5}));
    // Report 6 was fetched to learn its date, and ended the run.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Pobieranie raportu nr 6")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Pobieranie raportu nr 7")));
}

TEST_F(PrinterDownloadTest, NewDataAddsOnlyReportsAfterTheArchivedOnes)
{
    generate(smallDevice(8));
    start();
    TImportChoices first = choices(TImportData::ECopy, irByNumbers);
    first.FromNoText = QStringLiteral("1");
    first.ToNoText = QStringLiteral("4");
    // The first run archives reports 1 to 4 on the only card.
    run(first);
    const QByteArray archived = readAll(eCopyDir() + QStringLiteral("0001/0002.txt"));
    ASSERT_FALSE(archived.isEmpty());

    statuses.clear();
    auto data = run(choices(TImportData::ECopy, irNewData));
    // The list holds all eight reports, the archived and the new, but fetching starts at 5 and the
    // archived file 0002 keeps its bytes.
    EXPECT_EQ(rowNumbers(*data), numbersFrom(1, 8));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Pobieranie raportu nr 4")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Pobieranie raportu nr 5")));
    EXPECT_EQ(readAll(eCopyDir() + QStringLiteral("0001/0002.txt")), archived);
}

TEST_F(PrinterDownloadTest, DamagedIdFileFromTheDeviceNeverReplacesAGoodOne)
{
    // With good copies archived, the archive keeps them. With nothing archived, the damaged device
    // copies are what it stores.
    struct Case
    {
        const char *what;
        bool archived;        // a good copy of both files is archived before
        bool deviceCopyKept;  // the damaged copy is then what the archive holds
    } cases[] = {
        {"good copies archived", true, false},
        {"nothing archived", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a stopped simulator, an empty archive and freshly generated device
        // data.
        TearDown();
        QDir(config.GetDataPath()).removeRecursively();
        generate(smallDevice(4, 2));
        const QByteArray good[] = {readAll(deviceDir + QStringLiteral("/ecopy/id.txt")),
                                readAll(deviceDir + QStringLiteral("/ecopy/idhist.txt"))};
        if (c.archived) {
            writeFile(eCopyDir() + QStringLiteral("id.txt"), good[0]);
            writeFile(eCopyDir() + QStringLiteral("idhist.txt"), good[1]);
        }
        // One changed letter inside the signed lines of every entry and of the header.
        QByteArray damaged[2];
        for (int i = 0; i < 2; ++i) {
            const QString name = deviceDir + (i ? QStringLiteral("/ecopy/idhist.txt") : QStringLiteral("/ecopy/id.txt"));
            damaged[i] = readAll(name).replace("Urz", "URZ");
            // The comparison proves the replacement found the text, so the file really changed
            // before it is written back.
            ASSERT_NE(damaged[i], readAll(name));
            writeFile(name, damaged[i]);
        }
        statuses.clear();
        start();
        auto data = run(choices(TImportData::ECopy, irAll));

        EXPECT_TRUE(statuses.contains(QStringLiteral("Pobieranie pliku id")));
        EXPECT_TRUE(statuses.contains(QStringLiteral("Pobieranie pliku z historią")));
        EXPECT_EQ(readAll(eCopyDir() + QStringLiteral("id.txt")), c.deviceCopyKept ? damaged[0] : good[0]);
        EXPECT_EQ(readAll(eCopyDir() + QStringLiteral("idhist.txt")), c.deviceCopyKept ? damaged[1] : good[1]);
        // Neither copy limits the range or fills the card list.
        EXPECT_EQ(data->CardList(), QStringList{QStringLiteral("Wszystkie")});
        EXPECT_EQ(rowNumbers(*data), numbersFrom(1, 4));
    }
}

TEST_F(PrinterDownloadTest, CurrentCardLimitsTheWholeRange)
{
    const GeneratedDevice dev = generate(smallDevice(10, 2));
    start();
    auto data = run(choices(TImportData::ECopy, irAll));
    const GeneratedCard &current = dev.cards.last();
    // The last card starts after report 1, so a run bounded by it must leave report 1 out; the
    // rows run from that card's first report to its last.
    ASSERT_GT(current.firstReport, 1);
    EXPECT_EQ(rowNumbers(*data), numbersFrom(current.firstReport, current.lastReport));
    EXPECT_FALSE(QFile::exists(eCopyDir() + QStringLiteral("0001/0001.txt")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Pobieranie raportu nr 1")));
}

TEST_F(PrinterDownloadTest, MissingReportsSkippedBeforeTheFirstAndEndTheRunAfterIt)
{
    generate(smallDevice(10));
    // Without an ID file the run covers every number; the archived one stays as it was.
    removeDeviceFile(QStringLiteral("id.txt"));
    removeDeviceFile(QStringLiteral("0001/0001.txt"));
    removeDeviceFile(QStringLiteral("0001/0002.txt"));
    removeDeviceFile(QStringLiteral("0001/0006.txt"));
    writeFile(eCopyDir() + QStringLiteral("id.txt"), "old id file");
    start();
    auto data = run(choices(TImportData::ECopy, irAll));
    // Reports 1 and 2 are missing before the first found one and are skipped, and 3 to 5 arrive.
    // Report 6 is asked for, found missing and ends the run, so 7 is never asked.
    EXPECT_EQ(rowNumbers(*data), (QList<int>{3, 4, 5}));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Pobieranie raportu nr 6")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Pobieranie raportu nr 7")));
    // The archived ID file keeps its placeholder text because the device served none.
    EXPECT_EQ(readAll(eCopyDir() + QStringLiteral("id.txt")), QByteArray("old id file"));
}

// A line that breaks or a printer that falls silent is no end of the data: the reports that
// arrived whole stay archived and listed, and the run fails with the reason.
TEST_F(PrinterDownloadTest, LostLinkFailsTheElectronicCopyAndKeepsWhatArrivedWhole)
{
    // The expected rows stop just before the faulted file. A fault in 0005 keeps 1 to 4, one in
    // 0003 keeps 1 and 2, and a fault in idhist.txt, which comes before any report, keeps none.
    struct Case
    {
        const char *what;
        bool pty;
        const char *file;     // the fault hits this file
        bool switchedOff;     // else the line drops
        QList<int> rows;      // archived and listed
        const char *reason;
    } cases[] = {
        {"line dropped during idhist.txt", false, "idhist.txt", false, {}, "połączenie zostało zerwane"},
        {"line dropped during a report", true, "0005.txt", false, {1, 2, 3, 4}, "połączenie zostało zerwane"},
        {"switched off during a report", false, "0003.txt", true, {1, 2}, "drukarka nie odpowiada"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        QDir(config.GetDataPath()).removeRecursively();
        generate(smallDevice(6));
        // Faults are reset first, so the previous case's block setting cannot carry over.
        faults = PrinterFaults();
        faults.faultFile = c.file;
        (c.switchedOff ? faults.silentAtBlock : faults.dropAtBlock) = 1;
        prompt.clear();
        start(c.pty);
        auto data = newData();
        // This handler replaces the one newData set, so it collects the statuses itself as well.
        data->OnUpdateStatus = [this](const QString &, const QString &text, int) {
            statuses << text;
            // From the fault on, the printer never answers: short waits keep the test short.
            if (text == QStringLiteral("Pobieranie raportu nr 3")) {
                TFPrinterConfig shorter = printer->Config();
                shorter.Timeout = 200;
                printer->SetConfig(shorter);
            }
        };
        // The error carries both the case's reason and the faulted file name.
        EXPECT_EQ(runFailing(*data, choices(TImportData::ECopy)),
                  QStringLiteral("Utracono połączenie z urządzeniem: %1 (plik %2)")
                      .arg(QString::fromUtf8(c.reason), QLatin1String(c.file)));
        EXPECT_EQ(rowNumbers(*data), c.rows);
        QStringList archived;
        // Only report files under 0001/ count; the ID files are left out of this comparison.
        for (const QString &name : snapshot(eCopyDir()).keys())
            if (name.startsWith(QLatin1String("0001/")))
                archived << name;
        QStringList expected;
        for (int n : c.rows)
            expected << QStringLiteral("0001/") + ReportFileName(n);
        EXPECT_EQ(archived, expected);
        for (int n : c.rows)
            EXPECT_EQ(readAll(eCopyDir() + ReportRelativePath(n)), readAll(deviceDir + QStringLiteral("/ecopy/") +
                                                                          ReportRelativePath(n)));
        // The run's message says it all: no box per request sent into the broken line.
        EXPECT_EQ(prompt.texts(), QStringList()) << prompt.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(statuses.last(), QStringLiteral("Koniec"));
    }
}

TEST_F(PrinterDownloadTest, ShortUniqueNumberModelAsksUnderTheShortNumber)
{
    GeneratorOptions o = smallDevice(4);
    // The model table checks below mark this version text as a short unique number model.
    o.versionText = "MORVA E/5.00";
    generate(o);
    start();
    auto data = run(choices(TImportData::ECopy, irAll));
    EXPECT_EQ(rowNumbers(*data), numbersFrom(1, 4));
    // The driver must ask with the converted number, split by a dot after eight characters, and
    // never with the full number in that form.
    const QByteArray shortNo = ConvertUniqueNo("ABC12345678");
    EXPECT_TRUE(simReceived(QStringLiteral("1:") + QString::fromLatin1(shortNo.left(8)) + QLatin1Char('.') +
                            QString::fromLatin1(shortNo.mid(8))));
    EXPECT_FALSE(simReceived(QStringLiteral("1:ABC12345.678")));
    // The archive keeps the full number.
    EXPECT_TRUE(QFile::exists(eCopyDir() + QStringLiteral("0001/0004.txt")));
}

TEST_F(PrinterDownloadTest, InternalCopySkipsTheIdFiles)
{
    generate(smallDevice(3));
    start();
    auto data = run(choices(TImportData::InternalCopy, irAll));
    EXPECT_EQ(rowNumbers(*data), numbersFrom(1, 3));
    // The internal copy is stored as .bz files, and its requests carry the 2: prefix with the full
    // number. The ID files are neither fetched nor archived.
    EXPECT_TRUE(QFile::exists(eCopyDir() + QStringLiteral("0001/0003.bz")));
    EXPECT_FALSE(QFile::exists(eCopyDir() + QStringLiteral("id.txt")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Pobieranie pliku id")));
    EXPECT_TRUE(simReceived(QStringLiteral("2:ABC12345.678")));
}

TEST_F(PrinterDownloadTest, CacheIsListedAsOneDumpFile)
{
    generate(smallDevice(3));
    start();
    auto data = run(choices(TImportData::Cache));
    ASSERT_EQ(data->RowCount(), 1);
    // The cache becomes one row pointing at cache.txt in the electronic copy folder, flagged as a
    // dump file.
    EXPECT_EQ(data->Rows().first().File, eCopyDir() + QStringLiteral("cache.txt"));
    EXPECT_TRUE(data->DumpFile());
    EXPECT_EQ(readAll(eCopyDir() + QStringLiteral("cache.txt")), readAll(deviceDir + QStringLiteral("/ecopy/cache.txt")));
}

TEST_F(PrinterDownloadTest, CacheFailureKeepsTheArchivedCache)
{
    GeneratorOptions o = smallDevice(3);
    // A device generated without a cache makes the read fail.
    o.cache = false;
    generate(o);
    writeFile(eCopyDir() + QStringLiteral("cache.txt"), "archived cache");
    start();
    auto data = run(choices(TImportData::Cache));
    EXPECT_EQ(data->RowCount(), 0);
    EXPECT_TRUE(prompt.texts().contains(QStringLiteral("Błąd odczytu z pamięci podręcznej")));
    // The failed read lists nothing and leaves the archived cache.txt untouched.
    EXPECT_EQ(readAll(eCopyDir() + QStringLiteral("cache.txt")), QByteArray("archived cache"));
}

TEST_F(PrinterDownloadTest, LowSpeedQuestionOnlyForQZOnASlowSerialLine)
{
    struct Case
    {
        const char *name;
        bool pty;
        int speed;
        int answer; // mrYes / mrNo, 0: no question expected
        bool rows;
    };
    // Only the serial line at 19200 asks the question; at 57600 and over TCP it never shows. Yes
    // raises the timeout to kLowSpeedTimeout and downloads both reports. No leaves no rows and
    // marks the flow as declined.
    const Case cases[] = {
        {"pty 19200, no", true, 19200, mrNo, false},
        {"pty 19200, yes", true, 19200, mrYes, true},
        {"pty 57600", true, 57600, 0, true},
        {"tcp", false, 0, 0, true},
    };
    const QString question = QStringLiteral("Niska prędkość komunikacji dla tego urządzenia. Kontynuować ?");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        GeneratorOptions o = smallDevice(2);
        o.model = "QZ E";
        o.versionText = "QZ E/3.00";
        generate(o);
        prompt.clear();
        statuses.clear();
        // A yes answer changes config.Timeout, so each case sets it back before the driver is
        // made.
        config.Timeout = 3000;
        start(k.pty, k.speed);
        if (k.answer)
            prompt.queueAnswer(k.answer);
        auto data = run(choices(TImportData::ECopy, irAll));
        EXPECT_EQ(prompt.texts().contains(question), k.answer != 0);
        EXPECT_EQ(data->RowCount(), k.rows ? 2 : 0);
        EXPECT_EQ(statuses.last(), QStringLiteral("Koniec"));
        EXPECT_EQ(config.Timeout, k.answer == mrYes ? TPrinterDownloadFlow::kLowSpeedTimeout : 3000);
        EXPECT_EQ(flow->Declined(), k.answer == mrNo);
        if (k.pty) {
            // The live link settings go back into the configuration.
            connection->SaveSettings(QString());
            EXPECT_EQ(config.PortName, sim->portPath());
            EXPECT_TRUE(connection->CheckConnection());
        }
    }
}

TEST_F(PrinterDownloadTest, FiscalMemoryOfAClosedPrinter)
{
    GeneratorOptions o = smallDevice(6);
    // One reset and one rate change add records beyond the six daily reports. The device is marked
    // closed and reached over a pseudo-terminal.
    o.resets = 1;
    o.rateChanges = 1;
    generate(o);
    setDeviceValue(QStringLiteral("Closed"), true);
    start(true);
    auto data = run(choices(TImportData::FiscalMemory));

    EXPECT_EQ(rowNumbers(*data), numbersFrom(1, 6));
    EXPECT_EQ(data->Rows().first().File, fmDir() + QStringLiteral("0001.txt"));
    // The data set's folder is the archived fiscal memory folder, not the device's.
    EXPECT_EQ(data->DeviceFolder, fmDir());
    TDeviceInfo info;
    ASSERT_TRUE(info.LoadFromFile(fmDir() + QStringLiteral("device.xml")));
    EXPECT_TRUE(info.IsClosed);
    EXPECT_TRUE(info.IsFiscal);
    // 44 is the line length the model table gives for this version text.
    EXPECT_EQ(info.LineLen, 44);
    EXPECT_EQ(info.DailyReportVersion, 0); // "MORVA E/4.03": packet version 3
    // Daily reports carry the rates of the rate change before them, so their sales per rate show.
    for (const char *daily : {"0001.txt", "0006.txt"})
        EXPECT_TRUE(readAll(fmDir() + QLatin1String(daily)).contains("SP.OP.A")) << daily;
    EXPECT_FALSE(data->RangeReportText().isEmpty());
    EXPECT_EQ(readAll(fmDir() + QStringLiteral("range.txt")).isEmpty(), false);
    const QStringList fmr = QDir(fmDir()).entryList({QStringLiteral("*.fmr")}, QDir::Files);
    // There must be at least one record file for each report, the reset and the rate change.
    EXPECT_GE(fmr.size(), 6 + 1 + 1); // reports, a reset and a rate change
    EXPECT_TRUE(statuses.contains(QStringLiteral("Raport nr 6")));
    // The hidden incoming folder used during the download must be gone once the run ends.
    EXPECT_FALSE(QFileInfo::exists(config.GetDataPath() + QStringLiteral("FMData/.ABC12345678.incoming")));

    // The folder opens again as an archived fiscal-memory data set with the same rows.
    TPrintoutsData reopened(config, prompt);
    reopened.FSourceIndex = FMData;
    reopened.DeviceFolder = fmDir();
    reopened.OpenData();
    EXPECT_EQ(rowNumbers(reopened), numbersFrom(1, 6));
}

TEST_F(PrinterDownloadTest, ReopenedFiscalMemoryFolderKeepsTheTextsTheDownloadWrote)
{
    GeneratorOptions o = smallDevice(6);
    o.resets = 1;
    generate(o);
    setDeviceValue(QStringLiteral("Closed"), true);
    // A reset of the older kind: its date shows the time only in the layout the device asks for.
    int resets = 0;
    for (const QString &name : QDir(deviceDir + QStringLiteral("/fm")).entryList(QDir::Files)) {
        const QString path = deviceDir + QStringLiteral("/fm/") + name;
        RFMRecord r;
        LoadFromFMRecFromFile(path, r);
        if (r.RecordType == fmrtRAMReset2013) {
            r.RecordType = fmrtRAMReset;
            SaveFMRecToFile(path, r);
            ++resets;
        }
    }
    ASSERT_EQ(resets, 1);
    start();
    run(choices(TImportData::FiscalMemory));
    const QMap<QString, QByteArray> downloaded = snapshot(fmDir());
    // The device's fiscalisation (07:00, its first rate change) is not report 1's time.
    ASSERT_TRUE(downloaded.value(QStringLiteral("0001.txt")).contains("FISKALIZACJA"));
    TDeviceInfo info;
    ASSERT_TRUE(info.LoadFromFile(fmDir() + QLatin1String(DeviceInfoFileName)));
    ASSERT_TRUE(info.FiscalStartDate.has_value());
    // The stored fiscalisation time is 07:00, taken from the device's first rate change.
    EXPECT_EQ(info.FiscalStartDate->time(), QTime(7, 0));
    EXPECT_FALSE(info.FiscalEndDate.value_or(TDateTime()).isNull());
    EXPECT_EQ(info.ResetFullDateFormat, std::optional(true));

    // Each reopen writes its texts into the same folder, which the snapshots then compare.
    const auto reopen = [this] {
        TPrintoutsData reopened(config, prompt);
        reopened.FSourceIndex = FMData;
        reopened.DeviceFolder = fmDir();
        reopened.OpenData();
        EXPECT_EQ(rowNumbers(reopened), numbersFrom(1, 6));
    };
    reopen();
    QMap<QString, QByteArray> reopened = snapshot(fmDir());
    // The range header states the range asked for: the whole memory by the download, the
    // folder's own reports when opened.
    const QByteArray asked = "Podany Zakres nr:               0       2143";
    const QByteArray found = "Podany Zakres nr:               1          6";
    ASSERT_TRUE(reopened[QLatin1String(RangeFileName)].contains(found));
    reopened[QLatin1String(RangeFileName)].replace(found, asked);
    EXPECT_EQ(changedFiles(downloaded, reopened), "");

    // A record written before the dates were kept still opens, with the records' own dates.
    TDeviceInfo older = info;
    older.FiscalStartDate.reset();
    older.FiscalEndDate.reset();
    older.ResetFullDateFormat.reset();
    older.SaveToFile(fmDir() + QLatin1String(DeviceInfoFileName));
    // The saved file must lack the date keys before the second reopen, or the fallback to the
    // records' own dates would go untested.
    ASSERT_FALSE(readAll(fmDir() + QLatin1String(DeviceInfoFileName)).contains("FiscalStartDate"));
    reopen();
    EXPECT_TRUE(readAll(fmDir() + QStringLiteral("0001.txt")).contains("FISKALIZACJA"));
    EXPECT_FALSE(readAll(fmDir() + QLatin1String(RangeFileName)).isEmpty());
}

TEST_F(PrinterDownloadTest, CancelledFiscalMemoryDownloadLeavesTheArchiveAsItWas)
{
    generate(smallDevice(8));
    start();
    // An empty archive first: nothing of the cancelled run may stay.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QMap<QString, QByteArray> before = snapshot(config.GetDataPath() + QStringLiteral("FMData"));
        auto data = newData();
        // The status handler requests the cancel once report 4 shows, and the queued yes confirms
        // it at the prompt.
        data->OnUpdateStatus = [this, &data](const QString &, const QString &text, int) {
            statuses << text;
            if (text == QStringLiteral("Raport nr 4"))
                data->cancelToken()->cancel();
        };
        prompt.clear();
        prompt.queueAnswer(mrYes);
        RunImport(choices(TImportData::FiscalMemory), *data,
                  [this](bool forPrinter) { connection->OpenPort(config.PortName.toLatin1(), forPrinter); });
        EXPECT_TRUE(flow->Cancelled());
        EXPECT_TRUE(prompt.texts().contains(QStringLiteral("Czy przerwac odczyt?")));
        EXPECT_EQ(data->RowCount(), 0);
        // The archive folder must be exactly as before the run, and the driver's cancel token must
        // read as not cancelled afterwards.
        EXPECT_EQ(snapshot(config.GetDataPath() + QStringLiteral("FMData")), before);
        EXPECT_FALSE(printer->cancelToken().isCancelled());

        // Then a whole set, which the next cancelled run must leave alone.
        auto full = run(choices(TImportData::FiscalMemory));
        EXPECT_EQ(rowNumbers(*full), numbersFrom(1, 8));
    }
}

TEST_F(PrinterDownloadTest, NewFiscalMemoryDataIsAddedToTheArchivedRecords)
{
    GeneratorOptions o = smallDevice(12);
    // Twelve reports, two resets and one rate change.
    o.resets = 2;
    o.rateChanges = 1;
    generate(o);
    start();
    auto whole = run(choices(TImportData::FiscalMemory));
    ASSERT_EQ(rowNumbers(*whole), numbersFrom(1, 12));
    const QMap<QString, QByteArray> complete = snapshot(fmDir());

    // The archive as an earlier download left it, when the device had 8 reports.
    bool after8 = false;
    // Walking the record files in name order, every record after the one of daily report 8 is
    // deleted. The archive then looks like one made when the device held 8 reports.
    for (const QString &name : QDir(fmDir()).entryList({QStringLiteral("????.fmr")}, QDir::Files, QDir::Name)) {
        if (after8) {
            ASSERT_TRUE(QFile::remove(fmDir() + name));
            continue;
        }
        RFMRecord r;
        LoadFromFMRecFromFile(fmDir() + name, r);
        after8 = IsDailyReportType(r.RecordType) && r.ReportNumber.toInt() == 8;
    }
    for (int n = 9; n <= 12; ++n)
        ASSERT_TRUE(QFile::remove(fmDir() + QString::asprintf("%4.4d.txt", n)));
    const QMap<QString, QByteArray> older = snapshot(fmDir());

    statuses.clear();
    auto data = runNewFiscalMemory();
    EXPECT_EQ(rowNumbers(*data), numbersFrom(1, 12));
    // Fetching resumes after the archived data: report 9 is read, report 8 is not.
    EXPECT_FALSE(statuses.contains(QStringLiteral("Raport nr 8")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Raport nr 9")));
    // Every archived record stays as it was, and the set is the one a whole download gives.
    const QMap<QString, QByteArray> merged = snapshot(fmDir());
    for (auto it = older.cbegin(); it != older.cend(); ++it) {
        if (it.key().endsWith(QLatin1String(".fmr"))) {
            EXPECT_EQ(merged.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // After the merge the folder equals the one the whole download gave, and each old record file
    // keeps its bytes.
    EXPECT_EQ(merged, complete);
    for (const TPrintoutRow &row : data->Rows())
        EXPECT_TRUE(QFile::exists(row.File)) << row.File.toStdString();

    // Nothing new: the archive stays as it is and lists the same rows.
    statuses.clear();
    // A second run with nothing new reads no report and changes no file, yet still has its range
    // text.
    auto again = runNewFiscalMemory();
    EXPECT_EQ(rowNumbers(*again), numbersFrom(1, 12));
    EXPECT_EQ(snapshot(fmDir()), complete);
    EXPECT_FALSE(again->RangeReportText().isEmpty());
    EXPECT_EQ(statuses.filter(QStringLiteral("Raport nr ")), QStringList());
}

// "Nowe dane" where an archived record file does not read: the set cannot be continued, so
// the whole fiscal memory is read; a device holding fewer records than the archive leaves it
// as it was, one holding them all replaces it whole.
TEST_F(PrinterDownloadTest, NewFiscalMemoryDataOverADamagedRecordFileReadsTheWholeMemory)
{
    generate(smallDevice(8));
    start();
    auto whole = run(choices(TImportData::FiscalMemory));
    ASSERT_EQ(rowNumbers(*whole), numbersFrom(1, 8));
    const QMap<QString, QByteArray> complete = snapshot(fmDir());
    const QStringList records = QDir(fmDir()).entryList({QStringLiteral("????.fmr")}, QDir::Files, QDir::Name);
    ASSERT_GT(records.size(), 3);
    // The third record file in name order is overwritten so it no longer reads as a record.
    writeFile(fmDir() + records.at(2), "not a record");
    const QMap<QString, QByteArray> damaged = snapshot(fmDir());
    // The simulator is stopped while the served files change and started again afterwards.
    TearDown();
    const QStringList served = QDir(deviceDir + QStringLiteral("/fm")).entryList(QDir::Files, QDir::Name);
    const QString lastServed = deviceDir + QStringLiteral("/fm/") + served.last();
    const QByteArray lastRecord = readAll(lastServed);
    // The device's last record is removed, so it now holds one record fewer than the archive.
    ASSERT_TRUE(QFile::remove(lastServed));
    start();
    auto fewer = newData();
    fewer->FSourceIndex = PrinterFiscalMemory;
    fewer->OnlyNew = true;
    connection->OpenPort(config.PortName.toLatin1(), true);
    try {
        fewer->OpenData();
        ADD_FAILURE() << "a smaller set was taken";
    } catch (const Exception &e) {
        // With fewer records than archived the download stops with this message, and the damaged
        // archive stays exactly as it was.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Urządzenie przesłało mniej rekordów"))) << e.message().toStdString();
    }
    const QMap<QString, QByteArray> kept = snapshot(fmDir());
    EXPECT_TRUE(kept == damaged) << changedFiles(damaged, kept);

    // The device holds everything again: the whole set replaces the damaged one.
    TearDown();
    writeFile(lastServed, lastRecord);
    start();
    statuses.clear();
    auto data = runNewFiscalMemory();
    // Report 1 being read again shows the whole memory was fetched, not only new records.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Raport nr 1")));
    EXPECT_EQ(rowNumbers(*data), numbersFrom(1, 8));
    const QMap<QString, QByteArray> replaced = snapshot(fmDir());
    EXPECT_TRUE(replaced == complete) << changedFiles(complete, replaced);
}

TEST_F(PrinterDownloadTest, InterruptedSwapIsPutBackByTheNextFiscalMemoryDownload)
{
    generate(smallDevice(8));
    start();
    run(choices(TImportData::FiscalMemory));
    const QMap<QString, QByteArray> archived = snapshot(fmDir());
    // The number of exchanges one whole fiscal memory run takes; half of it puts the silence in
    // the middle of the next run.
    const quint64 wholeRun = sim->exchanges();

    // Stopped after the device folder was moved aside; the next download loses its link.
    const QString fm = config.GetDataPath() + QStringLiteral("FMData/");
    ASSERT_TRUE(QDir().rename(fm + QStringLiteral("ABC12345678"), fm + QStringLiteral(".ABC12345678.previous")));
    TearDown();
    faults.silentAfter = int(wholeRun / 2);
    start();
    auto data = newData();
    // The silence falls inside the record loop: a time-out, not a record with unreadable fields.
    EXPECT_EQ(runFailing(*data, choices(TImportData::FiscalMemory)),
              QStringLiteral("Utracono połączenie z urządzeniem: drukarka nie odpowiada"));
    EXPECT_EQ(data->RowCount(), 0);
    EXPECT_EQ(snapshot(fmDir()), archived);
    // Only the device folder remains, hidden entries included, so the moved-aside copy is back in
    // place and nothing else was left.
    EXPECT_EQ(QDir(fm).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ABC12345678")});
}

TEST_F(PrinterDownloadTest, FailedFiscalMemoryDownloadListsNothingAndKeepsTheArchive)
{
    // Three ways to spoil a second fiscal memory download after a good one: a file blocking the
    // swap's aside name, a record limit below the six reports, and a device restarted with one
    // record fewer. Each must list nothing and leave the archive as the first run wrote it.
    struct Case
    {
        const char *what;
        std::function<void()> spoil;
        QString message;
    } cases[] = {
        {"the new set cannot be swapped in",
         [this] { writeFile(config.GetDataPath() + QStringLiteral("FMData/.ABC12345678.previous"), "in the way"); },
         QStringLiteral("Nie można zastąpić folderu ")},
        {"more records than a device holds", [this] { flow->SetMaxFMRecords(5); },
         QStringLiteral("Urządzenie przesłało więcej rekordów pamięci fiskalnej, niż może ich zawierać (5) - odczyt "
                        "przerwany")},
        {"fewer records than archived",
         [this] {
             // Stopping first lets the served record be removed while no simulator serves it, then
             // start brings the smaller device back.
             TearDown();
             const QStringList served = QDir(deviceDir + QStringLiteral("/fm")).entryList(QDir::Files, QDir::Name);
             ASSERT_TRUE(QFile::remove(deviceDir + QStringLiteral("/fm/") + served.last()));
             start();
         },
         QStringLiteral("Urządzenie przesłało mniej rekordów pamięci fiskalnej (")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        QDir(config.GetDataPath()).removeRecursively();
        generate(smallDevice(6));
        start();
        run(choices(TImportData::FiscalMemory));
        const QMap<QString, QByteArray> archived = snapshot(fmDir());
        c.spoil();
        auto data = newData();
        // Only each message's fixed beginning is compared.
        EXPECT_TRUE(runFailing(*data, choices(TImportData::FiscalMemory)).startsWith(c.message));
        EXPECT_EQ(data->RowCount(), 0);
        EXPECT_EQ(snapshot(fmDir()), archived);
    }
}

TEST_F(PrinterDownloadTest, OperatorCanChangeTheirMindAboutCancelling)
{
    generate(smallDevice(4));
    start();
    auto data = newData();
    // The cancel is requested once report 2 shows, and the queued no keeps the run going.
    data->OnUpdateStatus = [&data](const QString &, const QString &text, int) {
        if (text == QStringLiteral("Raport nr 2"))
            data->cancelToken()->cancel();
    };
    prompt.queueAnswer(mrNo);
    RunImport(choices(TImportData::FiscalMemory), *data,
              [this](bool forPrinter) { connection->OpenPort(config.PortName.toLatin1(), forPrinter); });
    EXPECT_FALSE(flow->Cancelled());
    EXPECT_EQ(rowNumbers(*data), numbersFrom(1, 4));
    // The run completes as if never interrupted and writes its device.xml.
    EXPECT_TRUE(QFile::exists(fmDir() + QStringLiteral("device.xml")));
}

// ---------------------------------------------------------------- model tables

TEST(PrinterModels, TablesByVersionText)
{
    // Each row gives the answers for one version text. The lower-case "pira plus e/3.00" and the
    // unmatched "SOMETHING 9.99" share every answer except the short number one, which only the
    // former gets.
    struct Case
    {
        const char *version;
        bool invoices, pharmacy, ticket, newVersion, newTax, fmInfo;
        int lineLen, packet;
        bool shortNo;
    };
    const Case cases[] = {
        {"MORVA E/4.03", true, false, false, false, true, true, 44, 3, false},
        {"MORVA E/5.00", true, false, false, true, true, true, 44, 4, true},
        {"MORVA A E/2.01", true, true, false, false, true, true, 44, 3, false},
        {"QZ E/3.00", true, false, false, false, true, true, 44, 5, true},
        {"QZ E/2.00", true, false, false, false, true, true, 44, 4, true},
        {"QZ B E/1.00", true, false, true, true, true, true, 44, 3, false},
        {"TIRS LAN E/4.00", true, false, false, true, true, true, 42, 5, true},
        {"TIRS/2.00", false, false, false, false, false, false, 48, 1, false},
        {"TELU A LAN E/1.00", true, true, false, false, true, true, 42, 2, false},
        {"TELU/3.00", true, false, false, true, true, true, 48, 4, true},
        {"KORLE LAN E/1.00", false, false, false, true, true, true, 48, 4, true},
        {"TROX/1.00", true, false, false, true, true, true, 44, 4, true},
        {"DALBE LAN E/1.00", false, false, false, true, true, true, 42, 4, true},
        {"VINT E/4.00", false, false, false, true, true, true, 42, 4, true},
        {"pira plus e/3.00", false, false, false, false, false, false, 44, 1, true},
        {"SOMETHING 9.99", false, false, false, false, false, false, 44, 1, false},
    };
    for (const Case &k : cases) {
        const QString v = QString::fromLatin1(k.version);
        SCOPED_TRACE(k.version);
        EXPECT_EQ(GetInvoicesSupport(v), k.invoices);
        EXPECT_EQ(GetIsPharmacyVersion(v), k.pharmacy);
        EXPECT_EQ(GetIsTicketVersion(v), k.ticket);
        EXPECT_EQ(GetIsNewVersion(v), k.newVersion);
        EXPECT_EQ(GetUseNewTaxCalculation(v), k.newTax);
        EXPECT_EQ(GetDeviceSupportsFiscalMemoryInfo(v), k.fmInfo);
        EXPECT_EQ(GetLineLength(v), k.lineLen);
        EXPECT_EQ(GetSupportedPacketVersion(v), k.packet);
        EXPECT_EQ(IsShortUniqueNoModel(v), k.shortNo);
    }
}

TEST(PrinterModels, NameNeedingANumberWithoutOneRaises)
{
    // A name that needs a version number but has none throws EConvertError with this fixed
    // message.
    try {
        GetIsNewVersion(QStringLiteral("TIRS"));
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Currency format exception"));
    }
    EXPECT_THROW(GetSupportedPacketVersion(QStringLiteral("TIRS LAN E")), EConvertError);
    // Tests that need no number, or match no name, do not ask for one.
    EXPECT_TRUE(GetInvoicesSupport(QStringLiteral("TIRS LAN E")));
    // Line length and invoice support come from the name alone, and an unknown name gives false
    // without throwing.
    EXPECT_EQ(GetLineLength(QStringLiteral("TIRS")), 48);
    EXPECT_FALSE(GetIsNewVersion(QStringLiteral("UNKNOWN")));
    // Polish letters keep their case; ASCII letters are upper-cased.
    EXPECT_EQ(UpperVersionText(QStringLiteral("qz e/ł 2.00")), QStringLiteral("QZ E/ł 2.00"));
}
