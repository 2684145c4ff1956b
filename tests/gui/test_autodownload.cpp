// The automatic download of the window program against the simulated devices, with the
// time of day injected: the timer's arming, one run per event, the balloon, ending the
// program, the run's window that never stays, and re-arming after an error.
#include "gui_env.h"

#include "autodownload.h"
#include "documentcommands.h"
#include "mainform.h"
#include "verifycommands.h"

#include "cash/cashdevice.h"
#include "cashregister/r5device.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/cashconnection.h"
#include "document/downloadflows.h"
#include "document/printerconnection.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"
#include "printer/fprinter.h"
#include "printer/printersim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace velmor;
using namespace velmor::gui;
using Outcome = TAutoDownload::TRunOutcome;

namespace {

// This fixture builds a main form with its auto-download on simulated devices. Members are built
// in declaration order, and each later one takes references to earlier ones (the printer to log,
// prompt and config; the links to the devices; the connection to config and both links).
// Reordering them would hand out references to unbuilt objects.
struct AutoDownloadTest : ::testing::Test
{
    QTemporaryDir tmp;
    TLogger log;
    TConfig config;
    ScriptedPrompt prompt;
    TFPrinter fprinter{log, prompt, {}, TFPrinterConfig::from(config)};
    TPrinterConnection printerLink{fprinter};
    TR5Device r5{log, prompt};
    TCashRegisterConnection cashLink{r5};
    TConnection connection{config, printerLink, cashLink};
    TDownloadFlows flows{fprinter, r5};
    std::unique_ptr<TQorSBMainForm> form;
    TAutoDownload *autoDownload = nullptr;
    // The injected clock returns this time, and tests move it. It starts at noon.
    QTime now{12, 0};
    // Each balloon is stored as "title|text".
    QStringList balloons;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        config.AutoDownload = true;
        // 600 seconds, which expectRearmedAndNoWindow checks as a timer interval of 600000 ms.
        config.AutoDownloadInteval = 600;
        config.Directory = tmp.filePath(QStringLiteral("kopie"));
        config.SaveDirectory = tmp.filePath(QStringLiteral("archiwum"));
    }

