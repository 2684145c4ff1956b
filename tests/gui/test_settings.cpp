// The settings dialog: a round trip through "config.xml", Cancel, refused link settings,
// the port list's selection and the categories.
#include "gui_env.h"

#include "settingsform.h"

#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/connection.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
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

struct SettingsTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A file beside the "program" makes that the configuration's place.
        TConfig().SaveToFile(fileName());
        config = std::make_unique<TConfig>(dir.path());
        connection = std::make_unique<TConnection>(*config, printer, cash);
        form = std::make_unique<TQorSBSettingsForm>(*config, *connection, log, prompt);
        form->FillControls();
        form->show();
    }
    QString fileName() const { return dir.filePath(QStringLiteral("config.xml")); }
    QByteArray fileBytes() const
    {
        QFile f(fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    template <class T> T *child(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }
    void clickOk() { QTest::mouseClick(child<QPushButton>("okButton"), Qt::LeftButton); }

    QTemporaryDir dir;
    TLogger log;
    ScriptedPrompt prompt;
    TUnwiredPrinterConnection printer;
    TUnwiredCashRegisterConnection cash;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TConnection> connection;
    std::unique_ptr<TQorSBSettingsForm> form;
};

} // namespace

TEST_F(SettingsTest, OkWritesEveryControlToConfigXmlAtOnce)
{
    EXPECT_EQ(form->headerText(), QString::fromUtf8(TQorSBSettingsForm::kNoCategory));
    EXPECT_EQ(form->currentPage(), 0);
    EXPECT_TRUE(child<QRadioButton>("serialLink")->isChecked());

    child<QCheckBox>("bigPackets")->setChecked(true);
    child<QRadioButton>("tcpLink")->setChecked(true);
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
    clickOk();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.texts().isEmpty());

    TConfig read;
    ASSERT_TRUE(read.LoadFromFile(fileName()));
    EXPECT_TRUE(read.BigPackets);
    EXPECT_EQ(read.PortTypeID, 1);
    EXPECT_EQ(read.TCPHost, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(read.TCPPort, 6001);
    EXPECT_TRUE(read.LogEnabled);
    EXPECT_EQ(read.LogFolder, dir.filePath(QStringLiteral("log")));
    EXPECT_EQ(read.Timeout, 11000);
    EXPECT_TRUE(read.AutoDownload);
    EXPECT_EQ(read.AutoDownloadInteval, 120);
    EXPECT_TRUE(read.DownloadAfterEnabled);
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
    EXPECT_EQ(child<QLineEdit>("timeout")->text(), QStringLiteral("11000"));
    EXPECT_TRUE(child<QRadioButton>("deviceType1")->isChecked());
}

TEST_F(SettingsTest, CancelAndRefusedSettingsChangeNothing)
{
    const QByteArray before = fileBytes();
    child<QCheckBox>("k17Mode")->setChecked(true);
    QTest::mouseClick(child<QPushButton>("cancelButton"), Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(config->K17Mode);

    const struct
    {
        bool tcp;
        const char *port, *host, *tcpPort, *timeout, *message;
    } refused[] = {
        {false, "ttyS0", "", "0", "11000", "Nieprawidłowy port: ttyS0"},
        {true, "", "zły host", "5001", "11000", "Nieprawidłowy adres TCP/IP: zły host"},
        {true, "", "10.0.0.5", "99999", "11000", "Nieprawidłowy numer portu TCP/IP: 99999 (dozwolone od 1 do 65535)"},
        {false, "", "", "0", "0", "Nieprawidłowy timeout: 0"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.message);
        prompt.clear();
        form->FillControls();
        form->show();
        child<QCheckBox>("k17Mode")->setChecked(true);
        child<QRadioButton>(c.tcp ? "tcpLink" : "serialLink")->setChecked(true);
        child<QComboBox>("portList")->setEditText(QString::fromUtf8(c.port));
        child<QLineEdit>("tcpHost")->setText(QString::fromUtf8(c.host));
        child<QLineEdit>("tcpPort")->setText(QString::fromUtf8(c.tcpPort));
        child<QLineEdit>("timeout")->setText(QString::fromUtf8(c.timeout));
        clickOk();
        EXPECT_TRUE(form->isVisible()) << "the dialog stays open";
        EXPECT_EQ(prompt.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(form->headerText(), QStringLiteral("Komunikacja")) << "the page with the fault is shown";
        EXPECT_FALSE(config->K17Mode);
        EXPECT_TRUE(printer.PortName().isEmpty());
    }
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(SettingsTest, PortListSelectionAndTypedDevicePath)
{
    velmor::test::ScopedEnv hub("VELMOR_HUB", "127.0.0.1:7000");
    auto *ports = child<QComboBox>("portList");
    auto *options = child<QPushButton>("portOptions");

    printer.SetPortName("vxtcommhub");
    form->FillControls();
    ASSERT_GT(ports->count(), 0);
    EXPECT_EQ(ports->itemText(ports->count() - 1), QStringLiteral("VXTCommHub"));
    EXPECT_EQ(ports->currentIndex(), ports->count() - 1);
    EXPECT_TRUE(options->isEnabled());

    printer.SetPortName("COM99"); // no longer present
    form->FillControls();
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_TRUE(ports->currentText().isEmpty());
    EXPECT_FALSE(options->isEnabled());

    // A pseudo-terminal is typed in; OK takes it for the driver and the file.
    const QString pty = dir.filePath(QStringLiteral("pts-link"));
    ASSERT_TRUE(QFile(pty).open(QIODevice::WriteOnly));
    ports->setEditText(pty);
    clickOk();
    EXPECT_EQ(printer.PortName(), pty.toLatin1());
    TConfig read;
    ASSERT_TRUE(read.LoadFromFile(fileName()));
    EXPECT_EQ(read.PortName, pty);
    form->FillControls();
    EXPECT_EQ(ports->currentText(), pty) << "a typed path stays shown";
}

TEST_F(SettingsTest, CategoriesShowTheirPagesAndShowConfigAppliesTheLog)
{
    auto *list = child<QListWidget>("categories");
    const QStringList headers{QStringLiteral("Komunikacja"), QStringLiteral("Automatyczne pobieranie"),
                              QStringLiteral("Opcje")};
    for (int row = 0; row < 3; ++row) {
        list->setCurrentRow(row);
        EXPECT_EQ(form->headerText(), headers.at(row));
        EXPECT_EQ(form->currentPage(), row + 1);
    }

    // Closed without "Ok": nothing stored, yet the log follows the stored setting.
    config->LogEnabled = true;
    config->LogFolder = dir.filePath(QStringLiteral("log"));
    form->hide();
    QTimer::singleShot(50, form.get(), [this]() {
        child<QCheckBox>("logEnabled")->setChecked(false);
        form->reject();
    });
    EXPECT_FALSE(form->ShowConfig());
    EXPECT_TRUE(config->LogEnabled);
    EXPECT_TRUE(log.IsActive());
    log.Stop();
}
