// The document window over generated data: what it lists, previews, reports and finds must
// be what the command line gives for the same folder; bad input leaves a usable window.
#include "fake_links.h"
#include "gui_env.h"
#include "programrun.h"

#include "documentcommands.h"
#include "mainform.h"
#include "printoutsfilespage.h"
#include "printoutsform.h"
#include "printoutsreportpage.h"
#include "printoutssearchpage.h"
#include "previewform.h"
#include "receiptform.h"
#include "reportform.h"
#include "selectinventorytypeform.h"
#include "selectprintmodeform.h"
#include "shots.h"

#include "analysis/export.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "printer/fprinter.h"
#include "config/config.h"
#include "document/printoutsdata.h"
#include "document/printoutstable.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextBlock>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace velmor;
using namespace velmor::gui;
using namespace velmor::fakes;

namespace {

// Every poll and signal wait in both fixtures uses this bound. A wait that runs out returns false,
// and the enclosing ASSERT then fails the test instead of letting it hang.
constexpr int kWaitMs = 60000; // sanitizer builds on a busy machine

// One generated device for the whole suite: its electronic copy and fiscal memory.
struct TGeneratedData
{
    // The temporary folder is owned by the function-local static in Generated(). It lives until
    // the program exits, so the generated paths stay valid for every test in the suite.
    QTemporaryDir root;
    // These are output parameters of MakeShotData, which fills them with the two generated
    // folders: the electronic copy and the fiscal memory.
    QString eCopy, fm;
    // This stays false unless MakeShotData reports success. Each fixture's SetUp asserts it, so a
    // failed generation fails every test with one clear reason instead of running against empty
    // paths.
    bool ok = false;
};

TGeneratedData &Generated()
{
    // An immediately invoked lambda initialises the static on the first call only. C++ runs this
    // initialisation once, even with concurrent callers. Every later call, from either fixture,
    // returns the same generated data.
    static TGeneratedData data = [] {
        TGeneratedData d;
        // The result is only recorded here. Checking it is left to each fixture's SetUp, so
        // generation runs once however many tests use it.
        d.ok = MakeShotData(d.root.path(), d.eCopy, d.fm, 12, QStringLiteral(VELMOR_BIN_DIR));
        return d;
    }();
    return data;
}

// Each test gets a fresh config, scripted prompt and form. Only the generated folders are shared
// across the suite.
struct PrintoutsFormTest : ::testing::Test
{
    TConfig config;
    ScriptedPrompt prompt;
    // The fixture owns the form, so it is destroyed after each test. A test that needs another
    // window builds it on the stack.
    std::unique_ptr<TQorSBPrinoutsForm> form;
    // This is a queue of answers for the save-file hook. Each request takes the first entry. An
    // empty queue answers with an empty string, which is what a cancelled file dialog returns.
    QStringList savedAs;

    void SetUp() override
    {
        // This stops before the form is built when the data could not be generated.
        ASSERT_TRUE(Generated().ok);
        form = std::make_unique<TQorSBPrinoutsForm>(config, prompt);
        // These hooks replace the real dialogs so no test blocks on a modal box. Opening a
        // document always reports success, and line lists are shown nowhere.
        TDocumentDialogs dialogs;
        dialogs.saveFileName = [this](QWidget *, const QString &, const QString &, const QString &) {
            return savedAs.isEmpty() ? QString() : savedAs.takeFirst();
        };
        dialogs.openDocument = [](const QString &) { return true; };
        dialogs.showLines = [](QWidget *, const QString &, const QStringList &) {};
        form->setDialogs(dialogs);
        form->resize(1000, 700);
        // The form is shown because the download tests check isVisible() after a close request,
        // and an unshown window is never visible.
        form->show();
    }

    // This polls isBusy() while turning the event loop, so the form's queued work can finish. It
    // returns false on timeout, and callers turn that into a failed ASSERT.
    bool waitIdle() { return QTest::qWaitFor([this] { return !form->isBusy(); }, kWaitMs); }

    // OpenDataFolder returns while the form is still busy loading, so the helper waits until it is
    // idle. An ASSERT inside a helper leaves only the helper, so the calling test carries on even
    // after a timeout here.
    void open(const QString &folder, TSourceTypes source)
    {
        form->OpenDataFolder(folder, source);
        ASSERT_TRUE(waitIdle());
    }

