// Printing and preview: the main window's "Drukuj" and "Podgląd wydruku" on a printable
// child, the preview window's paging, zoom, find, prepared report files and PDF export.
#include "cupsserver.h"
#include "fake_links.h"
#include "gui_env.h"
#include "pdftext.h"

#include "mainform.h"
#include "preparedreport.h"
#include "previewform.h"
#include "printable.h"
#include "printcommands.h"
#include "reportpageview.h"
#include "reportprint.h"

#include "analysis/ecopytext.h"
#include "common/prompt.h"
#include "config/config.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <limits>
#include <memory>

using namespace velmor;
using namespace velmor::gui;
using namespace velmor::fakes;

namespace {

// Tests find this line by its exact text, leading spaces included, and expect the copy title on
// the next line.
const QString kReceiptTitle = QStringLiteral("   P A R A G O N   F I S K A L N Y");

// A receipt of the given width opening with a logo of three rows.
QStringList receipt(const QString &item, int width = 40)
{
    // Each logo row is this character followed by hex digits, and output must show the three rows
    // as one picture, never as text. The first line's length sets the receipt's width.
    const QString logo = QString(QChar(0x201D));
    return {QString(width, QLatin1Char('-')), logo + QStringLiteral("FFFF00"), logo + QStringLiteral("00FFFF"),
            logo + QStringLiteral("F0F0F0"), kReceiptTitle, item, QStringLiteral("SUMA PLN 4,00")};
}

// The print-mode choice of the search page, as the document window makes it.
enum class TMode { Current, All, Cancel };

// A document window standing in: two found documents, one of them shown.
class TPrintableChild : public QWidget, public IPrintableForm
{
public:
    // The search page's answer: All gives both receipts, each followed by an empty line, and
    // Cancel gives no lines, which both commands must treat as nothing to do.
    TMode mode = TMode::All;
    QStringList GetPrintoutLines() override
    {
        switch (mode) {
        case TMode::Current:
            return receipt(QStringLiteral("Chleb"));
        case TMode::All:
            return receipt(QStringLiteral("Chleb")) + QStringList{QString()} + receipt(QStringLiteral("Woda"))
                   + QStringList{QString()};
        case TMode::Cancel:
            break;
        }
        return {};
    }
    QString GetReportTitle() const override { return QStringLiteral("Wyniki wyszukiwania (ABC12345678)"); }
};

// Each test gets a shown main form whose print hooks send "Drukuj" to the virtual sink, with one
// printable child added.
struct PrintTest : ::testing::Test
{
    TJournal journal;
    TConfig config;
    // These fakes share the journal and the connection uses both, so their declaration order is
    // also the construction order they need.
    TRecordingPrinter printer{journal};
    TRecordingCashRegister cash{journal};
    TConnection connection{config, printer, cash};
    ScriptedPrompt prompt;
    std::unique_ptr<TQorSBMainForm> form;
    QList<print::TReportJob> printed;
    TPrintableChild *child = nullptr;

    // Where "Drukuj" sends its job: here a list of the jobs.
    virtual TPrintSink sink()
    {
        // Records each job instead of printing it, so tests compare what would have been printed.
        return [this](QWidget *, const print::TReportJob &job) { printed << job; };
    }

    void SetUp() override
    {
        TQorSBMainForm::THooks hooks;
        // The hooks are filled before the form exists because the form takes them in its
        // constructor.
        InstallPrintHooks(hooks, sink());
        form = std::make_unique<TQorSBMainForm>(config, connection, prompt, std::move(hooks));
        form->resize(1000, 700);
        form->show();
        child = new TPrintableChild;
        form->AddChild(child);
    }

    // Previews open as sub-windows of the form's area. Deleting a preview's sub-window removes it
    // from this list.
    QList<TMyPreviewForm *> previews() const { return form->mdiArea()->findChildren<TMyPreviewForm *>(); }
    void trigger(const char *name) { form->action(QString::fromLatin1(name))->trigger(); }
};

// Counts lines that contain the text anywhere, not lines equal to it.
int countOf(const QStringList &lines, const QString &text)
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(text); }));
}

} // namespace

