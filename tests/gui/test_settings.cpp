// The settings dialog: a round trip through "config.xml", Cancel, refused link settings,
// the port list's selection, "Opcje" of a serial port and of the hub, and the categories.
#include "gui_env.h"

#include "portpropform.h"
#include "settingsform.h"

#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/connection.h"
#include "porttree.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <memory>

using namespace velmor;
using namespace velmor::gui;

namespace {

// Each test writes a default config.xml into a fresh temporary folder and builds the dialog over a
// config tied to that folder. Every OK then writes a file the test can read back.
struct SettingsTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A file beside the "program" makes that the configuration's place.
        TConfig().SaveToFile(fileName());
        // The config is built after the file is written, so its constructor finds config.xml
        // beside it.
        config = std::make_unique<TConfig>(dir.path());
        // The connection and the dialog are built in this order because each is built from the
        // objects made before it.
        connection = std::make_unique<TConnection>(*config, printer, cash);
        form = std::make_unique<TQorSBSettingsForm>(*config, *connection, log, prompt);
        // FillControls() loads the config into the controls. Tests call it again to reopen the
        // dialog on the stored values.
        form->FillControls();
        form->show();
    }
    QString fileName() const { return dir.filePath(QStringLiteral("config.xml")); }
    // An unreadable or missing file gives empty bytes, so it compares equal only to an empty file.
    QByteArray fileBytes() const
    {
        QFile f(fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The widget is looked up by object name. A wrong name yields a null pointer.
    template <class T> T *child(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }
    // The real OK button is clicked, so validation and saving run as they do for the operator.
    void clickOk() { QTest::mouseClick(child<QPushButton>("okButton"), Qt::LeftButton); }
    // Chooses an entry of the port list as the operator would.
    void choosePort(int index)
    {
        auto *ports = child<QComboBox>("portList");
        ports->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt sends only for a user's choice.
        // The dialog hands the port to the driver on activated(), as the serial-port test checks,
        // so the signal is emitted by hand.
        Q_EMIT ports->activated(index);
    }
    // Answers the next modal dialog of the given kind, when it comes, with `fill`, then OK.
    template <typename Dialog> void answerNext(std::function<void(Dialog &)> fill)
    {
        // The timer polls for the modal dialog opened by the click that follows. Its parent is the
        // form, so it goes away with the form if no dialog comes.
        auto *poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, fill] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                // The timer is stopped before fill runs, so a tick during a nested event loop
                // cannot answer the dialog twice.
                poll->stop();
                poll->deleteLater();
                fill(*dialog);
                // The template keyword is needed because the dialog's type depends on the
                // parameter Dialog. OK is found by the object name okButton.
                QTest::mouseClick(dialog->template findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
            }
        });
        poll->start(20);
    }
    // This reads config.xml into a new config. A failed load is recorded as a non-fatal failure
    // and the default-filled settings are returned.
    TConfigSettings stored() const
    {
        TConfig read;
        EXPECT_TRUE(read.LoadFromFile(fileName()));
        return read;
    }

    // dir is declared first, so it is built before every object that uses its path and destroyed
    // after them.
    QTemporaryDir dir;
    TLogger log;
    ScriptedPrompt prompt;
    // These connections are not wired to a device. The tests read what the dialog hands them, such
    // as the port name, the serial options and the hub settings.
    TUnwiredPrinterConnection printer;
    TUnwiredCashRegisterConnection cash;
    // These are held by pointer so they can be built in SetUp after the file exists. They are
    // destroyed in reverse order, form first.
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TConnection> connection;
    std::unique_ptr<TQorSBSettingsForm> form;
};

} // namespace