    bool waitPreview()
    {
        return QTest::qWaitFor([this] { return form->filesPage()->previewReady(); }, kWaitMs);
    }
};

// This runs the command-line program and returns its standard output. A non-zero exit code is
// recorded as a non-fatal failure that includes the error output, and the output is still returned
// for the comparison.
QString CliText(const QStringList &args)
{
    const CliRun run = Cli(args);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    return run.out;
}

// The command line ends its output with a line end the text box does not keep.
QString WithoutFinalNewlines(QString text)
{
    // Every trailing line end is removed, not just one. Text ending in two line ends loses both.
    // Empty text stays empty.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

TEST_F(PrintoutsFormTest, ECopyFolderFillsTheGridAndThePreviewAsTheCommandLineShowsThem)
{
    // In these tests, SDCard is the source kind for electronic-copy folders and FMData is the kind
    // for the fiscal-memory folder.
    open(Generated().eCopy, SDCard);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Pliki kopii elektronicznej - ABC12345678"));
    const TPrintoutsModel *model = form->filesPage()->model();
    // This is an ASSERT because row(11) below would be out of range with fewer rows.
    ASSERT_EQ(model->rowCount(), 12);
    EXPECT_EQ(model->row(0).PrintoutNo, 1);
    EXPECT_EQ(model->row(11).PrintoutNo, 12);
    // Tab 0 is the file list, tab 1 the periodic report and tab 2 the search. An electronic copy
    // shows search and hides the report, and the fiscal-memory test below checks the opposite.
    EXPECT_TRUE(form->tabs()->isTabVisible(2));  // search
    EXPECT_FALSE(form->tabs()->isTabVisible(1)); // periodic report
    EXPECT_TRUE(form->filesPage()->cardPanel()->isVisibleTo(form.get()));
    EXPECT_EQ(form->filesPage()->cardList()->itemText(0), QStringLiteral("Wszystkie"));

    // Every row shows what "velmor-cli show" prints for its file.
    for (int row : {0, 5}) {
        // Choosing a row starts a new preview. The wait below polls until the text equals the
        // command line's output, so text from the previous row is never taken for the new one.
        form->filesPage()->setCurrentRow(row);
        // The expected text is computed once per row, before the wait starts. Rows 0 and 5 sample
        // the start and the middle of the twelve rows.
        const QString expected = WithoutFinalNewlines(CliText({QStringLiteral("show"), model->row(row).File}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return WithoutFinalNewlines(form->filesPage()->previewText()) == expected; }, kWaitMs))
            << row;
    }
    // This is the preview of row 5, the last row selected in the loop.
    const QString preview = form->filesPage()->previewText();
    EXPECT_FALSE(preview.contains(QStringLiteral("40000000")));
    EXPECT_FALSE(preview.contains(QStringLiteral("42000000")));
    // The title is read while row 5 is the current row.
    EXPECT_EQ(form->GetReportTitle(), QStringLiteral("Raport dobowy nr 6 (ABC12345678)"));
}

TEST_F(PrintoutsFormTest, PeriodicReportEqualsTheCommandLineReport)
{
    open(Generated().fm, FMData);
    // Fiscal-memory data shows the periodic report tab and hides search, the reverse of the
    // electronic copy.
    EXPECT_TRUE(form->tabs()->isTabVisible(1));
    EXPECT_FALSE(form->tabs()->isTabVisible(2));
    EXPECT_GT(form->filesPage()->model()->rowCount(), 0);
    form->tabs()->setCurrentIndex(1);
    TPrintoutsReportPage *page = form->reportPage();

    struct Case
    {
        // The empty pair is compared with the command line run without --numbers, that is, the
        // whole report.
        QString from, to;
        // This is the index in the view-type combo. Variant 1 is compared with the command line
        // run with --summary.
        int variant;
        // These extra arguments are added after "report" and the folder, so the empty case runs
        // plain "report <folder>".
        QStringList cliArgs;
    } cases[] = {
        {"3", "6", 0, {"--numbers", "3-6"}},
        {"3", "6", 1, {"--numbers", "3-6", "--summary"}},
        {"", "", 0, {}},
        {"40", "50", 0, {"--numbers", "40-50"}}, // beyond the last report
    };
    for (const Case &c : cases) {
        page->fromNo()->setText(c.from);
        page->toNo()->setText(c.to);
        page->viewType()->setCurrentIndex(c.variant); // a change of variant filters too
        // The variant change may start a filtering run of its own. Waiting here keeps it from
        // overlapping the run started by FiltrBTClick, whose result is the one compared.
        ASSERT_TRUE(waitIdle());
        page->FiltrBTClick();
        ASSERT_TRUE(waitIdle());
        // The command line is built the same way for each case. For 40 to 50 it prints the single
        // line for a range past the last report.
        const QString expected = CliText(QStringList{QStringLiteral("report"), Generated().fm} + c.cliArgs);
        // The page's text lacks the command line's final line end, so one is appended before
        // comparing.
        EXPECT_EQ(page->reportText() + QLatin1Char('\n'), expected) << qPrintable(c.cliArgs.join(' '));
        // "Zapisz" only for more than one line ("Brak danych w zakresie" is one).
        EXPECT_EQ(page->saveButton()->isEnabled(), expected.count(QLatin1Char('\n')) > 1);
    }
    // The title is left by the last case, 40 to 50. Its two lines are joined with CR LF.
    EXPECT_EQ(form->GetReportTitle(), QStringLiteral("Raport okresowy (ABC12345678)\r\nZakres wg numerów: 40 - 50"));

    // A range edit that is not a number: the message, and the report stays as it was.
    const QString before = page->reportText();
    // "x" is not a number, so the click must refuse it with a message instead of starting a run.
    page->fromNo()->setText(QStringLiteral("x"));
    page->FiltrBTClick();
    ASSERT_FALSE(prompt.messages().isEmpty());
    EXPECT_EQ(prompt.messages().last().text, QStringLiteral("Wprowadź poprawne dane"));
    EXPECT_EQ(prompt.messages().last().caption, QStringLiteral("Błędne dane"));
    // The refusal never makes the form busy, so the report can be compared straight away without a
    // wait.
    EXPECT_FALSE(form->isBusy());
    EXPECT_EQ(page->reportText(), before);
}

TEST_F(PrintoutsFormTest, SearchFindsWhatTheCommandLineFindsAndMarksTheHit)
{
    open(Generated().eCopy, SDCard);
    form->tabs()->setCurrentIndex(2);
    TPrintoutsSearchPage *page = form->searchPage();
    page->searchText()->setText(QStringLiteral("Kawa"));
    // The search runs in the background. The page's searching() flag, not the form's isBusy(),
    // tells when results are in, hence the wait on it.
    page->SearchBTClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->searching(); }, kWaitMs));

    // With --json the command line prints one JSON object per output line, one line per hit. The
    // loop below compares them with the page's rows in order.
    const CliRun run = Cli({QStringLiteral("--json"), QStringLiteral("search"), Generated().eCopy,
                            QStringLiteral("--text"), QStringLiteral("Kawa")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QStringList lines = run.outLines();
    const QList<TSearchResultRow> rows = page->model()->results().Rows();
    ASSERT_FALSE(rows.isEmpty());
    // The counts are asserted equal first, so the index loop cannot read past either list. The
    // hits must also come in the same order.
    ASSERT_EQ(rows.size(), lines.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(rows[i].PrintoutNo, o.value("PrintoutNo").toInt()) << i;
        EXPECT_EQ(rows[i].RCPNo, o.value("RCPNo").toInt()) << i;
        EXPECT_EQ(rows[i].Line, o.value("Line").toInt()) << i;
    }

    // The first result is previewed with its hit line marked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->hitLine() >= 0; }, kWaitMs));
    // hitLine() is a block number in the preview's document. A negative value means no hit is
    // marked yet, which is why it is waited for.
    const QTextBlock hit = page->preview()->document()->findBlockByNumber(page->hitLine());
    EXPECT_TRUE(hit.text().contains(QStringLiteral("Kawa"), Qt::CaseInsensitive)) << qPrintable(hit.text());
    // There is exactly one extra selection, the highlight of the hit line.
    EXPECT_EQ(page->preview()->extraSelections().size(), 1);
    EXPECT_TRUE(page->checkButton()->isEnabled());

    // The sort by a column title, and the two cancelled filters that exclude each other.
    page->grid()->sortByColumn(TSearchResultsModel::colRCPNo, Qt::DescendingOrder);
    // Sorting through the view must reorder the rows the model returns by index. Each row's
    // receipt number must be no greater than the one before it, and equal numbers are allowed.
    for (int i = 1; i < page->model()->rowCount(); ++i)
        EXPECT_GE(page->model()->row(i - 1).RCPNo, page->model()->row(i).RCPNo);
    // With hideCanceled checked, only rows whose receipt number is above zero remain.
    page->hideCanceled()->click();
    EXPECT_TRUE(page->hideCanceled()->isChecked());
    for (int i = 0; i < page->model()->rowCount(); ++i)
        EXPECT_GT(page->model()->row(i).RCPNo, 0);
    // Clicking onlyCancelled clears hideCanceled, because the two filters exclude each other. Only
    // rows with receipt number 0 remain.
    page->onlyCancelled()->click();
    EXPECT_FALSE(page->hideCanceled()->isChecked());
    for (int i = 0; i < page->model()->rowCount(); ++i)
        EXPECT_EQ(page->model()->row(i).RCPNo, 0);
}

TEST_F(PrintoutsFormTest, ExportWritesTheFileTheCommandLineWrites)
{
    open(Generated().eCopy, SDCard);
    TPrintoutsSearchPage *page = form->searchPage();
    page->searchText()->setText(QStringLiteral("Kawa"));
    page->SearchBTClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->searching(); }, kWaitMs));

    QTemporaryDir out;
    // The queued name answers the save dialog that the export opens. Without it the hook returns
    // an empty name.
    savedAs << out.filePath(QStringLiteral("okno.csv"));
    // The spy is created before the click so the finish signal of the export is recorded.
    QSignalSpy done(page, &TPrintoutsSearchPage::operationFinished);
    page->EksportBTClick();
    ASSERT_TRUE(done.wait(kWaitMs));
    const CliRun run = Cli({QStringLiteral("export"), Generated().eCopy, QStringLiteral("--text"),
                            QStringLiteral("Kawa"), QStringLiteral("--output"), out.filePath(QStringLiteral("cli.csv"))});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Both files come from the same search text and must be byte-for-byte equal.
    QFile window(out.filePath(QStringLiteral("okno.csv"))), cli(out.filePath(QStringLiteral("cli.csv")));
    ASSERT_TRUE(window.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cli.open(QIODevice::ReadOnly));
    const QByteArray bytes = window.readAll();
    // Requiring more than one line end rules out two empty or one-line files passing the equality
    // check.
    EXPECT_GT(bytes.count('\n'), 1);
    EXPECT_EQ(bytes, cli.readAll());
}

