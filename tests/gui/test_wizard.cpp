// The import wizard: the pages each choice visits, the source code it gives, the forward
// button's rules, the stored range, and a whole download from the printer simulator.
#include "gui_env.h"

#include "importtarget.h"
#include "selectsourceform.h"

#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/connection.h"
#include "cashregister/r5device.h"
#include "document/downloadflows.h"
#include "document/printerconnection.h"
#include "document/printoutsdata.h"
#include "generator/generator.h"
#include "printer/fprinter.h"
#include "printer/printersim.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

using namespace velmor;
using namespace velmor::gui;
using Form = TQorSBSelectSourceForm;

namespace {

// The document window a download fills, as small as the wizard needs it.
class TTestTarget : public QWidget, public IImportTarget
{
public:
    TTestTarget(TConfig &config, IOperatorPrompt &prompt) : m_data(config, prompt)
    {
        m_rows = new QLabel(this);
        (new QVBoxLayout(this))->addWidget(m_rows);
    }
    QWidget *Widget() override { return this; }
    TPrintoutsData &Data() override { return m_data; }
    // Keeps the cancel callback the run hands over; nothing in these tests calls it.
    void DownloadStarted(std::function<void()> requestCancel) override { m_cancel = std::move(requestCancel); }
    // Records the outcome and shows the row count in the label, so a test can read what the window
    // displays: "6" after the full download, "4" after the lost link.
    void DownloadFinished(bool success) override
    {
        finished = true;
        succeeded = success;
        m_rows->setText(QString::number(m_data.RowCount()));
    }
    QString rowsText() const { return m_rows->text(); }

    bool finished = false;
    bool succeeded = false;

private:
    TPrintoutsData m_data;
    QLabel *m_rows;
    std::function<void()> m_cancel;
};

// The members are declared in the order they depend on each other: fprinter takes log, prompt and
// config, printerLink wraps fprinter, connection takes config, printerLink and cash, and flows
// takes fprinter and r5. C++ builds members in declaration order, so moving one above what it uses
// would hand it an unbuilt object.
struct WizardTest : ::testing::Test
{
    TLogger log;
    TConfig config;
    ScriptedPrompt prompt;
    TFPrinter fprinter{log, prompt, {}, TFPrinterConfig::from(config)};
    TPrinterConnection printerLink{fprinter};
    TUnwiredCashRegisterConnection cash;
    TConnection connection{config, printerLink, cash};
    TR5Device r5{log, prompt};
    TDownloadFlows flows{fprinter, r5};
    // Set only by makeTarget, so it stays null when a run never starts.
    std::unique_ptr<TTestTarget> target;
    // The one link lock the form is given; tests take it first or check Busy() before and after a
    // run.
    TDeviceLinkLock link;

    // makeTarget captures this and builds a fresh TTestTarget on every call, replacing and freeing
    // the previous one.
    TImportServices services()
    {
        TImportServices s{config, connection, flows, &prompt, {}, {}, {}, &link};
        s.makeTarget = [this]() -> IImportTarget * {
            target = std::make_unique<TTestTarget>(config, prompt);
            return target.get();
        };
        return s;
    }

    // StartUp is called right after show(); the configuration test instead waits for StartedUp()
    // to become true.
    std::unique_ptr<Form> open()
    {
        auto form = std::make_unique<Form>(services());
        form->show();
        form->StartUp();
        return form;
    }

    // A null name means the case makes no choice on that page, so its default stays.
    static void click(Form &form, const char *name)
    {
        if (name)
            form.findChild<QAbstractButton *>(QString::fromLatin1(name))->click();
    }
};

struct WalkCase
{
    const char *device;
    const char *data;  // chosen on the data page
    const char *range; // clicked on the range page
    // Page ids in order; Walk adds the run page's id last without entering it, which is why every
    // case ends in 9.
    QList<int> pages;  // pages shown, the run page last
    int code;
    TImportRange finalRange;
};

// Walks forward, making the case's choice on each page, up to the run page (not entered).
QList<int> Walk(Form &form, const WalkCase &c)
{
    // The list starts with the page the wizard opened on.
    QList<int> pages{form.currentId()};
    // The guard caps the walk at ten steps, so a wizard that never leads to the run page ends the
    // loop and fails the comparison instead of hanging.
    for (int guard = 0; guard < 10; ++guard) {
        // The choice is made before nextId() is asked, because which page comes next depends on
        // it.
        if (form.currentId() == Form::pgDeviceType)
            WizardTest::click(form, c.device);
        if (form.currentId() == Form::pgDataType)
            WizardTest::click(form, c.data);
        if (form.currentId() == Form::pgRange)
            WizardTest::click(form, c.range);
        // Stops before the run page, because entering it starts a download.
        if (form.nextId() == Form::pgRun)
            break;
        form.next();
        pages << form.currentId();
    }
    pages << form.nextId();
    return pages;
}

} // namespace