TEST_F(SettingsTest, OkWritesEveryControlToConfigXmlAtOnce)
{
    // A freshly filled dialog shows page 0 with the no-category header, and the serial link
    // chosen.
    EXPECT_EQ(form->headerText(), QString::fromUtf8(TQorSBSettingsForm::kNoCategory));
    EXPECT_EQ(form->currentPage(), 0);
    EXPECT_TRUE(child<QRadioButton>("serialLink")->isChecked());

    child<QCheckBox>("bigPackets")->setChecked(true);
    child<QRadioButton>("tcpLink")->setChecked(true);
    // The host is typed with spaces around it and must be stored trimmed.
    child<QLineEdit>("tcpHost")->setText(QStringLiteral(" 192.168.1.20 "));
    child<QLineEdit>("tcpPort")->setText(QStringLiteral("6001"));
    child<QCheckBox>("logEnabled")->setChecked(true);
    child<QLineEdit>("logFolder")->setText(dir.filePath(QStringLiteral("log")));
    child<QLineEdit>("timeout")->setText(QStringLiteral("nie liczba")); // falls back to 11000
    child<QCheckBox>("autoDownload")->setChecked(true);
    child<QSpinBox>("autoDownloadInterval")->setValue(120);
    child<QCheckBox>("downloadAfter")->setChecked(true);
    child<QTimeEdit>("downloadAfterTime")->setTime(QTime(18, 30));
    child<QCheckBox>("closeAfterDownload")->setChecked(true);
    child<QRadioButton>("deviceType1")->setChecked(true);
    child<QLineEdit>("directory")->setText(QStringLiteral("/srv/odbior"));
    child<QCheckBox>("closeIfNoData")->setChecked(true);
    child<QCheckBox>("k17Mode")->setChecked(true);
    child<QLineEdit>("saveDirectory")->setText(dir.filePath(QStringLiteral("archiwum")));
    // OK validates and saves in one step. These values raise no message.
    clickOk();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.texts().isEmpty());

    TConfig read;
    ASSERT_TRUE(read.LoadFromFile(fileName()));
    EXPECT_TRUE(read.BigPackets);
    // The tcpLink choice is stored as port type 1.
    EXPECT_EQ(read.PortTypeID, 1);
    EXPECT_EQ(read.TCPHost, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(read.TCPPort, 6001);
    EXPECT_TRUE(read.LogEnabled);
    EXPECT_EQ(read.LogFolder, dir.filePath(QStringLiteral("log")));
    // The text that is not a number was replaced by 11000 before saving.
    EXPECT_EQ(read.Timeout, 11000);
    EXPECT_TRUE(read.AutoDownload);
    EXPECT_EQ(read.AutoDownloadInteval, 120);
    EXPECT_TRUE(read.DownloadAfterEnabled);
    // The time is stored as a fraction of a day. 18:30 is 1110 minutes, and 1110 / 1440 is about
    // 0.7708.
    EXPECT_DOUBLE_EQ(read.DownloadAfterTime, (18 * 60 + 30) / 1440.0);
    EXPECT_TRUE(read.CloseAfterDownload);
    EXPECT_EQ(read.DeviceType, 1);
    EXPECT_EQ(read.Directory, QStringLiteral("/srv/odbior"));
    EXPECT_TRUE(read.CloseIfNoData);
    EXPECT_TRUE(read.K17Mode);
    EXPECT_EQ(read.SaveDirectory, dir.filePath(QStringLiteral("archiwum")));

    // Opened again, the dialog shows what was stored.
    form->FillControls();
    EXPECT_TRUE(child<QRadioButton>("tcpLink")->isChecked());
    EXPECT_EQ(child<QTimeEdit>("downloadAfterTime")->time(), QTime(18, 30));
    // The timeout edit shows the substituted value, not the text that was typed.
    EXPECT_EQ(child<QLineEdit>("timeout")->text(), QStringLiteral("11000"));
    EXPECT_TRUE(child<QRadioButton>("deviceType1")->isChecked());
}