TEST_F(PrintoutsFormTest, BadInputLeavesAUsableWindow)
{
    // A folder that is not an electronic-copy folder: the message and an empty grid.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("zdjecia"));
    // A fresh, empty folder holds none of the data an electronic-copy folder has.
    QDir().mkpath(other);
    open(other, SDCard);
    // prompt.texts() collects the messages shown. The last one is the refusal of this folder.
    ASSERT_FALSE(prompt.texts().isEmpty());
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Brak numeru unikatowego lub komunikacji"));
    EXPECT_EQ(form->filesPage()->model()->rowCount(), 0);

    // A listed file that cannot be read: its error in the preview.
    TQorSBPrinoutsForm second(config, prompt);
    // This path lies in the temporary folder and is never created.
    const QString missing = dir.filePath(QStringLiteral("brak.dmp"));
    // The second form is built on the stack and never shown. Its load error goes into the file
    // preview, not into a message.
    second.OpenFile(missing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.isBusy(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.filesPage()->previewText().isEmpty(); }, kWaitMs));
    // %1 is filled with the whole missing path.
    EXPECT_EQ(second.filesPage()->previewText(), QStringLiteral("Nie można otworzyć pliku %1: plik nie istnieje").arg(missing));
}

TEST_F(PrintoutsFormTest, ADownloadKeepsTheWindowOpenUntilItStopsAndShowsWhatArrived)
{
    // This counts calls of the cancel callback handed to DownloadStarted.
    int cancelRequests = 0;
    // DownloadStarted makes the form busy and keeps the callback for close requests.
    form->DownloadStarted([&] { ++cancelRequests; });
    EXPECT_TRUE(form->isBusy());
    // close() is refused while the form is busy. It returns false, calls the cancel callback
    // exactly once and leaves the window shown.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(cancelRequests, 1);
    EXPECT_TRUE(form->isVisible());

    // The worker's download filled part of the table before it failed; the window lists
    // that part, then closes as it was asked to.
    const QString file = Generated().eCopy + QStringLiteral("/0001/0001.txt");
    // Data() is the table the download fills. Rows added while busy stay out of the grid's model
    // until the download ends.
    form->Data().AddRow(1, file, TDateTime::now());
    EXPECT_EQ(form->filesPage()->model()->rowCount(), 0); // not shown while the worker owns the data
    // DownloadFinished(false) ends the busy state. It carries out the close asked for earlier, and
    // it still fills the grid from what the table holds, even though the download failed.
    form->DownloadFinished(false);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isBusy());
    // The grid's own model is read, so the check covers what the view displays.
    const QAbstractItemModel *rows = form->filesPage()->grid()->model();
    ASSERT_EQ(rows->rowCount(), 1);
    QStringList cells;
    // The file name may sit in any column, so every cell of row 0 is joined and then searched.
    for (int c = 0; c < rows->columnCount(); ++c)
        cells << rows->index(0, c).data().toString();
    EXPECT_TRUE(cells.join(QLatin1Char('|')).contains(QStringLiteral("0001.txt"))) << qPrintable(cells.join(QLatin1Char('|')));
}

