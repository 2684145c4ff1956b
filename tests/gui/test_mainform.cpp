/*
 * Tests the main window. It covers the menu and tool bar layout, commands that stay disabled until
 * a hook supplies them, and opening folders and files into MDI children. It also covers saving,
 * context help, hiding to the tray, port setup at start-up and settings handed back on exit. The
 * fixture builds the form over fake printer and register links that log their calls. A
 * ScriptedPrompt records messages instead of showing boxes, and dialog hooks return preset answers
 * while recording what they were asked. create() must run before trigger() or childCount(), and
 * calling it again replaces the form.
 */
#include "fake_links.h"
#include "gui_env.h"

#include "aboutform.h"
#include "demo.h"
#include "helpviewer.h"
#include "mainform.h"
#include "startfiles.h"
#include "textviewform.h"

#include "common/errors.h"
#include "common/prompt.h"
#include "config/config.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <memory>

using namespace velmor;
using namespace velmor::gui;
using namespace velmor::fakes;

namespace {

// A child that "Zapisz" can save, recording what it was asked to write.
class TSaveableChild : public QWidget, public ISaveableForm
{
public:
    // m_kind decides which save filter and default suffix the save command asks for. SaveToFile
    // only records the name and writes nothing.
    explicit TSaveableChild(TSaveKind kind) : m_kind(kind) {}
    TSaveKind SaveKind() const override { return m_kind; }
    void SaveToFile(const QString &fileName) override { savedTo << fileName; }
    QStringList savedTo;

private:
    TSaveKind m_kind;
};

// Members are built in declaration order, so journal and config exist before the fakes and the
// connection that refer to them. form is destroyed first, before the links and the prompt it uses.
struct MainFormTest : ::testing::Test
{
    TJournal journal;
    TConfig config;
    TRecordingPrinter printer{journal};
    TRecordingCashRegister cash{journal};
    TConnection connection{config, printer, cash};
    ScriptedPrompt prompt;
    std::unique_ptr<TQorSBMainForm> form;

    // Dialog answers and what the dialogs were asked.
    QString folderAnswer, fileAnswer, saveAnswer;
    // An empty answer stands for a dialog the operator cancelled.
    QStringList folderTitles, openFilters;
    int openPreselected = -1;
    QList<TSaveFilter> saveFilters;

    void create(TQorSBMainForm::THooks hooks = {})
    {
        // The form is shown so that visibility checks and hiding to the tray act on a real window.
        form = std::make_unique<TQorSBMainForm>(config, connection, prompt, std::move(hooks));
        TQorSBMainForm::TDialogs dialogs;
        dialogs.existingDirectory = [this](QWidget *, const QString &title, const QString &) {
            folderTitles << title;
            return folderAnswer;
        };
        dialogs.openFileName = [this](QWidget *, const QString &, const QStringList &filters, int preselected) {
            openFilters = filters;
            openPreselected = preselected;
            return fileAnswer;
        };
        dialogs.saveFileName = [this](QWidget *, const TSaveFilter &filter) {
            saveFilters << filter;
            return saveAnswer;
        };
        // Opening a document always reports success.
        dialogs.openDocument = [](const QString &) { return true; };
        form->setDialogs(std::move(dialogs));
        form->show();
    }

    void trigger(const char *name)
    {
        // An ASSERT inside this void helper returns only from trigger, not from the test, so the
        // test goes on after a missing action.
        QAction *a = form->action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }

    int childCount() const { return form->mdiArea()->subWindowList().size(); }
};

// Separators become "|". With withNames each entry is "caption=objectName", so a whole menu or bar
// compares as one list.
QStringList Captions(const QList<QAction *> &actions, bool withNames = false)
{
    QStringList out;
    for (QAction *a : actions) {
        if (a->isSeparator())
            out << QStringLiteral("|");
        else
            out << (withNames ? a->text() + QLatin1Char('=') + a->objectName() : a->text());
    }
    return out;
}

} // namespace