TEST_F(WizardTest, EachChoiceVisitsItsPagesAndGivesItsSourceCode)
{
    QTemporaryDir card;
    // A folder named in the 8.3 form, so the card reader's folder page can go on.
    ASSERT_TRUE(QDir(card.path()).mkpath(QStringLiteral("ABC12345.678")));
    // With ECopy, by-dates adds page 7 and by-numbers adds page 8; the cache choices go from 2
    // straight to 9. The taximeter skips 2 and 5, and clicking by-numbers still leaves irAll with
    // no page 8. The card reader visits 4 instead of 2 and 5.
    const QList<WalkCase> cases = {
        {"devicePrinter", "dataECopy", "rangeAll", {1, 2, 5, 6, 9}, 3, irAll},
        {"devicePrinter", "dataECopy", "rangeByDates", {1, 2, 5, 6, 7, 9}, 3, irByDates},
        {"devicePrinter", "dataECopy", "rangeByNumbers", {1, 2, 5, 6, 8, 9}, 3, irByNumbers},
        {"devicePrinter", "dataECopy", "rangeNewData", {1, 2, 5, 6, 9}, 3, irNewData},
        // Fiscal memory always takes everything: the other ranges cannot be chosen.
        {"devicePrinter", "dataFiscalMemory", "rangeByDates", {1, 2, 5, 6, 9}, 1, irAll},
        {"devicePrinter", "dataCache", nullptr, {1, 2, 9}, 7, irAll},
        {"deviceCashRegister", "dataECopy", "rangeByNumbers", {1, 2, 5, 6, 8, 9}, 6, irByNumbers},
        {"deviceCashRegister", "dataFiscalMemory", nullptr, {1, 2, 5, 6, 9}, 2, irAll},
        {"deviceCashRegister", "dataCache", nullptr, {1, 2, 9}, 8, irAll},
        {"deviceTaximeter", nullptr, "rangeByNumbers", {1, 6, 9}, 5, irAll},
        {"deviceCardReader", nullptr, "rangeByDates", {1, 4, 6, 7, 9}, 4, irByDates},
    };
    for (const WalkCase &c : cases) {
        // "-" marks a page where the case chooses nothing.
        SCOPED_TRACE(std::string(c.device) + " " + (c.data ? c.data : "-") + " " + (c.range ? c.range : "-"));
        auto form = open();
        // Only the card reader needs the folder, and it must be set before the walk so its page is
        // complete.
        if (QString::fromLatin1(c.device) == QLatin1String("deviceCardReader"))
            form->SetCardFolder(card.path());
        EXPECT_EQ(Walk(*form, c), c.pages);
        EXPECT_EQ(form->GetSourceIndex(), c.code);
        EXPECT_EQ(form->Choices().Range, c.finalRange);
        EXPECT_FALSE(form->PageEnabled(Form::pgPort)) << "the port page is never shown";
        // The forward button says what comes next.
        EXPECT_EQ(form->buttonText(QWizard::NextButton), QStringLiteral("&Wykonaj"));
        // The run page was never entered, so nothing is executing.
        EXPECT_FALSE(form->Executing());
    }
}

