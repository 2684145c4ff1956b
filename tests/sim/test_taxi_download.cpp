// The taximeter download end to end: a generated taximeter in the simulator, the printer
// driver's link over TCP or a pseudo-terminal, and the data set's OpenData as the import
// wizard runs it. The faults are the ones the reader's rules must survive.
#include "simfixture.h"

#include "generator/taxigenerator.h"
#include "taxi/taxisim.h"

#include "archive/archivelayout.h"
#include "archive/deviceinfo.h"
#include "archive/fmrecord.h"
#include "common/codepage.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/connection.h"
#include "document/importchoice.h"
#include "document/printerconnection.h"
#include "document/printoutsdata.h"
#include "document/taxidownload.h"
#include "printer/fprinter.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmor;
using namespace velmor::sim;
using velmor::sim::test::FolderSnapshot;

namespace {

// Returns an empty array if the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the whole chain: the generated device in deviceDir, the simulator serving it, and the
// driver objects built by start() in order (printer, link, connection, flow), each taking the one
// before by reference. Members are destroyed in reverse order, so the flow and connection go
// before the printer they use, and tmp, declared first, outlives everything that writes into it.
class TaxiDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        deviceDir = tmp.filePath(QStringLiteral("taxi"));
        // The archive goes inside the temporary folder; fmDir() is derived from the config's data
        // path.
        config.SaveDirectory = tmp.filePath(QStringLiteral("archive"));
    }

    void TearDown() override
    {
        // sim is null when a test never reached start(), so it is checked first.
        if (sim)
            sim->stop();
    }

    // The result is kept in device, so tests can compare stored records with device.records.
    TaxiDeviceData generate(TaxiGeneratorOptions o = {}) { return device = generateTaxiDevice(o, deviceDir); }

    // The simulator and a driver opened on it the way the main window opens its port.
    void start(const TaxiFaults &faults = {}, bool pty = false)
    {
        TaxiSimOptions opt;
        opt.dataDir = deviceDir;
        opt.usePty = pty;
        opt.ptyLink = tmp.filePath(QStringLiteral("taxi-link"));
        opt.seconds = 120;
        opt.resendMs = 1000;
        opt.faults = faults;
        // The simulator's log lines collect in simLog under simLogMutex; tests search them for
        // markers such as a cut-short record.
        opt.log = [this](const QString &line) {
            const QMutexLocker lock(&simLogMutex);
            simLog << line;
        };
        sim = std::make_unique<TaxiSimulator>(opt);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();

        // The device repeats a packet after 1 s: within the second wait of 700 ms that
        // follows a packet cut short.
        config.Timeout = 700;
        // The pseudo-terminal route uses port type 0 and the simulator's device path as the port
        // name. TCP uses type 1 with the simulator's host and port, leaving PortName as
        // configured.
        if (pty) {
            config.PortTypeID = 0;
            config.PortName = sim->portPath();
        } else {
            config.PortTypeID = 1;
            config.TCPHost = QStringLiteral("127.0.0.1");
            config.TCPPort = sim->tcpPort();
        }
        printer = std::make_unique<TFPrinter>(logger, prompt, TPrinterLinkFactory(), TFPrinterConfig::from(config));
        link = std::make_unique<TPrinterConnection>(*printer);
        connection = std::make_unique<TConnection>(config, *link, cashRegister);
        connection->ApplyConfig();
        connection->OpenPort(config.PortName.toLatin1(), true);
        // The flow is built last, over the same printer the connection has opened.
        flow = std::make_unique<TTaxiDownloadFlow>(*printer);
    }

    // Each call gives a fresh data set wired to the fixture's flow and the printer's cancel token.
    // Every status text is appended to statuses, so tests can check the last one.
    std::unique_ptr<TPrintoutsData> newData()
    {
        auto data = std::make_unique<TPrintoutsData>(config, prompt, &logger);
        data->AddDownloadFlow(flow.get());
        data->SetCancelToken(&printer->cancelToken());
        data->OnUpdateStatus = [this](const QString &, const QString &text, int) { statuses << text; };
        return data;
    }

    static TImportChoices taxiChoices()
    {
        TImportChoices c;
        c.Device = TImportDevice::Taximeter;
        return c;
    }

    std::unique_ptr<TPrintoutsData> run()
    {
        auto data = newData();
        RunImport(taxiChoices(), *data, {});
        return data;
    }

    // Expects the import to throw. The data set must then hold no rows, and the message is
    // returned for comparison. If nothing is thrown, a failure is recorded and an empty string is
    // returned, so the caller's message check fails too.
    QString runFailing()
    {
        auto data = newData();
        try {
            RunImport(taxiChoices(), *data, {});
        } catch (const Exception &e) {
            EXPECT_EQ(data->RowCount(), 0);
            return e.message();
        }
        ADD_FAILURE() << "no error";
        return QString();
    }

    // The folder the download writes for the generated taximeter, under the configured data path.
    QString fmDir() const { return config.GetDataPath() + QStringLiteral("FMData/TAX12345678/"); }

    // Reads every .fmr file in name order (QDir::Name). The tests take that order to be the
    // device's record order.
    QList<RFMRecord> storedRecords() const
    {
        QList<RFMRecord> records;
        for (const QString &name : QDir(fmDir()).entryList({QStringLiteral("*.fmr")}, QDir::Files, QDir::Name)) {
            RFMRecord r;
            LoadFromFMRecFromFile(fmDir() + name, r);
            records << r;
        }
        return records;
    }

    // A row without a printout number shows as -1, so it still appears in the compared list.
    static QList<int> rowNumbers(const TPrintoutsData &data)
    {
        QList<int> n;
        for (const TPrintoutRow &row : data.Rows())
            n << row.PrintoutNo.value_or(-1);
        return n;
    }

    QTemporaryDir tmp;
    QString deviceDir;
    TaxiDeviceData device;
    TConfig config;
    TLogger logger;
    ScriptedPrompt prompt;
    TUnwiredCashRegisterConnection cashRegister;
    std::unique_ptr<TaxiSimulator> sim;
    std::unique_ptr<TFPrinter> printer;
    std::unique_ptr<TPrinterConnection> link;
    std::unique_ptr<TConnection> connection;
    std::unique_ptr<TTaxiDownloadFlow> flow;
    QStringList statuses;
    QMutex simLogMutex;
    QStringList simLog;
};

} // namespace