TEST_F(PrintTest, PrintModeDecidesWhatBothCommandsPrint)
{
    const struct
    {
        TMode mode;
        int documents; // receipts printed, each with its copy title and one picture
        // All mode gives one empty line after each receipt.
        int emptyLines;
    } cases[] = {{TMode::Current, 1, 0}, {TMode::All, 2, 2}, {TMode::Cancel, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.mode));
        printed.clear();
        child->mode = c.mode;
        // Each round makes the child active again, since the commands act on the active sub-window
        // and previews from the last round have been deleted.
        form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(child->parentWidget()));
        trigger("acPrint");
        trigger("acPrintPreview");
        const QList<TMyPreviewForm *> opened = previews();
        if (c.documents == 0) {
            EXPECT_TRUE(printed.isEmpty());
            EXPECT_TRUE(opened.isEmpty());
            continue;
        }
        // One trigger of each command must give exactly one job and one preview.
        ASSERT_EQ(printed.size(), 1);
        ASSERT_EQ(opened.size(), 1);
        const print::TReportJob &direct = printed.first();
        const print::TReportJob &shown = opened.first()->job();
        // Direct print and preview must use the same lines, which are also the form's kept string
        // list.
        EXPECT_EQ(direct.Lines, shown.Lines);
        EXPECT_EQ(direct.Lines, form->stringList());
        EXPECT_EQ(form->reportTitle(), QStringLiteral("Wyniki wyszukiwania (ABC12345678)"));
        EXPECT_EQ(shown.Title, form->reportTitle());
        EXPECT_EQ(int(direct.Layout), int(TPageLayoutKind::plDirect));
        // The direct job keeps its own layout while the preview of a 40-wide receipt uses the
        // narrow one.
        EXPECT_EQ(int(shown.Layout), int(TPageLayoutKind::plPreviewNarrow));
        // The title line is followed by the centred copy title in both paths.
        const QStringList &lines = shown.Lines;
        EXPECT_EQ(countOf(lines, QStringLiteral("Chleb")), 1);
        EXPECT_EQ(countOf(lines, QStringLiteral("Woda")), c.documents - 1);
        // One picture line per document stands in for its three logo rows.
        EXPECT_EQ(countOf(lines, QStringLiteral("#!#%$006 FFFF0000FFFFF0F0F0")), c.documents);
        EXPECT_EQ(lines.count(QString()), c.emptyLines);
        const qsizetype title = lines.indexOf(kReceiptTitle);
        ASSERT_GE(title, 0);
        EXPECT_EQ(lines[title + 1], QStringLiteral("               K O P I A"));
        // Deleting the sub-window also deletes the preview, so no empty frame is left for the next
        // round.
        for (TMyPreviewForm *p : opened)
            delete p->parentWidget();
    }
}

// "Drukuj" on the queues of a print service of the test's own, the ones velmor-cli prints on:
// "Velmor_PDF" (the default) and "Serwis" (not taking jobs).
struct PrintServiceTest : PrintTest
{
    velmor::test::TCupsServer server;

    // An empty sink leaves "Drukuj" on the real printer path, which here reaches this test's print
    // service.
    TPrintSink sink() override { return {}; }

    void SetUp() override
    {
        // The third argument makes the first queue the default, and the reject command makes the
        // second refuse jobs with the reason the preview's error must quote.
        ASSERT_TRUE(server.start() && server.addQueue(QStringLiteral("Velmor_PDF"), QString(), true)
                    && server.addQueue(QStringLiteral("Serwis"))
                    && server.client(QStringLiteral("cupsreject"),
                                     {QStringLiteral("-r"), QStringLiteral("Brak papieru"), QStringLiteral("Serwis")}))
            << "the print service did not start: " << qPrintable(server.error());
        // A fatal failure in SetUp stops it before the form is built, and gtest then skips the
        // test body.
        ASSERT_TRUE(HavePdfToText()) << "pdftotext (poppler-utils) is not installed";
        PrintTest::SetUp();
    }