TEST_F(WizardTest, ForwardButtonRulesOfTheUniqueNumberAndCardPages)
{
    auto form = open();
    form->next(); // data
    form->next(); // unique number
    ASSERT_EQ(form->currentId(), Form::pgUniqueNo);
    // With the default choice, the page is complete before anything is typed.
    EXPECT_TRUE(form->currentPage()->isComplete()) << "Aktualny";
    auto *edit = form->findChild<QLineEdit *>(QStringLiteral("uniqueNoEdit"));
    form->findChild<QRadioButton *>(QStringLiteral("uniqueNoOther"))->setChecked(true);
    // Lengths 10, 11, 12 and 13: only 11 and 13 characters make the page complete.
    for (const auto &[text, complete] : {std::pair{"ABC1234567", false}, std::pair{"ABC12345678", true},
                                         std::pair{"ABC123456789", false}, std::pair{"ABC1234567890", true}}) {
        edit->setText(QString::fromLatin1(text));
        EXPECT_EQ(form->currentPage()->isComplete(), complete) << text;
    }
    // Choosing the current number disables the edit, and the page is complete whatever it holds.
    form->findChild<QRadioButton *>(QStringLiteral("uniqueNoCurrent"))->setChecked(true);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(form->currentPage()->isComplete());
    edit->setText(QStringLiteral("XYZ98765432")); // typing chooses "Inny"
    EXPECT_TRUE(form->findChild<QRadioButton *>(QStringLiteral("uniqueNoOther"))->isChecked());
    // The typed number and the "other" flag are read back after the wizard has moved on.
    form->next();
    form->next();
    EXPECT_EQ(form->Choices().UniqueNo, QStringLiteral("XYZ98765432"));
    EXPECT_TRUE(form->Choices().OtherUniqueNo);

    // A card folder without device folders of the 8.3 form cannot go on.
    QTemporaryDir card;
    // Neither folder is in the 8.3 form: "zdjecia" has no dot, and "ABC1234.5678" has 7 and 4
    // characters.
    ASSERT_TRUE(QDir(card.path()).mkpath(QStringLiteral("zdjecia")));
    ASSERT_TRUE(QDir(card.path()).mkpath(QStringLiteral("ABC1234.5678")));
    auto reader = open();
    click(*reader, "deviceCardReader");
    reader->next();
    ASSERT_EQ(reader->currentId(), Form::pgCardFolder);
    reader->SetCardFolder(card.path());
    auto *box = reader->findChild<QComboBox *>(QStringLiteral("deviceFolderBox"));
    EXPECT_EQ(box->currentText(), QString::fromLatin1(Form::kNotFound));
    EXPECT_FALSE(reader->currentPage()->isComplete());
    ASSERT_TRUE(QDir(card.path()).mkpath(QStringLiteral("XYZ98765.432")));
    // Two valid folders: the box lists both and ABC12345.678 is current, even though XYZ98765.432
    // was made first.
    ASSERT_TRUE(QDir(card.path()).mkpath(QStringLiteral("ABC12345.678")));
    reader->SetCardFolder(card.path());
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("ABC12345.678"));
    EXPECT_TRUE(reader->currentPage()->isComplete());
    // The choice holds the full path inside the card folder, not just the folder name.
    EXPECT_EQ(reader->Choices().DeviceFolder, QDir(card.path()).filePath(QStringLiteral("ABC12345.678")));
    // An empty edit text makes the page incomplete again.
    box->setEditText(QString());
    EXPECT_FALSE(reader->currentPage()->isComplete());
}

TEST_F(WizardTest, StartUpTakesPortAndRangeFromTheConfigurationAndClosingStoresTheRange)
{
    // The descriptive port label must come out as the bare "COM7" on the printer link.
    config.PortName = QStringLiteral("COM7 - Port (COM7)");
    config.ImportRangeType = irByNumbers;
    {
        // Built without open(), so the test can wait up to 5 s for StartedUp() before checking
        // what startup took from the configuration.
        auto form = std::make_unique<Form>(services());
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->StartedUp(); }, 5000));
        EXPECT_EQ(printerLink.PortName(), QByteArray("COM7"));
        EXPECT_EQ(form->Choices().Range, irByNumbers);
        // Three steps reach the range page, where by-dates replaces the configured by-numbers.
        form->next();
        form->next();
        form->next();
        click(*form, "rangeByDates");
        // Closing the wizard and then destroying it at the block's end must write the chosen range
        // back to config.
        form->reject();
    }
    EXPECT_EQ(config.ImportRangeType, irByDates);
    // A new form must start with the range the last one stored.
    auto again = open();
    EXPECT_EQ(again->Choices().Range, irByDates);
}