TEST_F(PrintoutsFormTest, DownloadFinishedShowsTheRows)
{
    // The cancel callback is empty and no close is requested, so the window stays open after the
    // download ends.
    form->DownloadStarted([] {});
    form->Data().AddRow(1, Generated().eCopy + QStringLiteral("/0001/0001.txt"), TDateTime::now());
    form->DownloadFinished(false);
    EXPECT_FALSE(form->isBusy());
    EXPECT_EQ(form->filesPage()->model()->rowCount(), 1);
    // After the rows appear a preview follows. Non-empty text shows that it was started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->filesPage()->previewText().isEmpty(); }, kWaitMs));
}

TEST_F(PrintoutsFormTest, SavingWritesThePageShown)
{
    open(Generated().eCopy, SDCard);
    // The preview must be filled first, so the files page has text to save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->filesPage()->previewText().isEmpty(); }, kWaitMs));
    QTemporaryDir out;
    const QString files = out.filePath(QStringLiteral("pliki.txt"));
    // SaveToFile writes the page that is current, here the files page, with CR LF line ends.
    form->SaveToFile(files);
    QFile f(files);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\r\n"));
    // There must be one CR LF per preview line, the last line included. For example, a preview of
    // "a", a line feed and "b" holds one line feed, so the file must hold two CR LF.
    EXPECT_EQ(QString::fromLatin1(bytes).count(QStringLiteral("\r\n")),
              form->filesPage()->previewText().count(QLatin1Char('\n')) + 1);

    // The search page saves nothing.
    form->tabs()->setCurrentIndex(2);
    const QString search = out.filePath(QStringLiteral("szukaj.txt"));
    form->SaveToFile(search);
    // Not even an empty file may be created.
    EXPECT_FALSE(QFile::exists(search));
}

