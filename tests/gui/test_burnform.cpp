// The burn dialog: its start steps over a staging folder, the drive list, and a burn to an
// image file run as a job to the end.
#include "gui_env.h"

#include "burnform.h"
#include "mainform.h"

#include "burn/burnerrors.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace velmor;
using namespace velmor::gui;

namespace {

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

struct BurnFormFixture
{
    QTemporaryDir dir;
    QString staging = dir.filePath(QStringLiteral("CDData"));
    QStringList errors;

    void device(const QString &name, const QByteArray &content = "dane\r\n")
    {
        QDir().mkpath(staging + QLatin1Char('/') + name);
        QFile f(staging + QLatin1Char('/') + name + QStringLiteral("/plik.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    TBurnFormEnv env(std::function<QList<burn::TDriveLine>()> drives)
    {
        TBurnFormEnv e;
        e.StagingFolder = staging;
        e.ListDrives = std::move(drives);
        e.ShowError = [this](QWidget *, const QString &text) { errors << text; };
        return e;
    }
};

QList<burn::TDriveLine> noRecorders()
{
    throw burn::ENoSupportedEnvironment();
}

} // namespace

TEST(BurnForm, StartStepsListDeviceFoldersAndDrives)
{
    BurnFormFixture f;
    for (const char *name : {"XYZ1234567890", "ABC12345678", "ABC1234567", "ABC123456789012"})
        f.device(QString::fromLatin1(name));
    // A recorder with two volume paths gives two lines carrying the same recorder.
    TQorSBBurnForm form(f.env([] {
        return QList<burn::TDriveLine>{{"stdio:/tmp/a", "/media/a", "/media/a (Firma Napęd)"},
                                       {"stdio:/tmp/a", "/media/b", "/media/b (Firma Napęd)"}};
    }));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Nagrywanie"));
    EXPECT_EQ(form.property(kHelpKeywordProperty).toString(), QStringLiteral("Zapis danych"));
    EXPECT_EQ(itemsOf(form.deviceList()), (QStringList{"ABC12345678", "XYZ1234567890", "Wszystkie"}));
    EXPECT_EQ(form.deviceList()->currentIndex(), 0);
    EXPECT_EQ(itemsOf(form.driveList()),
              (QStringList{"/media/a (Firma Napęd)", "/media/b (Firma Napęd)", TQorSBBurnForm::ImageFileLineText()}));
    EXPECT_EQ(form.driveList()->itemData(0), form.driveList()->itemData(1));
    EXPECT_EQ(form.driveList()->currentIndex(), 0);
    EXPECT_TRUE(form.burnButton()->isEnabled());
    EXPECT_TRUE(form.ejectBox()->isChecked());
    EXPECT_EQ(form.ejectBox()->text(), QStringLiteral("Otwórz napęd po zakończeniu nagrywania"));
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join('\n').toStdString();
}

TEST(BurnForm, EmptyStagingFolderAndNoRecorders)
{
    BurnFormFixture f;
    QDir().mkpath(f.staging + "/AB"); // not a device folder
    TQorSBBurnForm form(f.env(noRecorders));
    EXPECT_EQ(form.deviceList()->currentText(), QStringLiteral("(nie znaleziono)"));
    EXPECT_EQ(form.deviceList()->currentIndex(), -1);
    EXPECT_FALSE(form.burnButton()->isEnabled());
    // Without recorders the image file is still offered, and no box interrupts the operator.
    EXPECT_EQ(itemsOf(form.driveList()), QStringList{TQorSBBurnForm::ImageFileLineText()});
    EXPECT_EQ(form.mediaLabel()->text(), QStringLiteral("Nie znaleziono napędów CD/DVD."));
    EXPECT_TRUE(f.errors.isEmpty());

    // A failing scan is shown as an error, and the dialog still opens.
    TQorSBBurnForm failing(f.env([]() -> QList<burn::TDriveLine> { throw burn::EDiscMasterInitializeFailed(); }));
    EXPECT_EQ(f.errors, QStringList{"Nie powiodła się inicjalizacja IDiscMaster2."});
    EXPECT_EQ(failing.driveList()->count(), 1);
}

TEST(BurnForm, BurnToImageFileRunsTheStepsAndEndsWithKoniec)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty())
        GTEST_SKIP() << "xorriso is needed to read the image back";
    BurnFormFixture f;
    // A device whose name contains "Wszystkie" is still one device.
    f.device(QStringLiteral("AWszystkieB"));
    f.device(QStringLiteral("ABC12345678"));
    TQorSBBurnForm form(f.env(noRecorders));
    ASSERT_EQ(itemsOf(form.deviceList()), (QStringList{"ABC12345678", "AWszystkieB", "Wszystkie"}));
    form.deviceList()->setCurrentIndex(1);
    const QString iso = f.dir.filePath(QStringLiteral("płyta.iso"));
    QSignalSpy finished(&form, &TQorSBBurnForm::burnFinished);
    form.show();
    form.StartBurn(iso);
    EXPECT_FALSE(form.burnButton()->isEnabled());
    EXPECT_FALSE(form.cancelButton()->isEnabled());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join('\n').toStdString();
    EXPECT_EQ(form.statusLabel()->text(), QStringLiteral("Koniec"));
    EXPECT_EQ(form.cancelButton()->text(), QStringLiteral("Koniec"));
    EXPECT_EQ(form.progressBar()->value(), form.progressBar()->maximum());
    EXPECT_TRUE(form.burnButton()->isEnabled());
    EXPECT_TRUE(form.cancelButton()->isEnabled());

    QProcess p;
    p.start(QStringLiteral("xorriso"), {"-indev", iso, "-find", "/", "-type", "f"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("'/AWszystkieB/plik.txt'\n"));
}

TEST(BurnForm, FailedBurnShowsTheMessageAndStillEnds)
{
    BurnFormFixture f;
    f.device(QStringLiteral("ABC12345678"));
    TQorSBBurnForm form(f.env(noRecorders));
    QSignalSpy finished(&form, &TQorSBBurnForm::burnFinished);
    form.StartBurn(f.dir.filePath(QStringLiteral("brak/płyta.iso")));
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors[0].startsWith(QString::fromUtf8("Nie można zapisać pliku "))) << f.errors[0].toStdString();
    EXPECT_EQ(form.statusLabel()->text(), QStringLiteral("Koniec"));
    EXPECT_EQ(form.cancelButton()->text(), QStringLiteral("Koniec"));
}