    QString lastPdf()
    {
        // Waits for the queue's last job and gives its PDF path, expected to be non-empty when the
        // job arrived.
        const QString pdf = server.waitForLastJob(QStringLiteral("Velmor_PDF"));
        EXPECT_FALSE(pdf.isEmpty()) << qPrintable(server.error());
        return pdf;
    }
};

TEST_F(PrintServiceTest, WindowAndPreviewPrintOnTheServiceQueues)
{
    // The main window's "Drukuj" goes to the default queue.
    child->mode = TMode::Current;
    trigger("acPrint");
    // No prompt text means the job was accepted with no error box.
    EXPECT_TRUE(prompt.texts().isEmpty()) << qPrintable(prompt.texts().join(QLatin1Char('\n')));
    const QString direct = lastPdf();
    ASSERT_FALSE(direct.isEmpty());
    // The direct path must also add the copy title and the page footer, in this order around the
    // receipt lines.
    EXPECT_TRUE(InOrder({kReceiptTitle, QStringLiteral("K O P I A"), QStringLiteral("Chleb"),
                         QStringLiteral("SUMA PLN 4,00"), QStringLiteral("Strona 1")},
                        PdfText(direct, true), AsciiOnly));

    // The preview's "Drukuj" on the queue the print dialog chose; a queue not taking jobs
    // is the operator's error message, not a silent loss.
    std::unique_ptr<TMyPreviewForm> preview(CreatePrintPreview(receipt(QStringLiteral("Woda")), QStringLiteral("Paragon")));
    ScriptedPrompt previewPrompt;
    preview->setPrompt(previewPrompt);
    QString chosen = QStringLiteral("Serwis");
    TMyPreviewForm::TDialogs dialogs;
    // The fake dialog reads chosen at call time through the reference, so changing chosen between
    // triggers sends the next print to another queue. It reports success only if the printer took
    // the name.
    dialogs.print = [&chosen](QWidget *, QPrinter &printer) {
        printer.setPrinterName(chosen);
        return printer.printerName() == chosen;
    };
    preview->setDialogs(dialogs);
    QAction *print = preview->findChild<QAction *>(QStringLiteral("acPrint"));
    print->trigger();
    // A refusing queue gives one message that carries the queue's own reason.
    EXPECT_EQ(previewPrompt.texts(), QStringList{QStringLiteral("Drukarka Serwis nie przyjmuje zadań: Brak papieru")});
    chosen = QStringLiteral("Velmor_PDF");
    print->trigger();
    const QString fromPreview = lastPdf();
    ASSERT_FALSE(fromPreview.isEmpty());
    // The second job must be a new PDF, not the earlier direct one read again.
    EXPECT_NE(fromPreview, direct);
    EXPECT_TRUE(InOrder({QStringLiteral("Woda"), QStringLiteral("Strona 1")}, PdfText(fromPreview, true), AsciiOnly));
}

// A child that is not an IPrintableForm is skipped by both commands without a job or a preview.
TEST_F(PrintTest, CommandsIgnoreAChildThatIsNotPrintable)
{
    form->AddChild(new QWidget);
    trigger("acPrint");
    trigger("acPrintPreview");
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(previews().isEmpty());
}