TEST_F(MainFormTest, MenuBarCommandsCaptionsAndOrder)
{
    create();
    // Each expected entry pairs a caption with the action's object name.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("TALVERO Velmor 2.6.1"));
    const QList<QPair<QString, QStringList>> expected{
        {"Plik",
         {"Nowy=acNew", "Otwórz=acOpen", "Otwórz katalog kopii elektronicznej=acOpenECopyData",
          "Otwórz katalog pamięci fiskalnej=acOpenFMData", "Zapisz=acSave", "Drukuj=acPrint",
          "Podgląd wydruku=acPrintPreview", "Zamknij=acClose"}},
        {"Funkcje", {"Import=acImport", "Nagraj=acBurn", "Minimalizuj do Paska zadań=acHideForm"}},
        {"Narzędzia", {"Ustawienia=acPortSettings"}},
        {"Pomoc", {"Pomoc=acHelp", "O programie=acAbout"}},
    };
    const QList<QAction *> menus = form->menuBar()->actions();
    ASSERT_EQ(menus.size(), expected.size());
    for (int i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(menus[i]->text(), expected[i].first);
        ASSERT_NE(menus[i]->menu(), nullptr);
        QStringList items = Captions(menus[i]->menu()->actions(), true);
        items.removeAll(QStringLiteral("|")); // separators are a matter of looks
        EXPECT_EQ(items, expected[i].second) << expected[i].first.toStdString();
    }
}

TEST_F(MainFormTest, ToolBarLeftToRightAndOpenPopup)
{
    create();
    auto *bar = form->findChild<QToolBar *>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Captions(bar->actions()),
              (QStringList{"Nowy", "Import", "Otwórz", "Zapisz", "|", "Drukuj", "Podgląd wydruku", "|", "Nagraj", "|",
                           "Ustawienia"}));
    // The tool bar's "Otwórz" pops up the three open commands, the same actions as the menu's.
    ASSERT_NE(form->openToolButton(), nullptr);
    const QList<QAction *> popup = form->openPopup()->actions();
    EXPECT_EQ(Captions(popup), (QStringList{"Otwórz katalog kopii elektronicznej", "Otwórz katalog pamięci fiskalnej",
                                            "Otwórz"}));
    // The popup holds the very same QAction objects as the menu, not copies.
    EXPECT_EQ(popup[0], form->action("acOpenECopyData"));
    EXPECT_EQ(popup[2], form->action("acOpen"));
    // acOpenMenu pops up the list. It is hidden again afterwards so it does not stay open over
    // later checks.
    form->action("acOpenMenu")->trigger();
    EXPECT_TRUE(form->openPopup()->isVisible());
    form->openPopup()->hide();
}

TEST_F(MainFormTest, CommandsOfLaterFeaturesAreDisabledUntilHooked)
{
    create();
    // With no hooks passed to create(), the hooked commands start disabled. setHooks enables them,
    // as acImport shows below.
    for (const char *name : {"acNew", "acImport", "acBurn", "acPortSettings", "acPrint", "acPrintPreview"})
        EXPECT_FALSE(form->action(name)->isEnabled()) << name;
    for (const char *name : {"acOpen", "acOpenECopyData", "acOpenFMData", "acSave", "acClose", "acHideForm", "acHelp",
                             "acAbout"})
        EXPECT_TRUE(form->action(name)->isEnabled()) << name;

    int imports = 0;
    TQorSBMainForm::THooks hooks;
    hooks.import = [&](TQorSBMainForm &) { ++imports; };
    form->setHooks(hooks);
    EXPECT_TRUE(form->action("acImport")->isEnabled());
    trigger("acImport");
    EXPECT_EQ(imports, 1);
}