    // The form goes first, then the simulator stops. Flushing deferred deletes lets deleteLater
    // objects die while the fixture members they may use still exist.
    void TearDown() override
    {
        form.reset();
        if (printer)
            printer->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString generate(int reports)
    {
        sim::GeneratorOptions o;
        o.reports = reports;
        o.cards = 1;
        o.receiptsPerDay = 2;
        const QString dir = tmp.filePath(QStringLiteral("device"));
        // The generated device is kept for WriteCashOptions in the cash-register test.
        device = sim::generateDevice(o, dir);
        return dir;
    }

    // A simulated printer holding `reports` daily reports, configured as the TCP/IP link.
    void startPrinter(int reports, const sim::PrinterFaults &faults = {})
    {
        // An earlier simulator is stopped first, so a test can restart the printer with new data
        // or faults.
        if (printer)
            printer->stop();
        sim::PrinterSimOptions so;
        so.dataDir = generate(reports);
        so.seconds = 120;
        so.device.faults = faults;
        printer = std::make_unique<sim::PrinterSimulator>(so);
        QString error;
        ASSERT_TRUE(printer->start(&error)) << error.toStdString();
        // Per the comment above, PortTypeID 1 selects the TCP/IP link, aimed at the simulator's
        // port.
        useTcp(printer->tcpPort());
    }

    void useTcp(quint16 port)
    {
        config.PortTypeID = 1;
        config.TCPHost = QStringLiteral("127.0.0.1");
        config.TCPPort = port;
    }

    void create()
    {
        form = std::make_unique<TQorSBMainForm>(config, connection, prompt);
        autoDownload = InstallAutoDownload(*form, {config, connection, flows, prompt,
                                                   DocumentWindowFactory(*form, config, prompt, &log)});
        autoDownload->setClock([this]() { return now; });
        QObject::connect(autoDownload, &TAutoDownload::balloonShown, autoDownload,
                         [this](const QString &title, const QString &text) { balloons << title + u'|' + text; });
    }

    // One timer event; waits for the run's end.
    Outcome run()
    {
        // The spy exists before the timer event, so a run that ends inside the call (a skipped
        // one) is still seen. The test waits only when it has not ended yet.
        QSignalSpy ended(autoDownload, &TAutoDownload::runEnded);
        autoDownload->AutoDownloadTimerTimer();
        if (ended.isEmpty()) {
            EXPECT_TRUE(ended.wait(60000));
        }
        // Flushing deferred deletes lets the run's window actually go before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return autoDownload->lastOutcome();
    }

    // What every run leaves behind: no run window, the timer armed with the period.
    void expectRearmedAndNoWindow()
    {
        EXPECT_FALSE(autoDownload->Running());
        EXPECT_EQ(form->autoDownloadForm(), nullptr);
        EXPECT_TRUE(form->mdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(autoDownload->timer()->isActive());
        EXPECT_EQ(autoDownload->timer()->interval(), 600000);
    }

    QString deviceFile(int no) const
    {
        // For example, no = 6 gives ".../ABC12345678/0001/0006.txt" under the configured folder.
        return config.Directory + QStringLiteral("/ABC12345678/0001/%1.txt").arg(no, 4, 10, QLatin1Char('0'));
    }

    sim::GeneratedDevice device;
    std::unique_ptr<sim::PrinterSimulator> printer;
};

} // namespace

TEST_F(AutoDownloadTest, DownloadsOnlyFromTheConfiguredTimeOfDayAndOnlyWhatIsNew)
{
    startPrinter(6);
    config.DownloadAfterEnabled = true;
    // 20.0 / 24 of a day, that is 20:00.
    config.DownloadAfterTime = 20.0 / 24;
    create();
    EXPECT_TRUE(autoDownload->timer()->isActive()) << "armed at start";
    QSignalSpy closed(form.get(), &TQorSBMainForm::mainFormClosed);

    // Before 20:00 and at midnight the run is skipped. At 20:00 it fetches all 6 reports. At
    // 23:59:59 it runs but finds nothing new.
    const struct
    {
        QTime now;
        Outcome outcome;
        int newFiles;
    } cases[] = {
        {QTime(19, 59, 59), Outcome::Skipped, 0}, {QTime(0, 0), Outcome::Skipped, 0},
        {QTime(20, 0), Outcome::Done, 6},         {QTime(23, 59, 59), Outcome::Done, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        now = c.now;
        // The exchange count proves that a skipped run sent nothing to the printer.
        const quint64 exchanges = printer->exchanges();
        EXPECT_EQ(run(), c.outcome);
        if (c.outcome == Outcome::Skipped) {
            EXPECT_EQ(printer->exchanges(), exchanges) << "a skipped run talks to nobody";
        }
        EXPECT_EQ(autoDownload->lastRunEnd().NewFiles, c.newFiles);
        expectRearmedAndNoWindow();
    }
    EXPECT_TRUE(QFile::exists(deviceFile(6)));
    EXPECT_EQ(balloons, QStringList{form->windowTitle() + QStringLiteral("|Pobrano nowe dane")})
        << "only the run that brought data tells about it";
    QCoreApplication::processEvents();
    EXPECT_TRUE(closed.isEmpty()) << "neither closing setting is on";
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(u'|').toStdString();
}

// CloseIfNoData ends the program here even though 3 files came in, but only after the run has
// finished and control is back in the event loop.
TEST_F(AutoDownloadTest, CloseIfNoDataEndsTheProgramAlsoAfterNewData)
{
    startPrinter(3);
    config.CloseIfNoData = true;
    config.CloseAfterDownload = false;
    create();
    form->show();
    QSignalSpy closed(form.get(), &TQorSBMainForm::mainFormClosed);
    EXPECT_EQ(run(), Outcome::Done);
    EXPECT_EQ(autoDownload->lastRunEnd().NewFiles, 3);
    EXPECT_EQ(balloons.size(), 1);
    // The run ends first (window closed, timer armed); the program ends back in the loop.
    EXPECT_TRUE(closed.isEmpty());
    expectRearmedAndNoWindow();
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(AutoDownloadTest, CashRegisterDownloadsOverTheConfiguredSerialPort)
{
    const QString dir = generate(4);
    sim::WriteCashOptions(device, sim::TCashOptions{"DalbeLAN E", "0210", true, false});
    sim::CashSimOptions so;
    so.dataDir = dir;
    so.usePty = true;
    so.ptyLink = tmp.filePath(QStringLiteral("cash-link"));
    so.seconds = 120;
    sim::CashSimulator simulator(so);
    QString error;
    ASSERT_TRUE(simulator.start(&error)) << error.toStdString();
    config.DeviceType = 1;
    config.PortTypeID = 0;
    config.PortName = simulator.portPath();
    create();
    form->show();
    TQorSBMainForm::THooks hooks = form->hooks();
    // The import hook is stubbed, so the form's import step does nothing during the test.
    hooks.import = [](TQorSBMainForm &) {};
    form->setHooks(hooks);
    QAction *import = form->action(QStringLiteral("acImport"));

    // While the download runs on its worker: its window unseen, the link's commands held.
    QSignalSpy ended(autoDownload, &TAutoDownload::runEnded);
    // The run is started by hand, so its state can be inspected while it is still working.
    autoDownload->AutoDownloadTimerTimer();
    EXPECT_TRUE(autoDownload->Running());
    ASSERT_NE(form->autoDownloadForm(), nullptr);
    EXPECT_FALSE(form->autoDownloadForm()->isVisible());
    EXPECT_FALSE(import->isEnabled());
    EXPECT_FALSE(form->action(QStringLiteral("acPortSettings"))->isEnabled());
    ASSERT_TRUE(ended.wait(60000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(import->isEnabled());
    EXPECT_EQ(autoDownload->lastOutcome(), Outcome::Done) << prompt.texts().join(u'|').toStdString();
    EXPECT_EQ(autoDownload->lastRunEnd().NewFiles, 4);
    expectRearmedAndNoWindow();
    // The copy in the configured folder must match the simulator's file byte for byte.
    QFile served(dir + QStringLiteral("/ecopy/0001/0004.txt"));
    QFile archived(deviceFile(4));
    ASSERT_TRUE(served.open(QIODevice::ReadOnly) && archived.open(QIODevice::ReadOnly));
    EXPECT_EQ(served.readAll(), archived.readAll());
    EXPECT_FALSE(QDir(config.GetDataPath()).exists(QStringLiteral("CDData/ABC12345678")))
        << "the files go to the configured folder, not the archive";
}

// One operation on the device link at a time: a run waits while a check holds the link, and a
// check asked for during a run sends nothing and stays not verified.
TEST_F(AutoDownloadTest, OneOperationOnTheLinkAtATime)
{
    startPrinter(2);
    create();
    // Holding the link makes the run skip without a single exchange. The link is released before
    // the second run.
    ASSERT_TRUE(form->DeviceLink().TryTake());
    const quint64 exchanges = printer->exchanges();
    EXPECT_EQ(run(), Outcome::Skipped);
    EXPECT_EQ(printer->exchanges(), exchanges);
    expectRearmedAndNoWindow();
    form->DeviceLink().Release();

    QSignalSpy ended(autoDownload, &TAutoDownload::runEnded);
    autoDownload->AutoDownloadTimerTimer();
    ASSERT_TRUE(autoDownload->Running());
    QWidget window;
    auto *label = new QLabel(&window);
    auto *button = new QPushButton(&window);
    const TCheckServices check{&fprinter, &prompt, &form->DeviceLink()};
    // A check asked for during the run only shows the busy message. It stays not verified and
    // leaves its button enabled.
    StartTextCheck(&window, label, button, check, TCheckRequest{"x", "00", ckReceipt, {}});
    EXPECT_EQ(prompt.texts(), QStringList{TDeviceLinkLock::BusyMessage()});
    EXPECT_EQ(label->text(), QStringLiteral("(niezweryfikowany)"));
    EXPECT_TRUE(button->isEnabled());
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(autoDownload->lastOutcome(), Outcome::Done);
    EXPECT_FALSE(form->DeviceLink().Busy());
}

TEST_F(AutoDownloadTest, StartAutoDownloadFollowsTheSettingAtOnce)
{
    config.AutoDownload = false;
    create();
    EXPECT_FALSE(autoDownload->timer()->isActive()) << "disabled at creation";
    TQorSBMainForm::THooks hooks = form->hooks();
    bool turnOn = true;
    // Whether the settings dialog is confirmed or not, the timer follows AutoDownload at once: 30
    // s becomes 30000 ms, and turning it off stops it.
    for (const bool confirmed : {true, false}) {
        hooks.showSettings = [&](TQorSBMainForm &) {
            config.AutoDownload = turnOn;
            config.AutoDownloadInteval = 30;
            return confirmed;
        };
        form->setHooks(hooks);
        turnOn = true;
        form->action(QStringLiteral("acPortSettings"))->trigger();
        EXPECT_TRUE(autoDownload->timer()->isActive());
        EXPECT_EQ(autoDownload->timer()->interval(), 30000);
        turnOn = false;
        form->action(QStringLiteral("acPortSettings"))->trigger();
        EXPECT_FALSE(autoDownload->timer()->isActive()) << "turned off: no further run";
    }
    // Hiding to the notification area arms it when it is on.
    config.AutoDownload = true;
    form->action(QStringLiteral("acHideForm"))->trigger();
    EXPECT_TRUE(autoDownload->timer()->isActive());
}

TEST_F(AutoDownloadTest, ErrorIsShownAndTheNextPeriodTriesAgain)
{
    quint16 deadPort = 0;
    {
        // The probe closes at the end of the scope, so the port is most likely refused and the run
        // fails.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        deadPort = probe.serverPort();
    }
    useTcp(deadPort);
    create();
    EXPECT_EQ(run(), Outcome::Failed);
    ASSERT_FALSE(prompt.messages().isEmpty());
    EXPECT_EQ(prompt.messages().last().caption, QStringLiteral("Błąd")) << "the run's error reaches the operator";
    expectRearmedAndNoWindow();
    EXPECT_TRUE(balloons.isEmpty());

    // The same form with a live printer on the next period downloads normally, with no prompts.
    startPrinter(2);
    prompt.clear();
    EXPECT_EQ(run(), Outcome::Done);
    EXPECT_EQ(autoDownload->lastRunEnd().NewFiles, 2);
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(u'|').toStdString();
    expectRearmedAndNoWindow();
}

TEST_F(AutoDownloadTest, LostLinkIsAFailedRunAndTheNextOneCompletesTheFolder)
{
    sim::PrinterFaults drop;
    drop.faultFile = "0005.txt";
    // The simulator drops the link at block 1 of file 0005. Files up to 0004 are kept, and 0005 is
    // never written.
    drop.dropAtBlock = 1;
    startPrinter(6, drop);
    create();
    EXPECT_EQ(run(), Outcome::Failed);
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Utracono połączenie z urządzeniem: połączenie zostało zerwane (plik 0005.txt)")});
    EXPECT_TRUE(balloons.isEmpty());
    EXPECT_TRUE(QFile::exists(deviceFile(4)));
    EXPECT_FALSE(QFile::exists(deviceFile(5)));
    expectRearmedAndNoWindow();

    startPrinter(6);
    prompt.clear();
    EXPECT_EQ(run(), Outcome::Done);
    // The next run completes the folder with only the missing 0005 and 0006.
    EXPECT_EQ(autoDownload->lastRunEnd().NewFiles, 2);
    EXPECT_TRUE(QFile::exists(deviceFile(6)));
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(u'|').toStdString();
}