TEST_F(PrintoutsFormTest, ChoiceDialogsHaveTheirTextsAndDefaults)
{
    // Both dialogs are built with the form as parent and are never shown. Only their defaults and
    // getters are checked.
    TQorSBSelectPrintModeForm printMode(form.get());
    EXPECT_EQ(printMode.windowTitle(), QStringLiteral("Wybór wydruku"));
    // The default is to print all. Checking the current-document button turns GetPrintAll() to
    // false.
    EXPECT_TRUE(printMode.GetPrintAll());
    printMode.currentButton()->setChecked(true);
    EXPECT_FALSE(printMode.GetPrintAll());

    TQorSBSelectInventoryTypeForms format(form.get());
    EXPECT_EQ(format.windowTitle(), QStringLiteral("Format danych"));
    // GetDataType() is false by default and becomes true once the CSV button is checked.
    EXPECT_FALSE(format.GetDataType());
    format.csvButton()->setChecked(true);
    EXPECT_TRUE(format.GetDataType());

    // Cancelling the print-mode question on the search page prints nothing.
    open(Generated().eCopy, SDCard);
    form->tabs()->setCurrentIndex(2);
    form->searchPage()->searchText()->setText(QStringLiteral("Kawa"));
    form->searchPage()->SearchBTClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->searchPage()->searching(); }, kWaitMs));
    // The single-shot timer fires only when an event loop turns. That happens inside the modal
    // print-mode question opened by GetPrintoutLines(), and the timer rejects whatever modal
    // dialog is active at that moment.
    QTimer::singleShot(0, form.get(), [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    // A rejected question makes GetPrintoutLines() return no lines.
    EXPECT_TRUE(form->GetPrintoutLines().isEmpty());
}

// ---------------------------------------------------------------- main window commands

struct DocumentCommandsTest : ::testing::Test
{
    // This one journal is given to both recording fakes.
    TJournal journal;
    TConfig config;
    TRecordingPrinter printer{journal};
    TRecordingCashRegister cash{journal};
    // Members are built in declaration order. The printer, the cash register and the config that
    // connection is built from come before it, and they are destroyed after it.
    TConnection connection{config, printer, cash};
    ScriptedPrompt prompt;
    TLogger log;
    // fprinter is built from log, prompt and config, which are declared above it for the same
    // reason.
    TFPrinter fprinter{log, prompt, {}, TFPrinterConfig::from(config)}; // never connected here
    std::unique_ptr<TQorSBMainForm> main;
    // This is the answer of the folder dialog hook. Each case sets it before triggering an open
    // command.
    QString folderAnswer;

    void SetUp() override
    {
        ASSERT_TRUE(Generated().ok);
        main = std::make_unique<TQorSBMainForm>(config, connection, prompt);
        TQorSBMainForm::TDialogs dialogs;
        dialogs.existingDirectory = [this](QWidget *, const QString &, const QString &) { return folderAnswer; };
        main->setDialogs(dialogs);
        InstallDocumentCommands(*main, config, prompt, nullptr, {&fprinter, &prompt});
        main->resize(1200, 800);
        main->show();
    }

    template <typename T>
    QList<T *> children() const
    {
        // This collects the frame's MDI sub-windows whose widget is a T, in subWindowList() order.
        // Sub-windows of other kinds are skipped.
        QList<T *> found;
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<T *>(sub->widget()))
                found << w;
        return found;
    }

    // The electronic copy in a document window of the frame, searched for "Kawa".
    TQorSBPrinoutsForm *searchedWindow()
    {
        // Each failed step returns nullptr, so a test's single ASSERT_TRUE(window) stops it
        // without dereferencing a null window.
        if (!main->OpenDataFolder(Generated().eCopy, TDataFolderKind::dfECopy))
            return nullptr;
        // value(0) yields nullptr on an empty list, where first() could not be used.
        TQorSBPrinoutsForm *window = children<TQorSBPrinoutsForm>().value(0);
        if (!window || !QTest::qWaitFor([&] { return !window->isBusy(); }, kWaitMs))
            return nullptr;
        window->tabs()->setCurrentIndex(2);
        TPrintoutsSearchPage *page = window->searchPage();
        page->searchText()->setText(QStringLiteral("Kawa"));
        page->SearchBTClick();
        // The helper waits for both the end of the search and a marked hit. The check and print
        // tests need a current result shown in the preview.
        if (!QTest::qWaitFor([&] { return !page->searching() && page->hitLine() >= 0; }, kWaitMs))
            return nullptr;
        return window;
    }

    // Answers the next modal question of the given kind, when it comes, with `choose`, then OK.
    template <typename Dialog>
    void answerNext(std::function<void(Dialog &)> choose)
    {
        // The dialog appears only inside the modal loop started by the click that follows, so a
        // timer polls for it every 20 ms. The timer's parent is the main window, so it is deleted
        // with the window if no dialog ever comes.
        auto *poll = new QTimer(main.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, choose] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                // deleteLater() defers deletion until control returns to the event loop, so the
                // timer can remove itself from its own slot. It is also stopped, so no later tick
                // answers a second dialog.
                poll->deleteLater();
                poll->stop();
                // The choice is made on the dialog before accept(), which closes it and ends its
                // modal loop so the click can return.
                choose(*dialog);
                dialog->accept();
            }
        });
        poll->start(20);
    }

    // Only document windows are counted. Receipt check, report check and preview windows in the
    // same area are left out.
    int documentWindows() const
    {
        int n = 0;
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            n += qobject_cast<TQorSBPrinoutsForm *>(sub->widget()) != nullptr;
        return n;
    }
};

