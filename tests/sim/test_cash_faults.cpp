// The simulated cash register's faults against the download flows over the two links the
// flow tests beside the driver do not take: a pseudo-terminal and a hub channel (the real
// "velmor-sim hub" program in front of the register). Every fault ends in the same whole
// archive or in a clear error with the archive as it was.
#include "foldersnapshot.h"
#include "waiting.h"

#include "cash/cashdevice.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"
#include "cashfaultcases.h"

#include "cashregister/r5device.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/cashconnection.h"
#include "document/cashdownload.h"
#include "document/importchoice.h"
#include "document/printoutsdata.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace velmor;
using namespace velmor::sim;
using velmor::test::kHangGuardMs;

namespace {

QMap<QString, QByteArray> snapshot(const QString &dir)
{
    return test::FolderSnapshot(dir);
}

// Pty connects the driver directly to the simulator's pseudo-terminal; Hub puts a velmor-sim hub
// process between the driver and the simulator's TCP port.
enum class Link { Pty, Hub };

// A register behind one link: the simulator (with its faults), for the hub also the hub
// program, and the driver set up for that link.
class CashLink
{
public:
    // Each failure path returns early and leaves ok() false. The simulator object is always
    // created, so the destructor can stop it even when start failed.
    CashLink(Link link, const QString &deviceDir, const QString &ptyPath, const CashFaults &faults)
    {
        CashSimOptions opt;
        opt.dataDir = deviceDir;
        opt.usePty = link == Link::Pty;
        opt.ptyLink = ptyPath;
        opt.seconds = 120;
        opt.eCopyChunk = 700;
        opt.faults = faults;
        m_sim = std::make_unique<CashSimulator>(opt);
        QString error;
        if (!m_sim->start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        // The hub is started only after the simulator, because its --device argument needs the
        // simulator's TCP port.
        if (link == Link::Hub && !startHub())
            return;
        m_ok = true;
    }
    ~CashLink()
    {
        // The hub is killed before the simulator stops. The wait is limited to kHangGuardMs, so a
        // stuck process cannot hang the test.
        if (m_hub.state() != QProcess::NotRunning) {
            m_hub.kill();
            m_hub.waitForFinished(kHangGuardMs);
        }
        m_sim->stop();
        m_sim->wait();
    }
    bool ok() const { return m_ok; }

    void setUp(TR5Device &device) const
    {
        device.SetLinkFactory(MakeCashRegisterLinkFactory());
        // A stored hub environment is what identifies the hub link here; the hub address stays in
        // VELMOR_HUB for as long as this object lives.
        if (m_hubEnv) {
            device.SetDeviceType(dtConnectionHub);
            device.SetChannel(QStringLiteral("KASA"), 3);
        } else {
            device.SetDeviceType(dtSerialPort);
            device.SetComPort(m_sim->portPath(), 115200);
        }
        TR5Timeouts t;
        // The serial and network limits are set to the same values, so both links run under equal
        // timeouts.
        t.serialByte = t.networkByte = 1500;
        t.serialAnswer = t.networkAnswer = 2500;
        t.serialPacket = t.networkPacket = 1500;
        t.retransmitPause = 50;
        device.SetTimeouts(t);
    }

private:
    bool startHub()
    {
        const auto m = velmor::test::StartAndWaitForOutput(
            m_hub, QStringLiteral(VELMOR_BIN_DIR) + QStringLiteral("/velmor-sim"),
            {QStringLiteral("hub"), QStringLiteral("--device"), QStringLiteral("127.0.0.1:%1").arg(m_sim->tcpPort()),
             QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--seconds"),
             QStringLiteral("120")},
            QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)\\n"));
        if (!m.hasMatch())
            return false;
        m_hubEnv.emplace("VELMOR_HUB", m.captured(1).toLatin1());
        return true;
    }

    std::unique_ptr<CashSimulator> m_sim;
    QProcess m_hub;
    std::optional<velmor::test::ScopedEnv> m_hubEnv;
    bool m_ok = false;
};

class CashFaultsTest : public ::testing::TestWithParam<Link>
{
protected:
    void SetUp() override
    {
        // Each test gets its own temporary folder, with the generated device and the archive side
        // by side inside it.
        ASSERT_TRUE(tmp.isValid());
        deviceDir = tmp.filePath(QStringLiteral("device"));
        config.SaveDirectory = tmp.filePath(QStringLiteral("archive"));
        GeneratorOptions o;
        o.reports = 4;
        o.resets = 1;
        o.rateChanges = 1;
        // The generated device has four reports, one RAM reset and one rate change; it is written
        // with default cash options.
        WriteCashOptions(generateDevice(o, deviceDir), TCashOptions{});
    }