TEST_F(WizardTest, DownloadFromThePrinterSimulatorFillsTheDocumentWindow)
{
    QTemporaryDir tmp;
    sim::GeneratorOptions o;
    // Six reports give the six rows and the file 0006.txt checked below.
    o.reports = 6;
    o.cards = 1;
    o.receiptsPerDay = 2;
    sim::generateDevice(o, tmp.filePath(QStringLiteral("device")));
    sim::PrinterSimOptions so;
    so.dataDir = tmp.filePath(QStringLiteral("device"));
    so.seconds = 120;
    sim::PrinterSimulator simulator(so);
    QString error;
    ASSERT_TRUE(simulator.start(&error)) << error.toStdString();

    // Type 1 is set together with TCPHost and TCPPort, which point at the simulator.
    config.PortTypeID = 1;
    config.TCPHost = QStringLiteral("127.0.0.1");
    config.TCPPort = simulator.tcpPort();
    config.SaveDirectory = tmp.filePath(QStringLiteral("archive"));
    auto form = open();
    // The spy is attached before the run page is entered, so the end signal cannot be missed.
    QSignalSpy ended(form.get(), &Form::runFinished);
    form->next(); // data: electronic copy
    form->next(); // unique number: current
    form->next(); // range: everything
    ASSERT_EQ(form->nextId(), Form::pgRun);
    // Entering the run page starts the download and returns while it is still going.
    form->next();
    ASSERT_EQ(form->currentId(), Form::pgRun);
    EXPECT_TRUE(form->Executing());
    EXPECT_FALSE(form->button(QWizard::BackButton)->isVisible());
    // The exchange runs on the worker: entering the page returned with the download going on.
    EXPECT_TRUE(form->Running());
    EXPECT_TRUE(link.Busy());
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_FALSE(form->button(QWizard::FinishButton)->isVisible());
    // Waits up to 60 s; the signal's first argument is the run's success.
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_TRUE(ended.first().first().toBool());

    ASSERT_TRUE(target);
    EXPECT_TRUE(target->finished);
    EXPECT_TRUE(target->succeeded);
    EXPECT_EQ(target->Data().RowCount(), 6);
    EXPECT_EQ(target->rowsText(), QStringLiteral("6"));
    EXPECT_FALSE(target->Data().OnUpdateStatus) << "the job's callbacks are detached at its end";
    // The archive lands under SaveDirectory, in a folder named after the unique number.
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("archive/Talvero/CDData/ABC12345678/0001/0006.txt"))));
    EXPECT_EQ(form->currentPage()->subTitle(), QStringLiteral("Koniec."));
    EXPECT_EQ(form->buttonText(QWizard::FinishButton), QStringLiteral("&Koniec"));
    EXPECT_TRUE(form->button(QWizard::FinishButton)->isEnabled());
    EXPECT_FALSE(form->findChild<QLabel *>(QStringLiteral("statusLabel"))->text().isEmpty());
    // A clean run must raise no operator prompt.
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    // The lock is released once the run ends.
    EXPECT_FALSE(link.Busy());
    simulator.stop();
}

TEST_F(WizardTest, LostLinkEndsTheRunAsFailedAndTheWindowShowsWhatArrived)
{
    QTemporaryDir tmp;
    sim::GeneratorOptions o;
    o.reports = 6;
    o.cards = 1;
    o.receiptsPerDay = 2;
    sim::generateDevice(o, tmp.filePath(QStringLiteral("device")));
    sim::PrinterSimOptions so;
    so.dataDir = tmp.filePath(QStringLiteral("device"));
    so.seconds = 120;
    // The simulator drops the link at block 1 of 0005.txt, so only 0001 to 0004 arrive: the window
    // later shows 4 rows.
    so.device.faults.faultFile = "0005.txt";
    so.device.faults.dropAtBlock = 1;
    sim::PrinterSimulator simulator(so);
    QString error;
    ASSERT_TRUE(simulator.start(&error)) << error.toStdString();

    config.PortTypeID = 1;
    config.TCPHost = QStringLiteral("127.0.0.1");
    config.TCPPort = simulator.tcpPort();
    config.SaveDirectory = tmp.filePath(QStringLiteral("archive"));
    auto form = open();
    QSignalSpy ended(form.get(), &Form::runFinished);
    // The fourth step enters the run page and starts the download.
    for (int page = 0; page < 4; ++page) // data, unique number, range, run
        form->next();
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_FALSE(ended.first().first().toBool());
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->finished);
    EXPECT_FALSE(target->succeeded);
    EXPECT_EQ(target->rowsText(), QStringLiteral("4"));
    // Exactly one prompt, naming the file during which the link was lost.
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Utracono połączenie z urządzeniem: połączenie zostało zerwane (plik 0005.txt)")});
    ASSERT_FALSE(prompt.messages().isEmpty());
    EXPECT_EQ(prompt.messages().last().caption, QStringLiteral("Błąd"));
    simulator.stop();
}

TEST_F(WizardTest, LinkTakenByAnotherOperationStartsNothing)
{
    // The lock is held before the wizard starts, as if another operation owned the link.
    ASSERT_TRUE(link.TryTake());
    auto form = open();
    QSignalSpy ended(form.get(), &Form::runFinished);
    while (form->nextId() != Form::pgRun)
        form->next();
    form->next();
    // runFinished is already emitted on entering the page, with no wait, because nothing was
    // started.
    ASSERT_EQ(ended.size(), 1);
    EXPECT_FALSE(ended.first().first().toBool());
    EXPECT_FALSE(target) << "no document window for a run that did not start";
    EXPECT_EQ(prompt.texts(), QStringList{TDeviceLinkLock::BusyMessage()});
    // The form neither took nor released the lock.
    EXPECT_TRUE(link.Busy()) << "still the other operation's";
}