TEST_F(DocumentCommandsTest, FolderCommandsOpenADocumentWindowOrRefuseTheOtherKind)
{
    struct Case
    {
        // This is the object name of the frame's action, looked up with main->action().
        const char *action;
        QString folder;
        const char *refusal; // nullptr: a window opens
    } cases[] = {
        {"acOpenECopyData", QStringLiteral("/archiwum/FmData/ABC12345678"),
         "To jest katalog z danymi z pamięci fiskalnej"},
        {"acOpenFMData", QStringLiteral("/archiwum/cddata/ABC12345678"),
         "To jest katalog z danymi kopii elektronicznej"},
        {"acOpenECopyData", Generated().eCopy, nullptr},
        {"acOpenFMData", Generated().fm, nullptr},
    };
    // This is the number of document windows expected to be open. Refused cases leave it
    // unchanged.
    int windows = 0;
    for (const Case &c : cases) {
        // The prompt is cleared for each case so the check sees only the messages of that case.
        prompt.clear();
        folderAnswer = c.folder;
        // Triggering the action asks the folder dialog hook, which returns folderAnswer.
        main->action(QString::fromLatin1(c.action))->trigger();
        if (c.refusal) {
            // The refusal must be the only message shown.
            EXPECT_EQ(prompt.texts(), QStringList{QString::fromUtf8(c.refusal)}) << c.action;
        } else {
            ++windows;
            EXPECT_TRUE(prompt.texts().isEmpty()) << qPrintable(prompt.texts().join('|'));
        }
        EXPECT_EQ(documentWindows(), windows) << c.action;
    }
    // The fiscal-memory window: its rows once its load ends.
    auto *window = qobject_cast<TQorSBPrinoutsForm *>(main->mdiArea()->subWindowList().last()->widget());
    // The last sub-window is the fiscal-memory window opened by the final case. Its load runs on
    // after the action returns, so the wait comes before reading its title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, kWaitMs));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Rekordy pamięci fiskalnej - ABC12345678"));
    EXPECT_EQ(window->property(kHelpKeywordProperty).toString(), QStringLiteral("Generowanie raportów"));
}