TEST_F(MainFormTest, FolderCommandsRefuseTheOtherKindOfData)
{
    QList<QPair<QString, TDataFolderKind>> opened;
    TQorSBMainForm::THooks hooks;
    // The widget the hook returns becomes an MDI child, which the childCount checks below count.
    hooks.openDataFolder = [&](QWidget *, const QString &folder, TDataFolderKind kind) -> QWidget * {
        opened << qMakePair(folder, kind);
        return new QWidget;
    };
    create(hooks);

    // A path with a FmData segment is refused by the e-copy command, and one with a cddata segment
    // by the fiscal-memory command. Letter case does not matter, as the CDData and FMData paths
    // show.
    folderAnswer = QStringLiteral("/arch/Talvero/FmData/ABC12345.678");
    trigger("acOpenECopyData");
    EXPECT_EQ(folderTitles.value(0), QStringLiteral("Wybór katalogu kopii Elektronicznej"));
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].text, QStringLiteral("To jest katalog z danymi z pamięci fiskalnej"));
    EXPECT_EQ(prompt.messages()[0].caption, QStringLiteral("Błąd"));
    EXPECT_EQ(form->lastDirOpen(), folderAnswer); // the choice is remembered even when refused
    EXPECT_TRUE(opened.isEmpty());

    prompt.clear();
    folderAnswer = QStringLiteral("/arch/Talvero/cddata/ABC12345.678");
    trigger("acOpenFMData");
    EXPECT_EQ(folderTitles.value(1), QStringLiteral("Wybór katalogu pamięci fiskalnej"));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("To jest katalog z danymi kopii elektronicznej")});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(childCount(), 0);

    prompt.clear();
    // A path with neither segment is accepted by the e-copy command. FMData is accepted by the
    // fiscal-memory command.
    folderAnswer = QStringLiteral("/media/TALECOPY/ABC12345.678");
    trigger("acOpenECopyData");
    folderAnswer = QStringLiteral("/arch/Talvero/FMData/ABC12345.678");
    trigger("acOpenFMData");
    EXPECT_TRUE(prompt.texts().isEmpty());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].second, TDataFolderKind::dfECopy);
    EXPECT_EQ(opened[1], qMakePair(folderAnswer, TDataFolderKind::dfFiscalMemory));
    EXPECT_EQ(childCount(), 2);

    // A cancelled dialog changes nothing.
    folderAnswer.clear();
    trigger("acOpenFMData");
    // An empty answer leaves lastDirOpen at the last accepted choice.
    EXPECT_EQ(form->lastDirOpen(), QStringLiteral("/arch/Talvero/FMData/ABC12345.678"));
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(MainFormTest, OpenRoutesFilesByExtension)
{
    QList<QPair<TOpenKind, QString>> routed;
    TQorSBMainForm::THooks hooks;
    // Each kind gets its own hook, with the kind captured by value so each hook records its own
    // kind.
    for (TOpenKind kind : {TOpenKind::okReceiptCheck, TOpenKind::okDumpFile, TOpenKind::okECBFile})
        hooks.openFile[kind] = [&routed, kind](QWidget *, const QString &file) -> QWidget * {
            routed << qMakePair(kind, file);
            return new QWidget;
        };
    create(hooks);

    fileAnswer = QStringLiteral("/x/ZRZUT.DMP");
    trigger("acOpen");
    // The open dialog offers five filters with the second preselected, and the .DMP file goes to
    // the okDumpFile hook.
    EXPECT_EQ(openFilters.size(), 5);
    EXPECT_EQ(openPreselected, 1);
    form->OpenFile(QStringLiteral("/x/paragon.rcp"));
    form->OpenFile(QStringLiteral("/x/karta.ecb"));
    ASSERT_EQ(routed.size(), 3);
    EXPECT_EQ(routed[0], qMakePair(TOpenKind::okDumpFile, QStringLiteral("/x/ZRZUT.DMP")));
    EXPECT_EQ(routed[1].first, TOpenKind::okReceiptCheck);
    EXPECT_EQ(routed[2].first, TOpenKind::okECBFile);
    EXPECT_EQ(childCount(), 3);

    // A kind without its window yet says so and opens nothing.
    form->OpenFile(QStringLiteral("/x/raport.fp3"));
    EXPECT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, QStringLiteral("Informacja"));
    EXPECT_EQ(childCount(), 3);

    // Anything else is text, captioned by its path.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("komunikacja.log"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("linia 1\r\nlinia 2\r\n");
    f.close();
    // A file no hook claims opens as a text view titled with its path in native separators. None
    // of the hooks is called for it.
    form->OpenFile(log);
    ASSERT_EQ(childCount(), 4);
    auto *view = qobject_cast<TQorSBTextViewForm *>(form->activeChild());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QDir::toNativeSeparators(log));
    EXPECT_EQ(routed.size(), 3);
}