TEST_F(PrintTest, PreparedReportOpensFromTheMainWindow)
{
    QTemporaryDir tmp;
    print::TReportJob job;
    // Non-ASCII text, a picture line, a trailing empty line and a CR LF inside the title test that
    // the file keeps each of them exactly.
    job.Lines = {QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("#!#%$002 FF00"), QString()};
    job.Title = QStringLiteral("Raport okresowy (ABC12345678)\r\nZakres wg numerów: 1 - 5");
    job.Date = QDate(2024, 2, 1);
    job.Layout = TPageLayoutKind::plPreviewWide;
    const QString file = tmp.filePath(QStringLiteral("raport.fp3"));
    print::SavePreparedReport(file, job);
    // Guarded turns a failed open into a prompt message instead of an escaping error, as the
    // second open below shows.
    form->Guarded([&] { form->OpenFile(file); });
    ASSERT_EQ(previews().size(), 1);
    const print::TReportJob &loaded = previews().first()->job();
    EXPECT_EQ(loaded.Lines, job.Lines);
    EXPECT_EQ(loaded.Title, job.Title);
    EXPECT_EQ(loaded.Date, job.Date);
    EXPECT_EQ(int(loaded.Layout), int(job.Layout));

    // Not a prepared report: the error box, no window.
    QFile other(tmp.filePath(QStringLiteral("inny.fp3")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The header claims far more lines than the file holds, so the whole file must be rejected.
    other.write("VELMOR-RAPORT 1\r\nLinie: 999999\r\nkrótko\r\n");
    other.close();
    form->Guarded([&] { form->OpenFile(other.fileName()); });
    // Still one preview: the bad file opened no window.
    EXPECT_EQ(previews().size(), 1);
    EXPECT_EQ(prompt.texts().value(0), QStringLiteral("Błędny format pliku"));
}

TEST(PreviewForm, PagingZoomAndFind)
{
    QStringList lines;
    for (int i = 0; i < 301; ++i)
        lines << QStringLiteral("wiersz %1").arg(i, 4, 10, QLatin1Char('0'));
    std::unique_ptr<TMyPreviewForm> preview(CreatePrintPreview(lines, QStringLiteral("Tytuł")));
    ScriptedPrompt prompt;
    preview->setPrompt(prompt);
    preview->resize(900, 700);
    preview->show();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Podgląd wydruku"));
    // 144 lines under the title, 156 on a full page.
    EXPECT_EQ(preview->pageCount(), 3);
    preview->findChild<QAction *>(QStringLiteral("acLastPage"))->trigger();
    EXPECT_EQ(preview->currentPage(), 3);
    preview->findChild<QAction *>(QStringLiteral("acPriorPage"))->trigger();
    EXPECT_EQ(preview->currentPage(), 2);

    EXPECT_EQ(TMyPreviewForm::ZoomSteps(), (QStringList{"25%", "50%", "75%", "100%", "150%", "200%",
                                                        "Szerokość strony", "Cała strona"}));
    QComboBox *zoom = preview->zoomBox();
    // Setting the index does not emit activated, which fires only on a user's choice, so the test
    // emits it to run the form's handler.
    zoom->setCurrentIndex(3);
    Q_EMIT zoom->activated(3);
    EXPECT_DOUBLE_EQ(preview->preview()->zoomFactor(), 1.0);
    // From 100%, zoom in steps to 150%, and two steps out go 150 to 100 to 75.
    preview->findChild<QAction *>(QStringLiteral("acZoomIn"))->trigger();
    EXPECT_DOUBLE_EQ(preview->preview()->zoomFactor(), 1.5);
    preview->findChild<QAction *>(QStringLiteral("acZoomOut"))->trigger();
    preview->findChild<QAction *>(QStringLiteral("acZoomOut"))->trigger();
    EXPECT_DOUBLE_EQ(preview->preview()->zoomFactor(), 0.75);

    // Found lines in order, wrapping round; the page follows the line.
    EXPECT_TRUE(preview->FindText(QStringLiteral("WIERSZ 0300")));
    EXPECT_EQ(preview->foundLine(), 300);
    EXPECT_EQ(preview->currentPage(), 3);
    EXPECT_TRUE(preview->FindText(QStringLiteral("wiersz 000")));
    EXPECT_EQ(preview->foundLine(), 0);
    EXPECT_EQ(preview->currentPage(), 1);
    EXPECT_TRUE(preview->FindText(QStringLiteral("wiersz 000")));
    EXPECT_EQ(preview->foundLine(), 1);
    EXPECT_TRUE(preview->FindText(QStringLiteral("wiersz 000"), false));
    EXPECT_EQ(preview->foundLine(), 0);
    EXPECT_TRUE(preview->FindText(QStringLiteral("wiersz 000"), false));
    EXPECT_EQ(preview->foundLine(), 9);
    // A miss returns false and shows no prompt.
    EXPECT_FALSE(preview->FindText(QStringLiteral("brak")));
    EXPECT_TRUE(prompt.texts().isEmpty());

    // A smaller paper from "Ustawienia strony": laid out again, more pages.
    TMyPreviewForm::TDialogs dialogs;
    // Smaller paper holds fewer lines, so the preview must lay out again with more pages, and the
    // last line must then be found on the new last page.
    dialogs.pageSetup = [](QWidget *, QPrinter &printer) {
        return printer.setPageSize(QPageSize(QPageSize::A6));
    };
    preview->setDialogs(dialogs);
    preview->findChild<QAction *>(QStringLiteral("acPageSetup"))->trigger();
    EXPECT_GT(preview->pageCount(), 3);
    EXPECT_TRUE(preview->FindText(QStringLiteral("wiersz 0300")));
    EXPECT_EQ(preview->currentPage(), preview->pageCount());
}

TEST(PreviewForm, LayoutByFirstLineAndALongListPaintsOnlyThePagesInSight)
{
    // A 60-character first line picks the wide layout, where the 40-wide receipts above got the
    // narrow one.
    std::unique_ptr<TMyPreviewForm> wide(CreatePrintPreview({QString(60, QLatin1Char('w'))}, QString()));
    EXPECT_EQ(int(wide->job().Layout), int(TPageLayoutKind::plPreviewWide));

    QStringList lines;
    for (int i = 0; i < 40000; ++i)
        lines << QStringLiteral("%1 pozycja towaru         2 x 4,00  8,00A").arg(i, 6);
    std::unique_ptr<TMyPreviewForm> preview(CreatePrintPreview(lines, QStringLiteral("Długi")));
    preview->resize(900, 700);
    preview->show();
    // 144 lines go on page 1, and the other 39856 fill pages of 156 rounded up: 40011 / 156 = 256,
    // so 257 pages in all.
    EXPECT_EQ(preview->pageCount(), 1 + (40000 - 144 + 155) / 156);
    // Only the pages in sight are painted, so the size of the list costs nothing on screen
    // (its speed is the preview bench's business); a page far on when it comes into view.
    QApplication::processEvents();
    // Only the one or two pages in sight may be painted, not all 257.
    EXPECT_GE(preview->preview()->paintedPages(), 1);
    EXPECT_LE(preview->preview()->paintedPages(), 2);
    EXPECT_TRUE(preview->FindText(QStringLiteral("39999 pozycja")));
    EXPECT_EQ(preview->currentPage(), preview->pageCount());
    // Grabbing forces a paint after the jump to the last page, and the painted count must stay
    // small, so the pages passed over were not painted.
    EXPECT_FALSE(preview->grab().isNull());
    EXPECT_LE(preview->preview()->paintedPages(), 2);
}

TEST(PreviewForm, PdfHoldsTheLinesAndTheLogoAsAPicture)
{
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir tmp;
    std::unique_ptr<TMyPreviewForm> preview(CreatePrintPreview(receipt(QStringLiteral("Chleb")), QStringLiteral("Paragon")));
    const QString pdf = tmp.filePath(QStringLiteral("p.pdf"));
    preview->ExportPdf(pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Chleb")));
    EXPECT_TRUE(text.contains(QStringLiteral("K O P I A")));
    EXPECT_TRUE(text.contains(QStringLiteral("Strona 1")));
    // The page footer must carry the program line.
    EXPECT_TRUE(text.contains(QStringLiteral("Talvero 2014 Velmor wersja 2.6.1")));
    // No logo hex digits and no picture marker may reach the text, because the logo is drawn as an
    // image.
    EXPECT_FALSE(text.contains(QStringLiteral("FFFF")));
    EXPECT_FALSE(text.contains(QStringLiteral("#!#%$")));

    // The logo: one picture of 4 x 6 pixels width and three rows.
    const QImage logo = print::PictureImage(preview->job().Lines[1]);
    // Six hex digits at four pixels each give 24 pixels. (0,0) is the first F of row one, (16,0)
    // its fifth digit 0, (0,2) the first F of row three and (4,2) its 0.
    ASSERT_EQ(logo.size(), QSize(24, 3));
    EXPECT_EQ(logo.pixelIndex(0, 0), 1);
    EXPECT_EQ(logo.pixelIndex(16, 0), 0);
    EXPECT_EQ(logo.pixelIndex(0, 2), 1);
    EXPECT_EQ(logo.pixelIndex(4, 2), 0);
}

namespace {

// A page that keeps the text painted on it, in the order it was painted.
class TTextRecorder : public QPaintEngine
{
public:
    QString text;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { text += item.text(); }
    // User marks an engine of the test's own kind.
    Type type() const override { return User; }
};

// A pixel-less device that hands painters the recorder; the recorder is mutable because
// paintEngine() is const.
class TTextPage : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &recorder; }
    mutable TTextRecorder recorder;

protected:
    // An A4 page at 300 dots an inch.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 2480;
        case PdmHeight:
            return 3508;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 300;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        // Any metric not listed reports 0.
        return 0;
    }
};

} // namespace

