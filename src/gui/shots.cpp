/*
 * Produces the program's screenshots from a table of shots. Each shot names a picture, opens a
 * window, tests when that window is ready and may tidy up afterwards. MakeShotData first has the
 * external simulator generate a copy archive and record files, then moves them into CDDATA and
 * FMDATA folders under a root. TakeShots then runs every shot in table order against one shared
 * context and main window, saving each grab as a PNG. Shots depend on that order, since some reuse
 * the document window an earlier shot left open. A shot that is not ready within ten seconds, or
 * whose picture cannot be saved, counts as a failure, and the run goes on.
 */
#include "shots.h"

#include "burnform.h"
#include "devicejob.h"
#include "documentcommands.h"
#include "mainform.h"
#include "previewform.h"
#include "printcommands.h"
#include "printoutsfilespage.h"
#include "printoutsform.h"
#include "printoutsreportpage.h"
#include "printoutssearchpage.h"
#include "receiptform.h"
#include "selectinventorytypeform.h"
#include "selectprintmodeform.h"
#include "selectsourceform.h"
#include "settingsform.h"
#include "verifycommands.h"

#include "analysis/ecopytext.h"
#include "analysis/search.h"

#include "archive/fmrecord.h"
#include "document/printoutstable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>

namespace velmor::gui {

namespace {

// Every picture of the main window is taken at this one size, which is set before the first shot.
const QSize kMainSize(1280, 800);

// Creates a document window, adds it to the MDI area maximized, then opens the folder with the
// given source type; the caller gets the window back so it can hook its signals.
TQorSBPrinoutsForm *openDocument(TShotContext &c, const QString &folder, TSourceTypes source)
{
    TQorSBPrinoutsForm *window = CreateDocumentWindow(c.config, c.prompt, c.log);
    c.mainForm.AddChild(window)->showMaximized();
    window->OpenDataFolder(folder, source);
    return window;
}

// The document in the active MDI subwindow, or null when there is none or it holds another kind of
// window, such as a preview or a receipt check.
TQorSBPrinoutsForm *documentOf(TShotContext &c)
{
    QMdiSubWindow *sub = c.mainForm.mdiArea()->currentSubWindow();
    return sub ? qobject_cast<TQorSBPrinoutsForm *>(sub->widget()) : nullptr;
}

// All four conditions must hold (not busy, at least one file row, preview ready, preview text not
// empty), so the picture never shows a half-loaded list.
bool documentLoaded(TShotContext &c)
{
    TQorSBPrinoutsForm *w = documentOf(c);
    return w && !w->isBusy() && w->filesPage()->model()->rowCount() > 0 && w->filesPage()->previewReady() &&
           !w->filesPage()->previewText().isEmpty();
}

// The first document of the generated copy's first daily file: a receipt under a header with
// a logo. Its printout runs from the line after the file's header to the document's last.
TSearchResultRow firstDocument(const TShotContext &c, QStringList *lines = nullptr)
{
    const QString file = c.eCopyFolder + QStringLiteral("/0001/0001.txt");
    TSearchResults results;
    TReceiptSearch().Run({file}, BuildSearchRec(TSearchCriteria()), results);
    // value(0) yields a default row when the search finds nothing, so callers get an empty row
    // rather than an error.
    const TSearchResultRow row = results.Rows().value(0);
    if (lines) {
        const QStringList document = TDocumentTextReader().View(row).Lines;
        const QStringList printout = DocumentPreviewLines(file);
        // The file's header ends with its last signature line.
        qsizetype start = 0;
        while (start < printout.size() && !printout[start].startsWith(QStringLiteral("Podpis NP:")))
            ++start;
        const qsizetype end = document.isEmpty() ? -1 : printout.indexOf(document.last());
        *lines = end > start ? printout.mid(start + 1, end - start) : document;
        // What the printer marks for the copy only is not printed.
        lines->removeIf([](const QString &line) { return IsHiddenLine(line); });
    }
    return row;
}

// A print preview in the main window's frame; ready once its pages are laid out.
QWidget *openPreview(TShotContext &c, const QStringList &lines, const QString &title)
{
    OpenPrintPreview(c.mainForm, lines, title);
    // The preview opens inside the main window, so the main window is what gets grabbed.
    return &c.mainForm;
}

bool previewReady(TShotContext &c, QWidget *)
{
    // The widget argument is ignored; only the active subwindow counts, and it must be a preview
    // with at least one laid-out page.
    QMdiSubWindow *sub = c.mainForm.mdiArea()->currentSubWindow();
    auto *preview = sub ? qobject_cast<TMyPreviewForm *>(sub->widget()) : nullptr;
    return preview && preview->pageCount() > 0;
}

// The import wizard opened by "Import", taken forward to the page with the choices given.
QWidget *wizardAt(TShotContext &c, const char *device, int page, const char *range = nullptr)
{
    // Opens the wizard the same way the Import command does, then finds it among the main window's
    // children. Without it the main window is returned, which the wizard shots' ready test
    // rejects.
    c.mainForm.hooks().import(c.mainForm);
    auto *wizard = c.mainForm.findChild<TQorSBSelectSourceForm *>();
    if (!wizard)
        return &c.mainForm;
    wizard->findChild<QAbstractButton *>(QString::fromLatin1(device))->click();
    // Presses Next at most ten times until the wanted page is current. On the range page the named
    // range button is clicked first, so the wizard leaves that page with the choice made.
    for (int guard = 0; guard < 10 && wizard->currentId() != page; ++guard) {
        if (range && wizard->currentId() == TQorSBSelectSourceForm::pgRange)
            wizard->findChild<QAbstractButton *>(QString::fromLatin1(range))->click();
        wizard->next();
    }
    return wizard;
}

// The settings dialog, not modal here, on one of its categories.
QWidget *settingsAt(TShotContext &c, int category)
{
    // Without a connection and a logger the dialog cannot be built. Returning the main window
    // makes the settings shots' ready test false, so such a shot fails after the wait.
    if (!c.connection || !c.log)
        return &c.mainForm;
    auto *dialog = new TQorSBSettingsForm(c.config, *c.connection, *c.log, c.prompt, &c.mainForm);
    dialog->FillControls();
    // The list row picks the category, so shot i shows category i.
    dialog->findChild<QListWidget *>()->setCurrentRow(category);
    return dialog;
}

void deleteDialog(TShotContext &c, QWidget *w)
{
    // Shots that fell back to the main window must not delete it; any other widget they returned
    // is theirs to delete.
    if (w != &c.mainForm)
        delete w;
}

QList<TShot> wizardShots()
{
    using W = TQorSBSelectSourceForm;
    // Each entry holds the picture name, the device button's object name and the page to reach.
    // For the dates and numbers pages it also holds the range button's object name.
    const struct
    {
        const char *name, *device;
        int page;
        const char *range;
    } pages[] = {
        {"wizard_device", "devicePrinter", W::pgDeviceType, nullptr},
        {"wizard_data", "devicePrinter", W::pgDataType, nullptr},
        {"wizard_unique_no", "devicePrinter", W::pgUniqueNo, nullptr},
        {"wizard_range", "devicePrinter", W::pgRange, nullptr},
        {"wizard_dates", "devicePrinter", W::pgDates, "rangeByDates"},
        {"wizard_numbers", "devicePrinter", W::pgNumbers, "rangeByNumbers"},
        {"wizard_card_folder", "deviceCardReader", W::pgCardFolder, nullptr},
    };
    QList<TShot> shots;
    for (const auto &p : pages)
        shots.append({QString::fromLatin1(p.name),
                      [p](TShotContext &c) { return wizardAt(c, p.device, p.page, p.range); },
                      [p](TShotContext &, QWidget *w) {
                          // Ready only when the wizard really reached the page, so a wizard stuck
                          // earlier fails instead of being saved under the wrong name.
                          auto *wizard = qobject_cast<TQorSBSelectSourceForm *>(w);
                          return wizard && wizard->currentId() == p.page;
                      },
                      deleteDialog});
    return shots;
}

QList<TShot> settingsShots()
{
    QList<TShot> shots;
    const QStringList categories = TQorSBSettingsForm::Categories();
    // One shot per category, numbered from 1: row 0 is saved as settings_1.
    for (int i = 0; i < categories.size(); ++i)
        shots.append({QStringLiteral("settings_%1").arg(i + 1), [i](TShotContext &c) { return settingsAt(c, i); },
                      [](TShotContext &c, QWidget *w) { return w != &c.mainForm; }, deleteDialog});
    return shots;
}

QList<TShot> makeTable()
{
    // The search picture keeps the window of the file list before it.
    const auto mainWindow = [](TShotContext &c) -> QWidget * { return &c.mainForm; };
    // For shots whose window needs no waiting.
    const auto always = [](TShotContext &, QWidget *) { return true; };
    // Closes every MDI subwindow, so later shots start from an empty main window.
    const auto closeDocuments = [](TShotContext &c, QWidget *) {
        for (QMdiSubWindow *sub : c.mainForm.mdiArea()->subWindowList())
            sub->close();
    };
    // Order matters. document_files leaves its window open for document_search, which closes it.
    // document_report leaves its window open for preview_report, which closes both.
    QList<TShot> table{
        {QStringLiteral("main_window"), mainWindow, always, {}},
        {QStringLiteral("document_files"),
         [](TShotContext &c) -> QWidget * {
             TQorSBPrinoutsForm *w = openDocument(c, c.eCopyFolder, SDCard);
             // Selects the fourth file (row 3) once the list is refreshed.
             QObject::connect(w, &TQorSBPrinoutsForm::refreshed, w, [w]() { w->filesPage()->setCurrentRow(3); });
             return &c.mainForm;
         },
         [](TShotContext &c, QWidget *) { return documentLoaded(c); },
         {}},
        {QStringLiteral("document_search"),
         [](TShotContext &c) -> QWidget * {
             // Works on the document window that document_files left open.
             TQorSBPrinoutsForm *w = documentOf(c);
             w->tabs()->setCurrentIndex(2);
             w->searchPage()->searchText()->setText(QStringLiteral("Kawa"));
             w->searchPage()->SearchBTClick();
             return &c.mainForm;
         },
         [](TShotContext &c, QWidget *) {
             TQorSBPrinoutsForm *w = documentOf(c);
             return w && !w->searchPage()->searching() && !w->searchPage()->preview()->toPlainText().isEmpty();
         },
         closeDocuments},
        {QStringLiteral("document_report"),
         [](TShotContext &c) -> QWidget * {
             TQorSBPrinoutsForm *w = openDocument(c, c.fmFolder, FMData);
             QObject::connect(w, &TQorSBPrinoutsForm::refreshed, w, [w]() {
                 // The tab check keeps this from running again on a later refresh. The report is
                 // filtered to numbers 5 to 8.
                 if (w->tabs()->currentIndex() != 1) {
                     w->tabs()->setCurrentIndex(1);
                     w->reportPage()->fromNo()->setText(QStringLiteral("5"));
                     w->reportPage()->toNo()->setText(QStringLiteral("8"));
                     w->reportPage()->FiltrBTClick();
                 }
             });
             return &c.mainForm;
         },
         [](TShotContext &c, QWidget *) {
             TQorSBPrinoutsForm *w = documentOf(c);
             // Ready only once the report tab shows the periodic report's title.
             return w && !w->isBusy() && w->tabs()->currentIndex() == 1 &&
                    w->reportPage()->reportText().contains(QStringLiteral("RAPORT FISKALNY OKRESOWY"));
         },
         {}},
        {QStringLiteral("preview_report"),
         [](TShotContext &c) -> QWidget * {
             TQorSBPrinoutsForm *w = documentOf(c);
             // Previews the report that document_report left open.
             return openPreview(c, w->GetPrintoutLines(), w->GetReportTitle());
         },
         previewReady, closeDocuments},
        {QStringLiteral("preview_receipt"),
         [](TShotContext &c) -> QWidget * {
             QStringList lines;
             firstDocument(c, &lines);
             return openPreview(c, lines, QStringLiteral("Paragon nr 1 (ABC12345678)"));
         },
         previewReady, closeDocuments},
        {QStringLiteral("receipt_check"),
         [](TShotContext &c) -> QWidget * {
             // Opens the receipt check for the first document's file and printout number.
             const TSearchResultRow row = firstDocument(c);
             OpenReceiptCheck(c.mainForm, {nullptr, &c.prompt}, row.File, row.PrintoutNo);
             return &c.mainForm;
         },
         [](TShotContext &c, QWidget *) {
             QMdiSubWindow *sub = c.mainForm.mdiArea()->currentSubWindow();
             return sub && qobject_cast<TQorSBReceiptForm *>(sub->widget());
         },
         closeDocuments},
        {QStringLiteral("burn"),
         [](TShotContext &c) -> QWidget * {
             c.mainForm.hooks().burn(c.mainForm);
             QWidget *burn = c.mainForm.findChild<TQorSBBurnForm *>();
             return burn ? burn : &c.mainForm;
         },
         [](TShotContext &c, QWidget *w) { return w != &c.mainForm; }, deleteDialog},
        {QStringLiteral("select_print_mode"),
         [](TShotContext &c) -> QWidget * { return new TQorSBSelectPrintModeForm(&c.mainForm); }, always,
         [](TShotContext &, QWidget *w) { delete w; }},
        {QStringLiteral("select_inventory_type"),
         [](TShotContext &c) -> QWidget * { return new TQorSBSelectInventoryTypeForms(&c.mainForm); }, always,
         [](TShotContext &, QWidget *w) { delete w; }},
    };
    // Wizard and settings shots follow the fixed ones, in that order.
    return table + wizardShots() + settingsShots();
}

// Lets the event loop run until the test holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Each round runs a nested event loop for 25 ms so timers, signals and repaints are
        // handled while waiting. The function returns false once more than timeoutMs has passed
        // without the test holding.
        QEventLoop loop;
        QTimer::singleShot(25, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool runSimulator(const QString &binDir, const QStringList &args)
{
    QProcess sim;
    // An empty binDir means the simulator lies beside the running program.
    sim.start((binDir.isEmpty() ? QCoreApplication::applicationDirPath() : binDir) + QStringLiteral("/velmor-sim"), args);
    // Fails when the simulator has not finished within two minutes, crashed or exited with a
    // nonzero code. The arguments and its error output are then printed.
    if (!sim.waitForFinished(120000) || sim.exitStatus() != QProcess::NormalExit || sim.exitCode() != 0) {
        std::fprintf(stderr, "velmor-sim %s: %s\n", args.join(QLatin1Char(' ')).toUtf8().constData(),
                     sim.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

const QList<TShot> &ShotTable()
{
    // Built once, on the first call, and shared by every later call.
    static const QList<TShot> table = makeTable();
    return table;
}

QString ShotsDirFromArguments(const QStringList &arguments)
{
    const qsizetype i = arguments.indexOf(QStringLiteral("--shots"));
    // The folder is the argument after --shots; if --shots is absent or the last argument, the
    // result is empty.
    return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
}

bool MakeShotData(const QString &root, QString &eCopyFolder, QString &fmFolder, int reports, const QString &binDir)
{
    const QString generated = root + QStringLiteral("/generated");
    // The simulator writes the copy and the record files under root/generated, with the given
    // number of reports and four receipts.
    if (!runSimulator(binDir, {QStringLiteral("make-data"), QStringLiteral("--out"), generated, QStringLiteral("--unique-no"),
                       QStringLiteral("ABC12345678"), QStringLiteral("--reports"), QString::number(reports),
                       QStringLiteral("--receipts"), QStringLiteral("4")}))
        return false;
    // The folders are named as the archive names them: the unique number.
    eCopyFolder = root + QStringLiteral("/CDDATA/ABC12345678");
    fmFolder = root + QStringLiteral("/FMDATA/ABC12345678");
    QDir().mkpath(root + QStringLiteral("/CDDATA"));
    QDir().mkpath(root + QStringLiteral("/FMDATA"));
    // Old folders are removed first: the rename needs the target to be absent, and data from an
    // earlier run stays out of the pictures.
    QDir(eCopyFolder).removeRecursively();
    QDir(fmFolder).removeRecursively();
    bool ok = QDir().rename(generated + QStringLiteral("/ecopy"), eCopyFolder) && QDir().mkpath(fmFolder);
    // The archive numbers record files with four digits, in reading order.
    const QDir records(generated + QStringLiteral("/fm"));
    const QStringList names = records.entryList({QStringLiteral("*.fmr")}, QDir::Files, QDir::Name);
    // Stops at the first failed step. Records are numbered from 1 in name order, so the first name
    // gets number 1.
    for (int i = 0; ok && i < names.size(); ++i)
        ok = QFile::rename(records.filePath(names[i]), QDir(fmFolder).filePath(FMRecordFileName(i + 1)));
    if (!ok)
        std::fprintf(stderr, "Nie można przygotować danych w %s\n", root.toUtf8().constData());
    return ok;
}

int TakeShots(const QString &dir, TShotContext context)
{
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "Nie można utworzyć katalogu %s\n", dir.toUtf8().constData());
        return 1;
    }
    context.mainForm.resize(kMainSize);
    context.mainForm.show();
    int failures = 0;
    for (const TShot &shot : ShotTable()) {
        QWidget *widget = shot.prepare(context);
        // A separate window is shown and sized to its content; the main window is already shown.
        if (widget != &context.mainForm) {
            widget->show();
            widget->adjustSize();
        }
        // A shot without a ready test counts as ready at once; any other gets ten seconds.
        const bool ready = waitUntil([&] { return !shot.ready || shot.ready(context, widget); }, 10000);
        waitUntil([] { return false; }, 150); // the last paint events
        const QString file = QDir(dir).filePath(shot.name + QStringLiteral(".png"));
        // A failure is counted, but the shot's tidy-up still runs and the run continues.
        if (!ready || !widget->grab().save(file)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(shot.name), ready ? "zapis nieudany" : "okno niegotowe");
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(QDir::toNativeSeparators(file)));
        }
        if (shot.finish)
            shot.finish(context, widget);
    }
    std::fflush(stdout);
    // The exit code is 0 only when every picture was saved.
    return failures == 0 ? 0 : 1;
}

} // namespace velmor::gui
