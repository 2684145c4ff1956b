// The windows together, as the program wires them: the import wizard filling the real
// document window from each simulated device, a download cancelled or failing, and the
// document window's "Weryfikacja" checked by the simulated printer.
#include "gui_env.h"

#include "documentcommands.h"
#include "mainform.h"
#include "printoutsfilespage.h"
#include "printoutsform.h"
#include "reportform.h"
#include "selectsourceform.h"
#include "verificationtypeform.h"
#include "verifyfileform.h"

#include "cash/cashdevice.h"
#include "cashregister/r5device.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/cashconnection.h"
#include "document/connection.h"
#include "document/downloadflows.h"
#include "document/printerconnection.h"
#include "document/printoutsdata.h"
#include "document/printoutstable.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"
#include "generator/taxigenerator.h"
#include "printer/fprinter.h"
#include "printer/printersim.h"
#include "taxi/taxisim.h"
#include "verify/filecheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace velmor;
using namespace velmor::gui;
using Wizard = TQorSBSelectSourceForm;

namespace {

constexpr int kWaitMs = 90000; // sanitizer builds on a busy machine

// Every file below the folder with its bytes.
QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(dir).relativeFilePath(path), f.readAll());
    }
    return files;
}

// A simulated device of any family on a TCP port.
struct TRunningSim
{
    std::unique_ptr<sim::PrinterSimulator> printer;
    std::unique_ptr<sim::CashSimulator> cash;
    std::unique_ptr<sim::TaxiSimulator> taxi;

    quint16 port() const
    {
        return printer ? printer->tcpPort() : cash ? cash->tcpPort() : taxi->tcpPort();
    }
    void reset()
    {
        printer.reset();
        cash.reset();
        taxi.reset();
    }
};

enum class TDevice { Printer, Cash, Taxi };

// Stops a simulator's thread where the test wants the device to stand still, until the test
// lets it go on.
class TDeviceGate
{
public:
    // Called on the simulator's thread: the first call waits until open().
    void holdOnce()
    {
        std::unique_lock lock(m_mutex);
        if (m_reached)
            return;
        m_reached = true;
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool reached() const
    {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Opens the gate when the test ends, also early, so the simulator can stop.
    struct Release
    {
        TDeviceGate &gate;
        ~Release() { gate.open(); }
    };

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
};

struct WindowsE2ETest : ::testing::Test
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
    std::unique_ptr<TQorSBMainForm> main;
    TRunningSim sim;

    void SetUp() override
    {
        config.SaveDirectory = tmp.filePath(QStringLiteral("archive"));
        fprinter.SetOpenPortHandler([this](const QString &name, bool forPrinter) {
            return connection.OpenPort(name.toLatin1(), forPrinter);
        });
        main = std::make_unique<TQorSBMainForm>(config, connection, prompt);
        main->resize(1000, 700);
        main->show();
    }

    void TearDown() override { main.reset(); }

    QString deviceDir() const { return tmp.filePath(QStringLiteral("device")); }

    // Generates the device's content and starts its simulator; the configuration points at it.
    void startDevice(TDevice device)
    {
        QString error;
        if (device == TDevice::Taxi) {
            sim::TaxiGeneratorOptions o;
            o.reports = 5;
            sim::generateTaxiDevice(o, deviceDir());
            sim::TaxiSimOptions so;
            so.dataDir = deviceDir();
            so.seconds = 120;
            sim.taxi = std::make_unique<sim::TaxiSimulator>(so);
            ASSERT_TRUE(sim.taxi->start(&error)) << error.toStdString();
        } else {
            sim::GeneratorOptions o;
            o.reports = 6;
            o.cards = 1;
            o.receiptsPerDay = 2;
            const sim::GeneratedDevice generated = sim::generateDevice(o, deviceDir());
            if (device == TDevice::Cash) {
                sim::WriteCashOptions(generated, {});
                sim::CashSimOptions so;
                so.dataDir = deviceDir();
                so.seconds = 120;
                sim.cash = std::make_unique<sim::CashSimulator>(so);
                ASSERT_TRUE(sim.cash->start(&error)) << error.toStdString();
            } else {
                startPrinter();
            }
        }
        useTcp(sim.port());
    }

    // The printer simulator over the generated folder; log sees what it receives, on its
    // own thread, before it answers.
    void startPrinter(sim::PrinterDevice::LogFn log = {})
    {
        sim::PrinterSimOptions so;
        so.dataDir = deviceDir();
        so.seconds = 120;
        so.log = std::move(log);
        sim.printer = std::make_unique<sim::PrinterSimulator>(so);
        QString error;
        ASSERT_TRUE(sim.printer->start(&error)) << error.toStdString();
        useTcp(sim.port());
    }

    void useTcp(quint16 port)
    {
        config.PortTypeID = 1;
        config.TCPHost = QStringLiteral("127.0.0.1");
        config.TCPPort = port;
        config.Timeout = 1500;
    }

    std::unique_ptr<Wizard> openWizard()
    {
        TImportServices services{config, connection, flows, &prompt, {}, {}, {}};
        services.makeTarget = DocumentWindowFactory(*main, config, prompt, &log, {&fprinter, &prompt});
        auto wizard = std::make_unique<Wizard>(services);
        wizard->show();
        wizard->StartUp();
        return wizard;
    }

    // Chooses the device and goes forward with the defaults up to the run page, entering it.
    static void runWizard(Wizard &wizard, const char *deviceButton)
    {
        wizard.findChild<QAbstractButton *>(QString::fromLatin1(deviceButton))->click();
        for (int guard = 0; guard < 10 && wizard.currentId() != Wizard::pgRun; ++guard)
            wizard.next();
    }

    TQorSBPrinoutsForm *documentWindow() const
    {
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<TQorSBPrinoutsForm *>(sub->widget()))
                return w;
        return nullptr;
    }