// A line spanning many pages is cleaned of its markers once, not once for every column it
// fills (which made a long line quadratic), and is painted whole and in order.
TEST(ReportRenderer, ALongLineIsCleanedOnceAndPaintedWhole)
{
    QString longLine;
    // 6000 six-digit numbers, each followed by a marker, make one line long enough to span several
    // pages.
    for (int i = 0; i < 6000; ++i)
        longLine += QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')) + QChar(0x2020); // a marker
    print::TReportJob job;
    job.Lines = {QStringLiteral("POCZĄTEK") + QChar(0x2020), longLine, QStringLiteral("KONIEC")};
    QHash<QString, int> cleanings;
    // Counts calls for each distinct line before cleaning it, so the test sees how often each line
    // was cleaned.
    const auto counting = [&cleanings](const QString &line) {
        ++cleanings[line];
        return ClearMarkers(line);
    };

    TTextPage page;
    // The page is given as A4 in millimetres, and the renderer cleans lines only through the
    // passed function.
    const print::TReportRenderer renderer(job, QSizeF(210, 297), &page, counting);
    ASSERT_GE(renderer.pageCount(), 4);
    QString painted;
    for (int i = 0; i < renderer.pageCount(); ++i) {
        // Cleared per page, so only this page's footer is removed from its text.
        page.recorder.text.clear();
        QPainter painter(&page);
        renderer.paintPage(painter, i);
        painter.end();
        // Without the page's footer: "Strona N" and the program version.
        painted += page.recorder.text.remove(QRegularExpression(QStringLiteral("Strona \\d+|Talvero.*wersja [0-9.]+")));
    }
    // Three distinct lines must be cleaned exactly once each across all pages.
    EXPECT_EQ(cleanings.size(), 3);
    for (auto it = cleanings.cbegin(); it != cleanings.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().left(20).toStdString();
    // Joined pages must give back the cleaned lines in order, with nothing lost or repeated at
    // page breaks. The last line has no marker and is expected unchanged.
    EXPECT_EQ(painted, ClearMarkers(job.Lines[0]) + ClearMarkers(longLine) + job.Lines[2]);
    EXPECT_FALSE(painted.contains(QChar(0x2020)));
}