TEST_F(MainFormTest, SaveActsOnlyOnSaveableChildren)
{
    create();
    saveAnswer = QStringLiteral("/x/wynik.rcp");
    trigger("acSave"); // no child
    EXPECT_TRUE(saveFilters.isEmpty());

    form->AddChild(new QWidget); // e.g. a print preview
    trigger("acSave");
    EXPECT_TRUE(saveFilters.isEmpty());

    const struct
    {
        TSaveKind kind;
        const char *suffix;
    } cases[] = {{TSaveKind::skReceipt, "rcp"}, {TSaveKind::skDailyReport, "drp"}, {TSaveKind::skText, "txt"}};
    // Each saveable kind brings its own default suffix. The chosen name reaches SaveToFile of the
    // child just added, which is the active one.
    for (const auto &c : cases) {
        saveFilters.clear();
        auto *child = new TSaveableChild(c.kind);
        form->AddChild(child);
        trigger("acSave");
        ASSERT_EQ(saveFilters.size(), 1);
        EXPECT_EQ(saveFilters[0].defaultSuffix, QString::fromLatin1(c.suffix));
        EXPECT_EQ(child->savedTo, QStringList{saveAnswer});
    }

    // A cancelled dialog writes nothing.
    auto *child = new TSaveableChild(TSaveKind::skText);
    form->AddChild(child);
    saveAnswer.clear();
    trigger("acSave");
    EXPECT_TRUE(child->savedTo.isEmpty());
}

TEST_F(MainFormTest, HelpFollowsTheActiveChildAndIsSilentWhileHidden)
{
    create();
    // With no child open, the keyword defaults to "O programie".
    EXPECT_EQ(form->ActiveHelpKeyword(), QStringLiteral("O programie"));

    auto *doc = new QWidget;
    doc->setProperty(kHelpKeywordProperty, QStringLiteral("Generowanie raportów"));
    form->AddChild(doc);
    EXPECT_EQ(form->ActiveHelpKeyword(), QStringLiteral("Generowanie raportów"));
    // acContextHelp opens the viewer at the active child's keyword, read from its
    // kHelpKeywordProperty.
    trigger("acContextHelp");
    EXPECT_TRUE(form->helpViewer()->isVisible());
    EXPECT_EQ(form->helpViewer()->currentKeyword(), QStringLiteral("Generowanie raportów"));
    EXPECT_TRUE(form->helpViewer()->browser()->toPlainText().contains(QStringLiteral("Raport okresowy")));
    form->helpViewer()->close();

    form->AddChild(new QWidget); // no keyword of its own
    EXPECT_EQ(form->ActiveHelpKeyword(), QStringLiteral("O programie"));

    // While the window is hidden to the tray, context help shows nothing.
    form->setTrayAvailable(true);
    trigger("acHideForm");
    trigger("acContextHelp");
    EXPECT_FALSE(form->helpViewer()->isVisible());
}

TEST_F(MainFormTest, FilesFromOutsideBringTheWindowBackAndOpenEachDespiteAFailure)
{
    QStringList opened;
    TQorSBMainForm::THooks hooks;
    hooks.openFile[TOpenKind::okPrintPreview] = [](QWidget *, const QString &) -> QWidget * {
        // This hook throws for the fp3 file. Its message is shown through the prompt, and the next
        // file in the list still opens.
        throw velmor::Exception(QStringLiteral("Błędny format pliku"));
    };
    hooks.openFile[TOpenKind::okECBFile] = [&opened](QWidget *, const QString &file) -> QWidget * {
        opened << file;
        return new QWidget;
    };
    create(hooks);
    // OpenFromOutside first brings back a window hidden to the tray.
    form->setTrayAvailable(true);
    trigger("acHideForm");

    form->OpenFromOutside({QStringLiteral("/x/zły.fp3"), QStringLiteral("/x/karta.ecb")});
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isHiddenToTray());
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].text, QStringLiteral("Błędny format pliku"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/x/karta.ecb")});
    EXPECT_EQ(childCount(), 1);
}