    // Downloads with the wizard and waits for its end; the outcome it reported.
    bool download(const char *deviceButton)
    {
        auto wizard = openWizard();
        QSignalSpy ended(wizard.get(), &Wizard::runFinished);
        runWizard(*wizard, deviceButton);
        EXPECT_EQ(wizard->currentId(), Wizard::pgRun);
        if (!ended.wait(kWaitMs))
            return false;
        return ended.first().first().toBool();
    }
};

} // namespace

TEST_F(WindowsE2ETest, WizardDownloadFromEachDeviceEndsWithTheRowsInTheDocumentWindow)
{
    const struct Case
    {
        TDevice device;
        const char *button;
        int rows;
        const char *caption;
    } cases[] = {
        {TDevice::Printer, "devicePrinter", 6, "Pliki kopii elektronicznej - ABC12345678"},
        {TDevice::Cash, "deviceCashRegister", 6, "Pliki kopii elektronicznej - ABC12345678"},
        {TDevice::Taxi, "deviceTaximeter", 5, "Rekordy pamięci fiskalnej - TAX12345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        main->mdiArea()->closeAllSubWindows();
        ASSERT_TRUE(QTest::qWaitFor([&] { return documentWindow() == nullptr; }, kWaitMs));
        sim.reset();
        QDir(deviceDir()).removeRecursively();
        config.SaveDirectory = tmp.filePath(QStringLiteral("archive-") + QString::fromLatin1(c.button));
        startDevice(c.device);
        EXPECT_TRUE(download(c.button)) << prompt.texts().join(QLatin1Char('|')).toStdString();
        TQorSBPrinoutsForm *window = documentWindow();
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->isBusy());
        EXPECT_EQ(window->filesPage()->model()->rowCount(), c.rows);
        EXPECT_EQ(window->Data().RowCount(), c.rows);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->filesPage()->previewText().isEmpty(); }, kWaitMs));
        EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(WindowsE2ETest, CancelledDownloadLeavesTheArchiveAndAUsableWindow)
{
    startDevice(TDevice::Printer);
    ASSERT_TRUE(download("devicePrinter"));
    const QString archive = tmp.filePath(QStringLiteral("archive"));
    const QMap<QString, QByteArray> before = Snapshot(archive);
    ASSERT_FALSE(before.isEmpty());
    documentWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentWindow() == nullptr; }, kWaitMs));

    // The same device, held at its first file request until the cancel has been handled:
    // the download is surely under way when Esc comes, and cannot end by itself before.
    sim.reset();
    TDeviceGate gate;
    const TDeviceGate::Release release{gate};
    startPrinter([&gate](const QString &line) {
        if (line.startsWith(QStringLiteral("<- ")) && line.contains(QStringLiteral("@EP")))
            gate.holdOnce();
    });
    config.Timeout = kWaitMs; // a held reply is not given up as missing meanwhile
    prompt.clear();
    prompt.setDefaultAnswer(mrYes); // "Czy rzeczywiście chcesz przerwać transmisję?"
    auto wizard = openWizard();
    QSignalSpy ended(wizard.get(), &Wizard::runFinished);
    runWizard(*wizard, "devicePrinter");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached(); }, kWaitMs));

    ASSERT_TRUE(wizard->Running());
    QTest::keyClick(wizard.get(), Qt::Key_Escape); // stops the download, not the wizard
    ASSERT_TRUE(ended.wait(kWaitMs));
    gate.open();
    EXPECT_FALSE(ended.first().first().toBool());
    EXPECT_TRUE(wizard->isVisible());
    // Asked and confirmed between two reads, or broken off inside a read over TCP.
    const QStringList texts = prompt.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Czy rzeczywiście chcesz przerwać transmisję?")) ||
                texts.contains(QStringLiteral("Błędna komunikacja z drukarką przerwana przez użytkownika")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Snapshot(archive), before);

    TQorSBPrinoutsForm *window = documentWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->filesPage()->cardList()->isEnabled());
    EXPECT_TRUE(window->close());
}

