// The cash register download flows end to end: a generated register in the simulator, the
// driver over TCP or a pseudo-terminal opened through the connection sequence, and the data
// set's OpenData as the import wizard runs it; then the device faults, each ending in a
// whole archive or a clear error with the archive as it was.
#include "foldersnapshot.h"
#include "archive/deviceinfo.h"
#include "archive/fmrecord.h"
#include "document/autodownload.h"
#include "cash/cashdevice.h"
#include "cashregister/r5device.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/cashconnection.h"
#include "document/cashdownload.h"
#include "document/connection.h"
#include "document/importchoice.h"
#include "document/printoutsdata.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"
#include "cashfaultcases.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

using namespace velmor;
using namespace velmor::sim;

namespace {

QMap<QString, QByteArray> snapshot(const QString &dir)
{
    return test::FolderSnapshot(dir);
}

class CashDownloadTest : public ::testing::Test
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
        if (sim)
            sim->stop();
    }

    void generate(const QByteArray &model = "Korle", const QByteArray &version = "0100", bool nipEx = false,
                  int reports = 6)
    {
        GeneratorOptions o;
        o.reports = reports;
        o.resets = 2;
        o.rateChanges = 1;
        o.currencyChanges = 1;
        o.fiscal = fiscal;
        const GeneratedDevice dev = generateDevice(o, deviceDir);
        TCashOptions c;
        c.model = model;
        c.applVersion = version;
        c.nipEx = nipEx;
        c.shortUniqueNo = shortUniqueNo;
        WriteCashOptions(dev, c);
    }

    void start(bool pty = false)
    {
        CashSimOptions opt;
        opt.dataDir = deviceDir;
        opt.usePty = pty;
        opt.ptyLink = tmp.filePath(QStringLiteral("cash-link"));
        opt.seconds = 120;
        opt.eCopyChunk = 700;
        opt.faults = faults;
        sim = std::make_unique<CashSimulator>(opt);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        if (pty) {
            config.PortTypeID = 0;
            config.PortName = sim->portPath();
            config.PortSpeed = 115200;
        } else {
            config.PortTypeID = 1;
            config.TCPHost = QStringLiteral("127.0.0.1");
            config.TCPPort = sim->tcpPort();
        }
        device = std::make_unique<TR5Device>(logger, prompt);
        TR5Timeouts t;
        t.serialByte = t.networkByte = 1500;
        t.serialAnswer = t.networkAnswer = 2500;
        t.serialPacket = t.networkPacket = 1500;
        t.retransmitPause = 50;
        device->SetTimeouts(t);
        cashLink = std::make_unique<TCashRegisterConnection>(*device);
        connection = std::make_unique<TConnection>(config, printerLink, *cashLink);
        connection->ApplyConfig();
        flow = std::make_unique<TCashDownloadFlow>(*device);
    }

    std::unique_ptr<TPrintoutsData> newData()
    {
        auto data = std::make_unique<TPrintoutsData>(config, prompt, &logger);
        data->AddDownloadFlow(flow.get());
        data->SetCancelToken(&device->cancelToken());
        return data;
    }

    // The wizard's run; the error message, empty when it ended well.
    QString run(TImportData what, std::unique_ptr<TPrintoutsData> *kept = nullptr, TImportRange range = irAll)
    {
        auto data = newData();
        TImportChoices c;
        c.Device = TImportDevice::CashRegister;
        c.Data = what;
        c.Range = range;
        QString message;
        try {
            RunImport(c, *data, [this](bool forPrinter) { connection->OpenPort(config.PortName.toLatin1(), forPrinter); });
        } catch (const Exception &e) {
            message = e.message();
        }
        if (kept)
            *kept = std::move(data);
        return message;
    }

    QString eCopyDir() const { return config.GetDataPath() + QStringLiteral("CDData/ABC12345678/"); }
    QString fmDir() const { return config.GetDataPath() + QStringLiteral("FMData/ABC12345678/"); }

    QTemporaryDir tmp;
    QString deviceDir;
    TConfig config;
    TLogger logger;
    ScriptedPrompt prompt;
    CashFaults faults;
    bool shortUniqueNo = false;
    bool fiscal = true;
    std::unique_ptr<CashSimulator> sim;
    std::unique_ptr<TR5Device> device;
    TUnwiredPrinterConnection printerLink;
    std::unique_ptr<TCashRegisterConnection> cashLink;
    std::unique_ptr<TConnection> connection;
    std::unique_ptr<TCashDownloadFlow> flow;
};