    // The wizard's run against a register with these faults; the error message, empty when
    // it ended well.
    QString run(TImportData what, const CashFaults &faults = {})
    {
        // Each run builds a fresh simulator, hub and driver, so one case's faults do not carry
        // into the next; only the pty link path is shared between runs.
        CashLink link(GetParam(), deviceDir, tmp.filePath(QStringLiteral("cash-link")), faults);
        if (!link.ok())
            return QStringLiteral("no link");
        TR5Device device(logger, prompt);
        link.setUp(device);
        TCashDownloadFlow flow(device);
        TPrintoutsData data(config, prompt, &logger);
        data.AddDownloadFlow(&flow);
        // The cancel token comes from the device, so the import and the driver share one
        // cancellation state.
        data.SetCancelToken(&device.cancelToken());
        TImportChoices c;
        c.Device = TImportDevice::CashRegister;
        c.Data = what;
        c.Range = irAll;
        try {
            RunImport(c, data, {});
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir tmp;
    QString deviceDir;
    TConfig config;
    TLogger logger;
    ScriptedPrompt prompt;
};

// Every fault against an archive that holds a whole download already.
TEST_P(CashFaultsTest, FaultsLeaveTheArchiveWholeOrUnchanged)
{
    // Two clean downloads first fill the archive; the loop below measures every fault against that
    // state.
    ASSERT_EQ(run(TImportData::ECopy), QString());
    ASSERT_EQ(run(TImportData::FiscalMemory), QString()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    QMap<QString, QByteArray> device = snapshot(deviceDir + QStringLiteral("/ecopy"));
    // cache.txt is dropped from the device side because the archive copy is compared without it.
    device.remove(QStringLiteral("cache.txt"));
    EXPECT_EQ(snapshot(config.GetDataPath() + QStringLiteral("CDData/ABC12345678")), device);
    const QMap<QString, QByteArray> before = snapshot(config.GetDataPath());

    for (const test::CashFaultCase &c : test::CashFaultCases()) {
        SCOPED_TRACE(c.what);
        prompt.clear();
        // Each case starts with no recorded prompt texts and with its own answer to any question
        // the flow asks.
        prompt.setDefaultAnswer(c.answer);
        const QString message = run(c.data, c.faults);
        EXPECT_EQ(!message.isEmpty(), c.fails) << message.toStdString();
        // A case that injects an error code must also have shown the register's error text among
        // the prompts.
        if (!c.faults.errorCode.isEmpty()) {
            EXPECT_TRUE(prompt.texts().join(QLatin1Char('|')).contains(QStringLiteral("Kasa odesłała kod błędu 17\nBrak papieru")));
        }
        // Whether a case fails or succeeds, the whole data folder must match the state after the
        // clean downloads byte for byte.
        EXPECT_EQ(snapshot(config.GetDataPath()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, CashFaultsTest, ::testing::Values(Link::Pty, Link::Hub),
                         [](const ::testing::TestParamInfo<Link> &i) {
                             // Gives the parameter cases readable names in test output instead of
                             // numeric indices.
                             return std::string(i.param == Link::Pty ? "Pty" : "Hub");
                         });

} // namespace