TEST_F(WindowsE2ETest, FailedDownloadShowsItsErrorAndLeavesAUsableWindow)
{
    // Nothing listens on the port: the first exchange fails.
    QTcpServer placeholder;
    ASSERT_TRUE(placeholder.listen(QHostAddress::LocalHost));
    const quint16 port = placeholder.serverPort();
    placeholder.close();
    useTcp(port);
    EXPECT_FALSE(download("devicePrinter"));
    EXPECT_FALSE(prompt.texts().isEmpty());
    TQorSBPrinoutsForm *window = documentWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(window->filesPage()->model()->rowCount(), 0);
    EXPECT_TRUE(window->close());
}

TEST_F(WindowsE2ETest, VerificationOfADownloadedFileIsConfirmedByThePrinter)
{
    startDevice(TDevice::Printer);
    ASSERT_TRUE(download("devicePrinter"));
    TQorSBPrinoutsForm *window = documentWindow();
    ASSERT_TRUE(window);
    window->filesPage()->setCurrentRow(2);
    ASSERT_TRUE(window->filesPage()->verifyButton()->isEnabled());

    // The kind question: the whole file.
    bool asked = false;
    QTimer::singleShot(0, main.get(), [&asked] {
        auto *type = qobject_cast<TQorSBVerificationTypeForm *>(QApplication::activeModalWidget());
        if (!type)
            return;
        asked = true;
        type->VerifyFile->setChecked(true);
        type->accept();
    });
    window->filesPage()->verifyButton()->click();
    ASSERT_TRUE(asked);
    TQorSBVerifyFileForm *result = main->findChild<TQorSBVerifyFileForm *>();
    ASSERT_TRUE(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->OKBT->isEnabled(); }, kWaitMs));
    EXPECT_EQ(result->StateLB->text(), QStringLiteral("Weryfikacja pozytywna!"));
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
}

// The file list's menu: "Weryfikacja pliku" checks the whole file with the printer without
// the kind question; "Weryfikacja" opens the daily report check window in record mode, also
// for a file whose version is checked as text by the button.
TEST_F(WindowsE2ETest, FileListMenuVerifiesTheFileAndOpensTheDailyReportInRecordMode)
{
    startDevice(TDevice::Printer);
    ASSERT_TRUE(download("devicePrinter"));
    TQorSBPrinoutsForm *window = documentWindow();
    ASSERT_TRUE(window);
    TPrintoutsFilesPage *page = window->filesPage();
    page->setCurrentRow(2);
    const TPrintoutRow row = page->model()->row(2);
    TReportFileHeader header;
    ASSERT_TRUE(ReadHeaderFromFile(row.File, header, true));
    ASSERT_TRUE(DailyReportCheckedAsText(header.ECopyVersion));
    QAction *fileCheck = page->fileCheckAction();
    QAction *reportCheck = page->dailyReportCheckAction();
    EXPECT_EQ(page->grid()->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(page->grid()->actions(), (QList<QAction *>{fileCheck, reportCheck}));
    EXPECT_EQ(fileCheck->text(), QStringLiteral("Weryfikacja pliku"));
    EXPECT_EQ(reportCheck->text(), QStringLiteral("Weryfikacja"));
    ASSERT_TRUE(fileCheck->isEnabled());
    ASSERT_TRUE(reportCheck->isEnabled());

    fileCheck->trigger();
    TQorSBVerifyFileForm *result = main->findChild<TQorSBVerifyFileForm *>();
    ASSERT_TRUE(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->OKBT->isEnabled(); }, kWaitMs));
    EXPECT_EQ(result->StateLB->text(), QStringLiteral("Weryfikacja pozytywna!"));

    reportCheck->trigger();
    TQorSBReportForm *report = nullptr;
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
        if (auto *w = qobject_cast<TQorSBReportForm *>(sub->widget()))
            report = w;
    ASSERT_TRUE(report);
    const TReportCheckInput shown = report->Input();
    EXPECT_FALSE(shown.textMode);
    EXPECT_TRUE(report->PrintoutsEdit->isHidden());
    EXPECT_FALSE(report->ControlPanel1->isHidden());
    EXPECT_EQ(shown.reportNo, QString::number(row.PrintoutNo.value_or(-1)));
    EXPECT_EQ(shown.uniqueNo, QStringLiteral("ABC12345678"));
    EXPECT_FALSE(shown.controlNo.isEmpty());
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
}