TEST_F(TaxiDownloadTest, NewerFirmwareOverTcp)
{
    TaxiGeneratorOptions o;
    o.reports = 6;
    o.resets = 2;
    o.rateChanges = 1;
    generate(o);
    start();
    const auto data = run();

    // The first row's file is the first report's text file in the device folder.
    EXPECT_EQ(rowNumbers(*data), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(data->Rows().at(0).File, fmDir() + QStringLiteral("0001.txt"));
    // Every record stored, in the device's order.
    const QList<RFMRecord> records = storedRecords();
    ASSERT_EQ(records.size(), device.records.size());
    EXPECT_EQ(records.first().RecordType, fmrtPTUChange);
    // Each daily report that follows one or more resets must carry ResetCount "1", and the counter
    // then restarts. For example, the sequence reset, reset, report still expects "1". Reports
    // with no reset before them are not checked.
    int resetsSeen = 0;
    for (const RFMRecord &r : records) {
        if (r.RecordType == fmrtRAMReset2013)
            ++resetsSeen;
        if (r.RecordType == fmrtNewDailyReport && resetsSeen > 0) {
            EXPECT_EQ(r.ResetCount, QByteArray("1")) << r.ReportNumber.toStdString();
            resetsSeen = 0;
        }
    }
    // Report 1 takes the start of fiscal mode from the fiscal information.
    const auto first = std::find_if(records.begin(), records.end(),
                                    [](const RFMRecord &r) { return r.ReportNumber == "1"; });
    ASSERT_NE(first, records.end());
    EXPECT_EQ(first->FiscalizationDate, *TDateTime::encode(2014, 1, 1, 8, 0));

    TDeviceInfo info;
    // The device info file is written next to the records in the same folder.
    ASSERT_TRUE(info.LoadFromFile(fmDir() + QLatin1String(DeviceInfoFileName)));
    EXPECT_TRUE(info.TaxiVersion);
    EXPECT_EQ(info.DailyReportVersion, 2);
    EXPECT_TRUE(info.NewCalcTax);
    EXPECT_EQ(info.LineLen, 48);
    EXPECT_EQ(info.NIP, QStringLiteral("5260250274"));

    // The daily texts in the taximeter variant.
    const QString report = fromCp1250(readAll(fmDir() + QStringLiteral("0002.txt")));
    EXPECT_TRUE(report.contains(QStringLiteral("SP.OP.CR-ryczałt"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("RYCZAŁT")));
    EXPECT_TRUE(report.contains(QStringLiteral("Rozpoczęcie sprzedaży:")));
    EXPECT_TRUE(data->RangeReportText().contains(QStringLiteral("ŁĄCZNY RAPORT OKRESOWY")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Koniec"));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Raport nr 6")));
}

// Older firmware, with one reset, over the pseudo-terminal route instead of TCP.
TEST_F(TaxiDownloadTest, OlderFirmwareOverAPseudoTerminal)
{
    TaxiGeneratorOptions o;
    o.reports = 3;
    o.resets = 1;
    o.newFirmware = false;
    generate(o);
    start({}, true);
    const auto data = run();
    EXPECT_EQ(rowNumbers(*data), (QList<int>{1, 2, 3}));
    const QList<RFMRecord> records = storedRecords();
    ASSERT_EQ(records.size(), device.records.size());
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const RFMRecord &r) { return r.RecordType == fmrtRAMReset; }));
    TDeviceInfo info;
    ASSERT_TRUE(info.LoadFromFile(fmDir() + QLatin1String(DeviceInfoFileName)));
    EXPECT_EQ(info.DailyReportVersion, 0);
    EXPECT_TRUE(info.NewCalcTax); // 45000
    // No fiscal-information request below the second layout.
    EXPECT_FALSE(simLog.contains(QStringLiteral("request 132")));
}