TEST(StartFiles, FileArgumentsSkipTheOptionsAndBecomeAbsolute)
{
    QStringList files;
    QString unknown;
    // --demo-seconds and its value are skipped. After "--" every argument is a file even if it
    // starts with dashes. Relative names are made absolute against the current directory, and
    // absolute ones are kept as they are.
    ASSERT_TRUE(FileArguments({"velmor", "a.fp3", "--demo-seconds", "3", "/x/b.fmr", "--", "--c.ecb"}, files, unknown));
    EXPECT_EQ(files, (QStringList{QDir::current().absoluteFilePath("a.fp3"), "/x/b.fmr",
                                  QDir::current().absoluteFilePath("--c.ecb")}));
    // An unknown option makes FileArguments return false and put the option's text in unknown.
    EXPECT_FALSE(FileArguments({"velmor", "a.fp3", "--bogus"}, files, unknown));
    EXPECT_EQ(unknown, QStringLiteral("--bogus"));
}

TEST_F(MainFormTest, HideToTrayAndRestore)
{
    create();
    QSystemTrayIcon *tray = form->trayIcon();
    EXPECT_EQ(tray->toolTip(), QStringLiteral("raz"));
    ASSERT_NE(tray->contextMenu(), nullptr);
    EXPECT_EQ(Captions(tray->contextMenu()->actions(), true), QStringList{"Przywróć=acShow"});
    // The tray icon stays hidden until the window is hidden to it, and it is hidden again on
    // restore.
    EXPECT_FALSE(tray->isVisible());

    form->setTrayAvailable(true);
    trigger("acHideForm");
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->isHiddenToTray());
    trigger("acShow");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(tray->isVisible());
    EXPECT_FALSE(form->isHiddenToTray());

    // Without a notification area the window is minimised instead of lost.
    form->setTrayAvailable(false);
    trigger("acHideForm");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isHiddenToTray());
}

TEST_F(MainFormTest, StartUpOpensConfiguredPortAndDefaultsTheLastFolder)
{
    config.PortName = QStringLiteral("/dev/ttyS1");
    config.PortSpeed = 115200;
    int autoStarts = 0;
    config.AutoDownload = true;
    TQorSBMainForm::THooks hooks;
    hooks.startAutoDownload = [&](TQorSBMainForm &) { ++autoStarts; };
    create(hooks);
    // create() opens the configured port at its speed, and because AutoDownload is set, the
    // startAutoDownload hook runs once.
    EXPECT_TRUE(journal.calls.contains(QStringLiteral("P.Open(/dev/ttyS1,0)")));
    EXPECT_TRUE(journal.calls.contains(QStringLiteral("P.SetBaudRate(115200)")));
    // With no LastDir configured, the last folder defaults to the data path followed by CDData.
    EXPECT_EQ(form->lastDirOpen(), config.GetDataPath() + QStringLiteral("CDData"));
    EXPECT_EQ(autoStarts, 1);

    // The settings command reopens the port when confirmed, and restarts the timer either way.
    bool confirm = false;
    hooks.showSettings = [&](TQorSBMainForm &) { return confirm; };
    form->setHooks(hooks);
    journal.calls.clear();
    // A settings dialog that is not confirmed touches neither link but still runs the auto
    // download hook again.
    trigger("acPortSettings");
    EXPECT_TRUE(journal.calls.isEmpty());
    EXPECT_EQ(autoStarts, 2);
    confirm = true;
    config.Timeout = 3000;
    trigger("acPortSettings");
    // When the dialog is confirmed, the configured Timeout goes into the driver settings and the
    // port is reopened.
    EXPECT_TRUE(journal.calls.contains(QStringLiteral("P.ApplyDriverSettings(3000)")));
    EXPECT_TRUE(journal.calls.contains(QStringLiteral("P.Open(/dev/ttyS1,0)")));
    EXPECT_EQ(autoStarts, 3);
}