TEST_F(DocumentCommandsTest, CheckOnAFoundReceiptOpensTheReceiptCheckWindowFilledFromIt)
{
    TQorSBPrinoutsForm *window = searchedWindow();
    ASSERT_TRUE(window);
    TPrintoutsSearchPage *page = window->searchPage();
    ASSERT_TRUE(page->checkButton()->isEnabled());
    // The current result is copied before the click. It is used afterwards to show that Check left
    // the same result current.
    const TSearchResultRow shown = *page->currentResult();
    page->checkButton()->click();

    // The receipt check opens as a sub-window of the frame, and exactly one must exist. The prompt
    // texts are printed with the failure to show a refusal, if there was one.
    const QList<TQorSBReceiptForm *> checks = children<TQorSBReceiptForm>();
    ASSERT_EQ(checks.size(), 1) << qPrintable(prompt.texts().join('|'));
    // Input() returns the fields the window was filled with from the found receipt.
    const TReceiptCheckInput in = checks.first()->Input();
    EXPECT_EQ(in.uniqueNo, QStringLiteral("ABC12345678"));
    EXPECT_FALSE(in.controlNo.isEmpty());
    // The control number and the goods are those of the document in the search preview.
    const QString previewText = page->preview()->toPlainText();
    EXPECT_TRUE(previewText.contains(in.controlNo)) << qPrintable(in.controlNo);
    // The goods may be in the free text or in the rows. Each row's first element is added on its
    // own line, so a single contains-check covers both.
    QString goods = in.text;
    for (const auto &row : in.rows)
        goods += row.first + QLatin1Char('\n');
    EXPECT_TRUE(goods.contains(QStringLiteral("Kawa"), Qt::CaseInsensitive)) << qPrintable(goods);
    // The receipt check starts in its unverified state.
    EXPECT_EQ(checks.first()->VerificationLabel->text(), QStringLiteral("(niezweryfikowany)"));
    EXPECT_EQ(shown.File, page->currentResult()->File);
    EXPECT_TRUE(prompt.texts().isEmpty()) << qPrintable(prompt.texts().join('|'));
}

// The file list's menu over a fiscal-memory folder: its texts are no electronic copy, so
// only the daily report check is offered, and its window opens empty.
TEST_F(DocumentCommandsTest, FileListMenuOfAFiscalMemoryFolderOpensAnEmptyDailyReportCheck)
{
    ASSERT_TRUE(main->OpenDataFolder(Generated().fm, TDataFolderKind::dfFiscalMemory));
    TQorSBPrinoutsForm *window = children<TQorSBPrinoutsForm>().value(0);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, kWaitMs));
    ASSERT_GT(window->filesPage()->model()->rowCount(), 0);
    // For fiscal-memory rows the file check is disabled and only the daily report check is
    // enabled.
    EXPECT_FALSE(window->filesPage()->fileCheckAction()->isEnabled());
    ASSERT_TRUE(window->filesPage()->dailyReportCheckAction()->isEnabled());
    window->filesPage()->dailyReportCheckAction()->trigger();
    const QList<TQorSBReportForm *> checks = children<TQorSBReportForm>();
    ASSERT_EQ(checks.size(), 1) << qPrintable(prompt.texts().join('|'));
    // The daily report check opens with its ID and control number fields empty.
    EXPECT_TRUE(checks.first()->IDNoEdit->text().isEmpty());
    EXPECT_TRUE(checks.first()->ControlNoEdit->text().isEmpty());
    EXPECT_TRUE(prompt.texts().isEmpty()) << qPrintable(prompt.texts().join('|'));
}

TEST_F(DocumentCommandsTest, PrintOnTheSearchPageOpensThePreviewOfTheChosenDocuments)
{
    TQorSBPrinoutsForm *window = searchedWindow();
    ASSERT_TRUE(window);
    TPrintoutsSearchPage *page = window->searchPage();
    // The title is taken from the page before printing, to compare with the preview's title.
    const QString title = page->ReportTitle(QStringLiteral("ABC12345678"));
    const struct Case
    {
        bool current;
        QStringList lines;
    } cases[] = {{true, page->previewLines()}, {false, page->allResultLines()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current ? "Aktualny dokument" : "Wszystkie dokumenty");
        // The answer is armed before the click. printButton opens the print-mode question modally,
        // and the polling timer answers it from inside that loop.
        answerNext<TQorSBSelectPrintModeForm>([&c](TQorSBSelectPrintModeForm &d) {
            (c.current ? d.currentButton() : d.allButton())->setChecked(true);
        });
        page->printButton()->click();
        // The click returns only after the question has closed, and by then the preview must
        // already be a sub-window of the frame.
        TMyPreviewForm *preview = children<TMyPreviewForm>().value(0);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->reportTitle(), title);
        // The preview holds the chosen lines (copy titles and pictures aside).
        const QStringList shown = preview->job().Lines;
        ASSERT_FALSE(c.lines.isEmpty());
        // The preview must hold at least nine tenths of the chosen lines, with integer division.
        // For example, 15 chosen lines give 15 * 9 / 10 = 13, so 13 or more must be shown.
        EXPECT_GE(shown.size(), c.lines.size() * 9 / 10);
        // The last chosen line must be present, which shows the selection was not cut short.
        EXPECT_TRUE(shown.contains(c.lines.last()));
        // The preview's parent is its MDI sub-window. Closing it and waiting for it to go ensures
        // the next case finds only its own preview.
        preview->parentWidget()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return children<TMyPreviewForm>().isEmpty(); }, kWaitMs));
    }
    // "Wszystkie dokumenty": every found printout once, each followed by an empty line.
    EXPECT_LT(page->previewLines().size(), page->allResultLines().size());
}