// Calls OpenData directly with a number range from 2 to 4. The rows must be exactly 2, 3 and 4,
// and the simulator must have received one EOT, which ended the transfer when a report above the
// range arrived.
TEST_F(TaxiDownloadTest, ReportAboveTheRangeEndsTheTransferWithEot)
{
    TaxiGeneratorOptions o;
    o.reports = 6;
    o.resets = 0;
    o.rateChanges = 0;
    generate(o);
    start();
    auto data = newData();
    data->FSourceIndex = CorvaTaxiTransmission;
    data->RangeType = rtFromNumber;
    data->FromNo = 2;
    data->ToNo = 4;
    data->OpenData();
    EXPECT_EQ(rowNumbers(*data), (QList<int>{2, 3, 4}));
    EXPECT_EQ(sim->eotsReceived(), 1);
}

// A closed device adds an end-of-fiscal-mode record between the two reports, dated from the device
// data.
TEST_F(TaxiDownloadTest, ClosingReportAddsTheEndOfFiscalMode)
{
    TaxiGeneratorOptions o;
    o.reports = 2;
    o.resets = 0;
    o.rateChanges = 0;
    o.closed = true;
    generate(o);
    start();
    run();
    const QList<RFMRecord> records = storedRecords();
    ASSERT_EQ(records.size(), 4); // rates, report 1, end of fiscal mode, report 2
    EXPECT_EQ(records.at(2).RecordType, fmrtEndOfData);
    EXPECT_EQ(records.at(2).Date, *TDateTime::encode(2014, 1, 3, 22, 0));
    EXPECT_EQ(records.at(3).RecordType, fmrtNewDailyReport);
}

TEST_F(TaxiDownloadTest, RepeatedRecords)
{
    TaxiGeneratorOptions o;
    o.reports = 3;
    o.resets = 1;
    o.rateChanges = 0;
    generate(o);
    // Records: rates, report 1, reset, report 2, report 3. A repeated daily report is stored
    // once; a repeated reset twice, as the device sent it.
    for (int repeated : {2, 3}) {
        SCOPED_TRACE(repeated);
        // The archive is cleared on each pass, so the counts come from this pass only.
        QDir(config.GetDataPath()).removeRecursively();
        TaxiFaults f;
        f.repeatRecord = repeated;
        start(f);
        run();
        const QList<RFMRecord> records = storedRecords();
        const auto resets = std::count_if(records.begin(), records.end(),
                                          [](const RFMRecord &r) { return IsResetType(r.RecordType); });
        EXPECT_EQ(records.size(), repeated == 2 ? 5 : 6);
        EXPECT_EQ(resets, repeated == 2 ? 1 : 2);
        // The simulator must be stopped and waited for before start() replaces it on the next
        // pass.
        sim->stop();
        sim->wait();
    }
}