TEST_F(MainFormTest, BrakPortOpensNothingAndExitHandsSettingsBack)
{
    config.PortName = QStringLiteral("Brak");
    config.LastDir = QStringLiteral("/arch/Talvero/CDData/ABC12345.678");
    create();
    // "Brak" opens no port, and a configured LastDir is taken as it stands.
    EXPECT_FALSE(journal.calls.join(' ').contains(QStringLiteral("P.Open")));
    EXPECT_EQ(form->lastDirOpen(), config.LastDir);

    form->setLastDirOpen(QStringLiteral("/inny"));
    QSignalSpy closed(form.get(), &TQorSBMainForm::mainFormClosed);
    // acClose emits mainFormClosed once. Only after form.reset() does config hold the new folder,
    // with the port name left unchanged.
    trigger("acClose");
    EXPECT_EQ(closed.count(), 1);
    form.reset();
    EXPECT_EQ(config.LastDir, QStringLiteral("/inny"));
    EXPECT_EQ(config.PortName, QStringLiteral("Brak"));
}

TEST_F(MainFormTest, CommandErrorsAreShownAndTheWindowStays)
{
    TQorSBMainForm::THooks hooks;
    // An exception from a command hook is shown as a Błąd message, and the window stays open.
    hooks.burn = [](TQorSBMainForm &) { throw velmor::Exception(QStringLiteral("Brak nagrywarki")); };
    create(hooks);
    trigger("acBurn");
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].text, QStringLiteral("Brak nagrywarki"));
    EXPECT_EQ(prompt.messages()[0].caption, QStringLiteral("Błąd"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, AboutBoxHeaderAndLicence)
{
    create();
    EXPECT_EQ(form->aboutForm()->headerText(), QStringLiteral("TALVERO SA Velmor 2.6.1"));
    // The licence label is looked up by its object name, LicenseLB.
    const auto *licence = form->aboutForm()->findChild<QLabel *>(QStringLiteral("LicenseLB"));
    ASSERT_TRUE(licence);
    EXPECT_TRUE(licence->text().contains(QStringLiteral("GNU GPL) w wersji 3<br>albo, według uznania, dowolnej późniejszej")));
}

TEST_F(MainFormTest, PlacementOfMainWindowAndTextViewSurvivesRestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\r\n");
    f.close();

    create();
    // The placement is read back by the next create() and the next text view. Only the size of the
    // main window is compared, but the text view's whole rectangle must match.
    form->setGeometry(20, 30, 700, 500);
    form->OpenTextView(path);
    QMdiSubWindow *sub = form->mdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    sub->setGeometry(5, 6, 300, 200);
    // The sub-window is closed before the form is destroyed.
    sub->close();
    form.reset();

    create();
    EXPECT_EQ(form->geometry().size(), QSize(700, 500));
    form->OpenTextView(path);
    EXPECT_EQ(form->mdiArea()->activeSubWindow()->geometry(), QRect(5, 6, 300, 200));
}

TEST_F(MainFormTest, DemoListsWindowsAndChildren)
{
    // -1 means the option is absent and -2 means its value is missing or negative. Otherwise the
    // number is returned.
    EXPECT_EQ(DemoSecondsFromArguments({"velmor"}), -1);
    EXPECT_EQ(DemoSecondsFromArguments({"velmor", "--demo-seconds", "3"}), 3);
    EXPECT_EQ(DemoSecondsFromArguments({"velmor", "--demo-seconds"}), -2);
    EXPECT_EQ(DemoSecondsFromArguments({"velmor", "--demo-seconds", "-1"}), -2);

    create();
    auto *child = new QWidget;
    child->setWindowTitle(QStringLiteral("Wydruki"));
    form->AddChild(child);
    // Each top-level window appears as an okno line and each MDI child as an indented podokno
    // line, each with its class name and quoted title.
    const QStringList lines = WindowListing();
    EXPECT_TRUE(lines.contains(QStringLiteral("okno: velmor::gui::TQorSBMainForm \"TALVERO Velmor 2.6.1\"")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("  podokno: QWidget \"Wydruki\""))) << lines.join('\n').toStdString();
}