TEST_F(DocumentCommandsTest, InventoryPrintOpensTheGoodsListPreview)
{
    TQorSBPrinoutsForm *window = searchedWindow();
    ASSERT_TRUE(window);
    TPrintoutsSearchPage *page = window->searchPage();
    // The spy is set up before the click so the finish signal is recorded while the question and
    // the work run.
    QSignalSpy done(page, &TPrintoutsSearchPage::operationFinished);
    // The dialog is accepted with no change, which keeps its default. The choice-dialog test shows
    // that default gives GetDataType() as false, not CSV.
    answerNext<TQorSBSelectInventoryTypeForms>([](TQorSBSelectInventoryTypeForms &) {}); // "Wydruk"
    page->inventoryButton()->click();
    ASSERT_TRUE(done.wait(kWaitMs));
    TMyPreviewForm *preview = children<TMyPreviewForm>().value(0);
    ASSERT_TRUE(preview) << qPrintable(prompt.texts().join('|'));
    EXPECT_EQ(preview->reportTitle(), QStringLiteral("Lista Towarów"));
    const QStringList lines = preview->job().Lines;
    // There must be at least one goods line, the separator and the total.
    ASSERT_GE(lines.size(), 3);
    // The goods of the receipts holding "Kawa", coffee among them.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        // Goods lines start with the item name, and the ones for the searched receipts must
        // include coffee.
        return line.startsWith(QStringLiteral("Kawa"), Qt::CaseInsensitive) && line.contains(QStringLiteral("I: "));
    })) << qPrintable(lines.join('\n'));
    // The line before the last is the separator of 58 dashes, and the last line carries the sales
    // total.
    EXPECT_EQ(lines.at(lines.size() - 2), QString(58, QLatin1Char('-')));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Suma sprzedaży: ")));
}

TEST_F(DocumentCommandsTest, TabAndSplittersComeBackInTheNextWindow)
{
    ASSERT_TRUE(main->OpenDataFolder(Generated().eCopy, TDataFolderKind::dfECopy));
    TQorSBPrinoutsForm *window = children<TQorSBPrinoutsForm>().value(0);
    ASSERT_TRUE(window && QTest::qWaitFor([&] { return !window->isBusy(); }, kWaitMs));
    window->tabs()->setCurrentIndex(2);
    // The splitter is found by its object name. Adding its two sizes gives the length to share.
    auto *splitter = window->findChild<QSplitter *>(QStringLiteral("FilesSplitter"));
    ASSERT_TRUE(splitter);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    // The first pane gets one fifth of the length. With a total of 1000, the sizes become 200 and
    // 800.
    splitter->setSizes({total / 5, total - total / 5});
    // Closing the sub-window ends this window. The next one opened must come back on tab 2 with
    // the same share.
    window->parentWidget()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return children<TQorSBPrinoutsForm>().isEmpty(); }, kWaitMs));

    ASSERT_TRUE(main->OpenDataFolder(Generated().eCopy, TDataFolderKind::dfECopy));
    TQorSBPrinoutsForm *again = children<TQorSBPrinoutsForm>().value(0);
    ASSERT_TRUE(again && QTest::qWaitFor([&] { return !again->isBusy(); }, kWaitMs));
    EXPECT_EQ(again->tabs()->currentIndex(), 2);
    // The same share of the width (the new window may be sized otherwise).
    const QList<int> sizes = again->findChild<QSplitter *>(QStringLiteral("FilesSplitter"))->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The share set above is 0.2. The 0.02 margin covers rounding of the pixel sizes in a window
    // of another size.
    EXPECT_NEAR(double(sizes[0]) / (sizes[0] + sizes[1]), 0.2, 0.02);
    // Later windows of the suite start on "Pliki" again.
    again->tabs()->setCurrentIndex(0);
    // This window is closed after the reset to tab 0, so that is the tab the next window takes.
    again->parentWidget()->close();
}