// A transfer that breaks leaves the archived set as it was, and reports why.
TEST_F(TaxiDownloadTest, FailuresKeepTheArchivedSet)
{
    TaxiGeneratorOptions o;
    o.reports = 4;
    generate(o);
    start();
    run();
    // A name-to-contents map of the archive after one good download; every failure below must
    // leave it byte for byte the same.
    const QMap<QString, QByteArray> archived = FolderSnapshot(fmDir());
    ASSERT_FALSE(archived.isEmpty());
    sim->stop();
    sim->wait();

    struct Case
    {
        const char *name;
        TaxiFaults faults;
        QString message;
    };
    TaxiFaults silentMidway;
    silentMidway.silentAfterRecords = 3;
    TaxiFaults refused;
    refused.badCheckRequest = 4; // 131, 113, 132, then the record request
    TaxiFaults silent;
    silent.silent = true;
    TaxiFaults noVersion;
    noVersion.noVersion = true;
    const Case cases[] = {
        {"silent midway", silentMidway,
         QStringLiteral("Urządzenie przestało odpowiadać w trakcie transmisji - odczyt przerwany.")},
        {"request refused", refused, QStringLiteral("Urządzenie nie zaakceptowało przesłanych danych.")},
        {"silent device", silent, QStringLiteral("Brak numeru unikatowego lub komunikacji")},
        {"no version", noVersion, QStringLiteral("Brak numeru unikatowego lub komunikacji")},
    };
    // The archive is not cleared between cases, so each failing download runs against the existing
    // set and must not overwrite it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.faults);
        EXPECT_EQ(runFailing(), c.message);
        EXPECT_EQ(FolderSnapshot(fmDir()), archived);
        sim->stop();
        sim->wait();
    }

    // The whole memory sent, but shorter than the archived set.
    o.reports = 2;
    // The device folder is cleared first, so the generator writes a shorter memory from scratch.
    ASSERT_TRUE(QDir(deviceDir).removeRecursively());
    generate(o);
    start();
    // The device sends all its records, but they are fewer than those already archived, so the
    // import is refused and the set is kept.
    EXPECT_TRUE(runFailing().startsWith(QStringLiteral("Urządzenie przesłało mniej rekordów pamięci fiskalnej (")));
    EXPECT_EQ(FolderSnapshot(fmDir()), archived);
}

TEST_F(TaxiDownloadTest, PacketCutShortIsReadAgainWhole)
{
    TaxiGeneratorOptions o;
    o.reports = 3;
    o.resets = 1;
    o.rateChanges = 0;
    generate(o);
    start();
    run();
    // Snapshot of a download with no faults, used as the expected result when a packet is cut
    // short.
    const QMap<QString, QByteArray> clean = FolderSnapshot(fmDir());
    sim->stop();
    sim->wait();
    // The archive is cleared so the comparison is with a fresh download, not with files left from
    // the run above.
    QDir(config.GetDataPath()).removeRecursively();

    // Same 1-based numbering as repeatRecord: 2 is report 1 and 3 is the reset after it.
    for (int cut : {2, 3}) { // a daily report and the reset after it
        SCOPED_TRACE(cut);
        TaxiFaults f;
        f.truncateRecord = cut;
        start(f);
        const auto data = run();
        EXPECT_EQ(rowNumbers(*data), (QList<int>{1, 2, 3}));
        EXPECT_EQ(FolderSnapshot(fmDir()), clean);
        // The fragment was not answered; the whole packet was sent once after it.
        EXPECT_TRUE(simLog.contains(QStringLiteral("record %1 cut short").arg(cut)));
        // The sent count equals the device's record count, so the fragment did not count as a sent
        // record.
        EXPECT_EQ(sim->recordsSent(), int(device.records.size()));
        sim->stop();
        sim->wait();
    }
}

// A device with only its fiscal start and no records. The import fails with the no-data message,
// and not even the device info file is written.
TEST_F(TaxiDownloadTest, EmptyMemoryRaisesNoDataAndWritesNothing)
{
    TaxiDeviceData empty;
    empty.fiscalStart = "01-01-2014 08:00";
    empty.save(deviceDir);
    start();
    EXPECT_EQ(runFailing(), QStringLiteral("Brak danych w podanym zakresie."));
    EXPECT_FALSE(QFile::exists(fmDir() + QLatin1String(DeviceInfoFileName)));
}