TEST_F(SettingsTest, CancelAndRefusedSettingsChangeNothing)
{
    // These are the file's bytes before any change, compared again at the end.
    const QByteArray before = fileBytes();
    child<QCheckBox>("k17Mode")->setChecked(true);
    QTest::mouseClick(child<QPushButton>("cancelButton"), Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // Cancel leaves the config in memory unchanged as well as the file.
    EXPECT_FALSE(config->K17Mode);

    const struct
    {
        bool tcp;
        const char *port, *host, *tcpPort, *timeout, *message;
    } refused[] = {
        {false, "USB1", "", "0", "11000", "Nieprawidłowy port: USB1"},
        {true, "", "zły host", "5001", "11000", "Nieprawidłowy adres TCP/IP: zły host"},
        {true, "", "10.0.0.5", "99999", "11000", "Nieprawidłowy numer portu TCP/IP: 99999 (dozwolone od 1 do 65535)"},
        {false, "", "", "0", "0", "Nieprawidłowy timeout: 0"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.message);
        prompt.clear();
        // Each case reloads the controls from the unchanged config and shows the dialog again,
        // clearing the previous case's edits.
        form->FillControls();
        form->show();
        // k17Mode is set in every case, to show that a refused OK applies no control at all, not
        // just the faulty one.
        child<QCheckBox>("k17Mode")->setChecked(true);
        child<QRadioButton>(c.tcp ? "tcpLink" : "serialLink")->setChecked(true);
        // Only the first case gives a port name. The TCP cases leave the port text empty.
        child<QComboBox>("portList")->setEditText(QString::fromUtf8(c.port));
        child<QLineEdit>("tcpHost")->setText(QString::fromUtf8(c.host));
        child<QLineEdit>("tcpPort")->setText(QString::fromUtf8(c.tcpPort));
        child<QLineEdit>("timeout")->setText(QString::fromUtf8(c.timeout));
        clickOk();
        EXPECT_TRUE(form->isVisible()) << "the dialog stays open";
        // Exactly one message is shown, naming the refused value. For example, 99999 lies outside
        // 1 to 65535.
        EXPECT_EQ(prompt.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(form->headerText(), QStringLiteral("Komunikacja")) << "the page with the fault is shown";
        EXPECT_FALSE(config->K17Mode);
        // No port reaches the driver either.
        EXPECT_TRUE(printer.PortName().isEmpty());
    }
    // After the cancel and every refusal, the file is byte-for-byte as it was.
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(SettingsTest, PortListSelectionAndTypedDevicePath)
{
    // With VELMOR_HUB set, the port list ends with the hub entry, as checked below.
    velmor::test::ScopedEnv hub("VELMOR_HUB", "127.0.0.1:7000");
    auto *ports = child<QComboBox>("portList");
    auto *options = child<QPushButton>("portOptions");

    // The stored name is in lower case, yet the hub entry is selected, so the match ignores case.
    printer.SetPortName("vxtcommhub");
    form->FillControls();
    ASSERT_GT(ports->count(), 0);
    EXPECT_EQ(ports->itemText(ports->count() - 1), QStringLiteral("VXTCommHub"));
    EXPECT_EQ(ports->currentIndex(), ports->count() - 1);
    EXPECT_TRUE(options->isEnabled());

    printer.SetPortName("COM99"); // no longer present
    form->FillControls();
    // An unknown stored port selects nothing and disables Options, rather than being added to the
    // list.
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_TRUE(ports->currentText().isEmpty());
    EXPECT_FALSE(options->isEnabled());

    // A pseudo-terminal is typed in; OK takes it for the driver and the file.
    const QString pty = dir.filePath(QStringLiteral("pts-link"));
    // The file is created so the typed path exists.
    ASSERT_TRUE(QFile(pty).open(QIODevice::WriteOnly));
    ports->setEditText(pty);
    clickOk();
    // The typed path goes to the driver as Latin-1 bytes and is written to config.xml unchanged.
    EXPECT_EQ(printer.PortName(), pty.toLatin1());
    TConfig read;
    ASSERT_TRUE(read.LoadFromFile(fileName()));
    EXPECT_EQ(read.PortName, pty);
    form->FillControls();
    EXPECT_EQ(ports->currentText(), pty) << "a typed path stays shown";
}

TEST_F(SettingsTest, ChosenSerialPortAndItsOptionsReachTheDriverAndTheFile)
{
    // This builds a fake device tree with two serial ports and one stable name. setPortRoots below
    // makes the dialog list ports from it.
    velmor::test::PortTree tree;
    tree.addPort(QStringLiteral("ttyS0"), QStringLiteral("pnp0/00:05"), {}, 0, QStringLiteral("4"));
    tree.addPort(QStringLiteral("ttyUSB0"), QStringLiteral("usb1/1-2/1-2:1.0/ttyUSB0"), QStringLiteral("FT232R USB UART"),
                 2);
    // addStableName returns the path it created. That path becomes list entry 2.
    const QString byId = tree.addStableName(QStringLiteral("usb-FTDI_FT232R_A10K-if00-port0"), QStringLiteral("ttyUSB0"));
    form->setPortRoots(tree.roots);
    printer.SetPortName("COM1"); // stored on Windows: the first built-in port
    form->FillControls();
    auto *ports = child<QComboBox>("portList");
    // There are three entries: the two ports and the stable name.
    ASSERT_EQ(ports->count(), 3);
    EXPECT_EQ(ports->itemText(1), QStringLiteral("ttyUSB0 - FT232R USB UART (ttyUSB0)"));
    EXPECT_EQ(ports->currentText(), QStringLiteral("ttyS0 - Port szeregowy (ttyS0)"));
    // With no stored port, nothing is selected and Options is disabled.
    printer.SetPortName("");
    form->FillControls();
    EXPECT_FALSE(child<QPushButton>("portOptions")->isEnabled());

    // Choosing a port gives it to the driver at once.
    choosePort(1);
    EXPECT_EQ(printer.PortName(), QByteArray("ttyUSB0"));
    EXPECT_TRUE(child<QPushButton>("portOptions")->isEnabled());

    QString caption;
    TSerialOptions shown;
    // This is armed before the click that opens the modal properties dialog. It records the
    // caption and the options shown, then sets new ones.
    answerNext<TSerialPortPropForm>([&](TSerialPortPropForm &d) {
        caption = d.windowTitle();
        shown = d.options();
        d.findChild<QComboBox *>(QStringLiteral("baudRate"))->setCurrentText(QStringLiteral("57600"));
        d.findChild<QComboBox *>(QStringLiteral("dataBits"))->setCurrentText(QStringLiteral("7"));
        d.findChild<QComboBox *>(QStringLiteral("parity"))->setCurrentText(QStringLiteral("Parzysta"));
        d.findChild<QComboBox *>(QStringLiteral("stopBits"))->setCurrentText(QStringLiteral("2"));
        d.findChild<QComboBox *>(QStringLiteral("flowControl"))->setCurrentText(QStringLiteral("Brak"));
    });
    QTest::mouseClick(child<QPushButton>("portOptions"), Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Właściwości: ttyUSB0"));
    EXPECT_EQ(shown, TSerialOptions()) << "the line the driver had";
    // Even parity, two stop bits and no flow control match the texts "Parzysta", "2" and "Brak"
    // chosen in the dialog.
    const TSerialOptions chosen{57600, 7, cprEven, csb2, fcNone};
    // OK in the properties dialog gives the options to the driver at once, before the settings
    // dialog's own OK.
    EXPECT_EQ(printer.SerialOptions(), chosen);

    clickOk();
    const TConfigSettings read = stored();
    EXPECT_EQ(read.PortName, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(SerialOptionsOf(read), chosen);
    EXPECT_TRUE(fileBytes().contains("PortSpeed=\"57600\""));
    // These are checked as raw attribute text, which fixes the names and order written to the file
    // and not only the loaded values.
    EXPECT_TRUE(fileBytes().contains("PortDataBits=\"7\" PortParity=\"2\" PortStopBits=\"2\" PortFlowControl=\"0\""));

    // The stable name is kept as chosen and selected again by it.
    form->show();
    // The OK above closed the dialog, so it is shown again before the next choice.
    choosePort(2);
    EXPECT_EQ(printer.PortName(), byId.toLatin1());
    clickOk();
    // The stable path itself is stored, not the port it leads to.
    EXPECT_EQ(stored().PortName, byId);
    form->FillControls();
    EXPECT_EQ(ports->currentIndex(), 2);
}

TEST_F(SettingsTest, HubOptionsChooseTheChannelAndTheDriversTimeouts)
{
    velmor::test::ScopedEnv hub("VELMOR_HUB", "127.0.0.1:7000");
    form->FillControls();
    auto *ports = child<QComboBox>("portList");
    // The hub entry is the last in the list.
    choosePort(ports->count() - 1);
    EXPECT_EQ(printer.PortName(), QByteArray("VXTCommHub"));

    QStringList shown;
    // The answer records the dialog's first state, then picks channel 1 and changes both timeouts.
    answerNext<TVXTCommHubPropForm>([&](TVXTCommHubPropForm &d) {
        const auto field = [&d](const char *name) { return d.findChild<QLineEdit *>(QString::fromLatin1(name)); };
        auto *channel = d.findChild<QComboBox *>(QStringLiteral("channelName"));
        shown << d.windowTitle() << channel->currentText() << field("channelNumber")->text() << field("master")->text()
              << field("standardTimeout")->text() << field("testTimeout")->text();
        // The channel number follows the channel choice and cannot be edited.
        EXPECT_TRUE(field("channelNumber")->isReadOnly());
        channel->setCurrentIndex(1);
        shown << field("channelNumber")->text();
        field("standardTimeout")->setText(QString()); // no number: the default
        field("testTimeout")->setText(QStringLiteral("90000"));
    });
    QTest::mouseClick(child<QPushButton>("portOptions"), Qt::LeftButton);
    // The shown values are, in order: the title, the channel, its number, the master, the two
    // timeouts, and then the number after channel 1 was chosen.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("VXTCommHub - właściwości"), QStringLiteral("VXTCOMMHUB HALVOR"),
                                  QStringLiteral("01"), QStringLiteral("Przeglądarka"), QStringLiteral("10000"),
                                  QStringLiteral("60000"), QStringLiteral("02")}));
    // The driver's port name becomes the name of the chosen channel.
    EXPECT_EQ(printer.PortName(), QByteArray("VXTCOMMHUB FARSO"));
    EXPECT_EQ(printer.HubSettings().ChannelIndex, 1);
    // The emptied standard timeout falls back to 10000, the value it showed before.
    EXPECT_EQ(printer.HubSettings().StandardTimeout, 10000);
    EXPECT_EQ(printer.HubSettings().TestTimeout, 90000);

    // The list's hub entry stands for the channel chosen.
    clickOk();
    // The channel's name is stored, yet FillControls() still selects the hub entry for it.
    EXPECT_EQ(stored().PortName, QStringLiteral("VXTCOMMHUB FARSO"));
    form->FillControls();
    EXPECT_EQ(ports->currentIndex(), ports->count() - 1);
}

TEST_F(SettingsTest, CategoriesShowTheirPagesAndShowConfigAppliesTheLog)
{
    auto *list = child<QListWidget>("categories");
    const QStringList headers{QStringLiteral("Komunikacja"), QStringLiteral("Automatyczne pobieranie"),
                              QStringLiteral("Opcje")};
    // Category row n shows page n + 1. Page 0 is the no-category page seen at the start.
    for (int row = 0; row < 3; ++row) {
        list->setCurrentRow(row);
        EXPECT_EQ(form->headerText(), headers.at(row));
        EXPECT_EQ(form->currentPage(), row + 1);
    }

    // Closed without "Ok": nothing stored, yet the log follows the stored setting.
    config->LogEnabled = true;
    config->LogFolder = dir.filePath(QStringLiteral("log"));
    form->hide();
    // ShowConfig() runs its own modal loop. The change and the reject are therefore scheduled to
    // run inside that loop after 50 ms.
    QTimer::singleShot(50, form.get(), [this]() {
        child<QCheckBox>("logEnabled")->setChecked(false);
        form->reject();
    });
    // ShowConfig() returns false when the dialog is rejected.
    EXPECT_FALSE(form->ShowConfig());
    // The box unchecked before the reject was not stored.
    EXPECT_TRUE(config->LogEnabled);
    // The log is active afterwards because the stored setting had it on.
    EXPECT_TRUE(log.IsActive());
    log.Stop();
}