TEST_F(CashDownloadTest, ElectronicCopyByteIdenticalOverTcpAndPty)
{
    generate();
    for (bool pty : {false, true}) {
        SCOPED_TRACE(pty ? "pty" : "tcp");
        start(pty);
        std::unique_ptr<TPrintoutsData> data;
        EXPECT_EQ(run(TImportData::ECopy, &data), QString());
        QMap<QString, QByteArray> device = snapshot(deviceDir + QStringLiteral("/ecopy"));
        device.remove(QStringLiteral("cache.txt"));
        EXPECT_EQ(snapshot(eCopyDir()), device);
        EXPECT_EQ(data->RowCount(), 6);
        EXPECT_EQ(data->CardList().size(), data->IDFileReader().Count() + 1); // and "Wszystkie"
        sim->stop();
        sim.reset();
        QDir(config.GetDataPath()).removeRecursively();
    }
}

TEST_F(CashDownloadTest, FiscalMemoryAndCache)
{
    generate("DalbeLAN E", "0210", true);
    start();
    std::unique_ptr<TPrintoutsData> data;
    EXPECT_EQ(run(TImportData::FiscalMemory, &data), QString());
    EXPECT_EQ(data->RowCount(), 6);
    EXPECT_TRUE(QFile::exists(fmDir() + QStringLiteral("range.txt")));
    TDeviceInfo info;
    ASSERT_TRUE(info.LoadFromFile(fmDir() + QStringLiteral("device.xml")));
    EXPECT_EQ(info.NIP, QStringLiteral("5260250274")); // no end byte or check sum in it
    EXPECT_EQ(info.DailyReportVersion, 2);
    EXPECT_TRUE(QFile::exists(fmDir() + QStringLiteral("0001.fmr")));
    // The register's fiscalisation date and reset date layout come with the set, so opening
    // it rewrites the daily reports as they were.
    EXPECT_FALSE(info.FiscalStartDate.value_or(TDateTime()).isNull());
    EXPECT_EQ(info.ResetFullDateFormat, std::optional(true));
    QMap<QString, QByteArray> downloaded = snapshot(fmDir());
    TPrintoutsData reopened(config, prompt);
    reopened.FSourceIndex = FMData;
    reopened.DeviceFolder = fmDir();
    reopened.OpenData();
    EXPECT_EQ(reopened.RowCount(), 6);
    QMap<QString, QByteArray> now = snapshot(fmDir());
    // The range text's header states the range asked for, which differs.
    downloaded.remove(QStringLiteral("range.txt"));
    now.remove(QStringLiteral("range.txt"));
    EXPECT_EQ(now, downloaded);

    EXPECT_EQ(run(TImportData::Cache), QString());
    QFile cache(deviceDir + QStringLiteral("/ecopy/cache.txt"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    QFile got(eCopyDir() + QStringLiteral("cache.txt"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), cache.readAll());
}

TEST_F(CashDownloadTest, RegisterWithoutUniqueNumberWritesNothing)
{
    generate();
    faults.silentAfter = 0;
    start();
    EXPECT_EQ(run(TImportData::ECopy), QStringLiteral("Brak numeru unikatowego lub komunikacji"));
    EXPECT_FALSE(QDir(config.GetDataPath() + QStringLiteral("CDData")).exists());
}

// Every fault against an archive that holds a whole download already: the run ends with a
// clear error and the archive as it was, or recovers and leaves the same archive.
TEST_F(CashDownloadTest, FaultsLeaveTheArchiveWholeOrUnchanged)
{
    generate();
    start();
    ASSERT_EQ(run(TImportData::ECopy), QString());
    ASSERT_EQ(run(TImportData::FiscalMemory), QString());
    const QMap<QString, QByteArray> before = snapshot(config.GetDataPath());
    sim->stop();
    sim.reset();

    for (const test::CashFaultCase &c : test::CashFaultCases()) {
        SCOPED_TRACE(c.what);
        faults = c.faults;
        start();
        prompt.clear();
        prompt.setDefaultAnswer(c.answer);
        const QString message = run(c.data);
        if (!c.faults.errorCode.isEmpty()) {
            EXPECT_TRUE(prompt.texts().join(QLatin1Char('|')).contains(QStringLiteral("Kasa odesłała kod błędu 17\nBrak papieru")));
        }
        EXPECT_EQ(!message.isEmpty(), c.fails) << message.toStdString();
        EXPECT_EQ(snapshot(config.GetDataPath()), before);
        sim->stop();
        sim.reset();
    }
}

// A register out of fiscal mode, or one that does not answer the status request, has one
// device folder per kind of data under its number, as a fiscal one has, and a whole
// fiscal-memory set smaller than the archived one does not replace it.
TEST_F(CashDownloadTest, RegisterOutOfFiscalModeOrWithoutStatusKeepsItsFoldersAndTheirGuard)
{
    const struct
    {
        const char *what;
        QByteArray model; // empty: no status answer
        bool fiscal;
    } cases[] = {{"out of fiscal mode", "Korle", false}, {"no status answer", "", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(config.GetDataPath()).removeRecursively();
        QDir(deviceDir).removeRecursively();
        fiscal = c.fiscal;
        generate(c.model);
        start();
        ASSERT_EQ(run(TImportData::FiscalMemory), QString());
        EXPECT_TRUE(QFile::exists(fmDir() + QStringLiteral("0001.fmr")));
        ASSERT_EQ(run(TImportData::ECopy), QString());
        // "Nowe dane" finds the archived files where the download put them.
        std::unique_ptr<TPrintoutsData> newData;
        ASSERT_EQ(run(TImportData::ECopy, &newData, irNewData), QString());
        EXPECT_EQ(newData->RowCount(), 6);
        for (const char *kind : {"FMData", "CDData"}) {
            EXPECT_EQ(QDir(config.GetDataPath() + QLatin1String(kind)).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("ABC12345678")})
                << kind;
        }

        // The register's last record is gone (a faulty memory): the archive stays as it was.
        const QMap<QString, QByteArray> archived = snapshot(fmDir());
        sim->stop();
        sim.reset();
        const QStringList records = QDir(deviceDir + QStringLiteral("/fm")).entryList(QDir::Files, QDir::Name);
        ASSERT_TRUE(QFile::remove(deviceDir + QStringLiteral("/fm/") + records.last()));
        start();
        EXPECT_TRUE(run(TImportData::FiscalMemory).startsWith(QStringLiteral("Urządzenie przesłało mniej rekordów")));
        EXPECT_EQ(snapshot(fmDir()), archived);
        sim->stop();
        sim.reset();
    }
}

// "Nowe dane" from the fiscal memory (the wizard offers only "Wszystko" there; a data set
// opened otherwise may still ask for it): the register answers a range with its records
// only, so the whole memory is read and the archived records stay.
TEST_F(CashDownloadTest, NewFiscalMemoryDataKeepsTheArchivedRecords)
{
    generate();
    start();
    ASSERT_EQ(run(TImportData::FiscalMemory), QString());
    const QMap<QString, QByteArray> complete = snapshot(fmDir());
    // The archive as a download before the last two reports left it.
    bool after4 = false;
    for (const QString &name : QDir(fmDir()).entryList({QStringLiteral("????.fmr")}, QDir::Files, QDir::Name)) {
        if (after4) {
            ASSERT_TRUE(QFile::remove(fmDir() + name));
            continue;
        }
        RFMRecord r;
        LoadFromFMRecFromFile(fmDir() + name, r);
        after4 = IsDailyReportType(r.RecordType) && r.ReportNumber.toInt() == 4;
    }
    ASSERT_TRUE(QFile::remove(fmDir() + QStringLiteral("0005.txt")));
    ASSERT_TRUE(QFile::remove(fmDir() + QStringLiteral("0006.txt")));

    auto data = newData();
    data->FSourceIndex = CashFiscalMemory;
    data->OnlyNew = true;
    connection->OpenPort(config.PortName.toLatin1(), false);
    data->OpenData();
    EXPECT_EQ(data->RowCount(), 6);
    const QMap<QString, QByteArray> now = snapshot(fmDir());
    EXPECT_TRUE(now == complete) << QStringList(now.keys()).join(QLatin1Char(' ')).toStdString();
}

// ID files that do not come after the report files did: the archived ones stay, the run
// ends well with one warning and the data set is ready, for the wizard and the automatic
// download alike.
TEST_F(CashDownloadTest, IdFilesThatDoNotComeLeaveTheArchivedOnesAndTheRunEndsWell)
{
    generate();
    start();
    ASSERT_EQ(run(TImportData::ECopy), QString());
    const QMap<QString, QByteArray> archived = snapshot(eCopyDir());
    sim->stop();
    sim.reset();
    // The register's "idhist.txt" fails its digest and its "id.txt" is gone.
    QFile hist(deviceDir + QStringLiteral("/ecopy/idhist.txt"));
    ASSERT_TRUE(hist.open(QIODevice::ReadWrite));
    QByteArray bytes = hist.readAll();
    bytes[6] = 'I';
    hist.seek(0);
    hist.write(bytes);
    hist.close();
    ASSERT_TRUE(QFile::remove(deviceDir + QStringLiteral("/ecopy/id.txt")));
    const QString warning = IDFilesNotReceivedMessage({QStringLiteral("idhist.txt"), QStringLiteral("id.txt")});

    start();
    prompt.clear();
    std::unique_ptr<TPrintoutsData> data;
    EXPECT_EQ(run(TImportData::ECopy, &data), QString());
    ASSERT_EQ(prompt.messages().size(), 1) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompt.messages().first().text, warning);
    EXPECT_EQ(prompt.messages().first().caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(data->RowCount(), 6);
    EXPECT_TRUE(data->SearchRangeCaption().startsWith(QStringLiteral("  Zakres nr wydruku ("))); // prepared
    EXPECT_EQ(data->FromNo, 1);
    EXPECT_EQ(data->ToNo, 6);
    EXPECT_EQ(snapshot(eCopyDir()), archived);

    // The automatic download, with the last two reports still to come.
    for (const int n : {5, 6})
        ASSERT_TRUE(QFile::remove(eCopyDir() + QStringLiteral("0001/%1.txt").arg(n, 4, 10, QLatin1Char('0'))));
    prompt.clear();
    TAutoDownloadSettings settings;
    settings.CashRegister = true;
    auto automatic = newData();
    const TAutoRunEnd end = RunAutoDownload(settings, *automatic, [this](bool forPrinter) {
        connection->OpenPort(config.PortName.toLatin1(), forPrinter);
    });
    EXPECT_EQ(end.NewFiles, 2);
    EXPECT_TRUE(end.ShowBalloon);
    EXPECT_EQ(prompt.texts(), QStringList{warning});
    EXPECT_EQ(snapshot(eCopyDir()), archived);
}

TEST(CashModelRules, ChainAndLaterRows)
{
    struct Case
    {
        const char *name;
        int version;
        bool nipEx;
        TR5PacketType byNumber;
        int lineLen;
        bool newTaxCalc;
        int dailyVersion;
    };
    const Case cases[] = {
        {"Zefta", 0, false, kptNoTermRepEx, 48, false, 0},
        {"Korle", 100, false, kptNoTermRepEx00, 48, false, 0},
        {"Korle", 100, true, kptNoTermRepEx01, 48, true, 0},
        {"Korle Plus", 311, false, kptNoTermRepEx00, 48, true, 0},
        {"PIrA", 100, false, kptNoTermRepEx00, 40, false, 0},
        {"PIrA PLUS", 300, true, kptNoTermRepEx03, 48, true, 2},
        {"PIrA PLUS", 299, false, kptNoTermRepEx00, 48, true, 0},
        {"DalbeLAN E", 100, true, kptNoTermRepEx02, 48, true, 2},
        {"XKorleLAN E", 100, false, kptNoTermRepEx02, 42, true, 2},
        {"dalbe 5", 199, false, kptNoTermRepEx00, 42, true, 0},
        {"dalbe 5", 200, false, kptNoTermRepEx02, 42, true, 2},
        {"ECR-7100", 0, false, kptNoTermRepEx00, 40, true, 0},
        {"Vint 1", 400, false, kptNoTermRepEx02, 48, true, 2},
        {"Vint 1", 399, false, kptNoTermRepEx00, 48, false, 0},
        {"CorvaTaxiE", 0, false, kptNoTermRepEx04, 42, true, 3},
        {"KorleEPlus", 301, false, kptNoTermRepEx01, 48, true, 0},
        // Only the first matching row of the chain applies: "Korle" is matched before "PIrA".
        {"Korle", 999, false, kptNoTermRepEx00, 48, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version));
        TCashModelFlags f;
        if (c.nipEx) {
            f.S1 = true;
            f.NewTaxCalc = true;
        }
        ApplyCashModelRules(QString::fromLatin1(c.name), c.version, f);
        EXPECT_EQ(CashRecordRequest(f, true), c.byNumber);
        EXPECT_EQ(f.LineLen, c.lineLen);
        EXPECT_EQ(f.NewTaxCalc, c.newTaxCalc);
        EXPECT_EQ(f.DailyReportVersion, c.dailyVersion);
    }
}

} // namespace
