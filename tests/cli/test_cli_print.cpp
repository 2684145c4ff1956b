// velmor-cli print: reports, printout files and found documents written to PDF without a
// display, or printed on the queues of a print service of the test's own, read back with
// pdftotext.
#include "../core/reports/reportfixture.h"
#include "cupsserver.h"
#include "pdftext.h"
#include "programrun.h"

#include "archive/deviceinfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using namespace velmor;
using namespace velmor::testing;
using velmor::test::ScopedEnv;
using velmor::test::TCupsServer;

namespace {

// A fiscal-memory folder of five daily reports.
QString makeFmFolder(const QTemporaryDir &tmp)
{
    // The folder is named after the unique number that the report and search titles show.
    const QString dir = tmp.filePath(QStringLiteral("ABC12345678"));
    QDir().mkpath(dir);
    const TTaxStrings rates = letters({"23.00", "8.00", "98.99", "99.99", "99.99", "99.99", "99.99"});
    // The record list opens with a rate change dated 2024-02-01 09:00. The five daily reports
    // follow, each using the same rates.
    std::vector<RFMRecord> records{rateChange(dt(2024, 2, 1, 9), {"23.00", "8.00", "98.99", "99.99", "99.99", "99.99", "99.99"})};
    for (int n = 1; n <= 5; ++n)
        records.push_back(daily(n, dt(2024, 2, n, 20), rates, {"12.30", "10.80", "5.00"}, "28.10", "3.10", "2"));
    for (size_t i = 0; i < records.size(); ++i)
        SaveFMRecToFile(QDir(dir).filePath(FMRecordFileName(int(i) + 1)), records[i]);
    TDeviceInfo info;
    info.IsFiscal = true;
    info.LineLen = 40;
    // device.xml sits beside the records and marks the device as fiscal with a 40-character line.
    info.SaveToFile(QDir(dir).filePath(QStringLiteral("device.xml")));
    return dir;
}

// A printout file whose receipt opens with a logo of 24 rows (a copy of the card's first).
QString writeReceiptWithLogo(const QTemporaryDir &tmp)
{
    // The card's first receipt is the base, read as raw bytes with its line endings kept.
    QFile source(QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678/0001/0001.txt"));
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = source.readAll().split('\n');
    qsizetype at = 0;
    // Finds the "Podpis NP:" line. The logo rows go right after it.
    while (at < lines.size() && !lines[at].startsWith("Podpis NP:"))
        ++at;
    for (int row = 0; row < 24; ++row)
        lines.insert(++at, QByteArray("\x94") + QByteArray(row < 12 ? "FFFF0000" : "0000FFFF").repeated(4) + "\r");
    const QString file = tmp.filePath(QStringLiteral("logo.txt"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    // Joining with '\n' restores the original layout, since each line kept its own \r.
    out.write(lines.join('\n'));
    return file;
}

// The pictures of a PDF file as pdfimages lists them.
int imageCount(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // The 30-second wait bounds the run if pdfimages hangs.
    EXPECT_TRUE(p.waitForFinished(30000));
    // Two heading lines, then one line a picture.
    return int(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2;
}

} // namespace

TEST(CliPrint, PeriodicReportPdfHoldsTheReportLinesInOrder)
{
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir tmp;
    const QString dir = makeFmFolder(tmp);
    // The report command's stdout is the reference that the PDF text is checked against.
    const CliRun report = Cli({QStringLiteral("report"), dir, QStringLiteral("--numbers"), QStringLiteral("2-4")});
    ASSERT_EQ(report.exitCode, 0) << qPrintable(report.err);
    const QString pdf = tmp.filePath(QStringLiteral("r.pdf"));
    const CliRun print = Cli({QStringLiteral("print"), dir, QStringLiteral("--numbers"), QStringLiteral("2-4"),
                              QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(print.exitCode, 0) << qPrintable(print.err);
    const QString text = PdfText(pdf);
    const QStringList header{QStringLiteral("Raport okresowy (ABC12345678)"),
                             QStringLiteral("Zakres wg numerów: 2 - 4")};
    // The PDF must show the title and range header first, then every report line in the same
    // order.
    EXPECT_TRUE(InOrder(header + report.out.split(QLatin1Char('\n')), text));
    EXPECT_TRUE(text.contains(QStringLiteral("Strona 1")));
    // The footer line is checked as fixed text.
    EXPECT_TRUE(text.contains(QStringLiteral("Talvero 2014 Velmor wersja 2.6.1")));
}

TEST(CliPrint, PrintoutFileAndFoundDocuments)
{
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir tmp;
    const QString card = QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678");
    const QString file = card + QStringLiteral("/0001/0001.txt");
    const QString pdf = tmp.filePath(QStringLiteral("f.pdf"));

    // show's output is the reference for the printout's lines.
    const CliRun show = Cli({QStringLiteral("show"), file});
    ASSERT_EQ(Cli({QStringLiteral("print"), file, QStringLiteral("--pdf"), pdf, QStringLiteral("--title"),
                   QStringLiteral("Mój tytuł")})
                  .exitCode,
              0);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Mój tytuł")));
    // The shown lines with the copy title after the receipt title.
    QStringList expected = show.out.split(QLatin1Char('\n'));
    // Finds the receipt title. The printed copy must carry "K O P I A" on the next line.
    const qsizetype title = expected.indexOf(QRegularExpression(QStringLiteral(".*P A R A G O N.*")));
    ASSERT_GE(title, 0);
    expected.insert(title + 1, QStringLiteral("K O P I A"));
    EXPECT_TRUE(InOrder(expected, text));

    // Every found document once.
    ASSERT_EQ(Cli({QStringLiteral("print"), card, QStringLiteral("--search"), QStringLiteral("--pdf"), pdf}).exitCode, 0);
    const QString found = PdfText(pdf);
    EXPECT_TRUE(found.contains(QStringLiteral("Wyniki wyszukiwania (ABC12345678)")));
    const CliRun rows = Cli({QStringLiteral("search"), card});
    // The receipt title is letter-spaced, so spaces are removed before counting. Each row of
    // search must give exactly one receipt title in the PDF.
    EXPECT_EQ(WithoutSpaces(found).count(QStringLiteral("PARAGONFISKALNY")), rows.outLines().size());

    // The title names the criteria, as the document window's title does.
    ASSERT_EQ(Cli({QStringLiteral("print"), card, QStringLiteral("--search"), QStringLiteral("--type"), QStringLiteral("1"),
                   QStringLiteral("--printout"), QStringLiteral("1-9"), QStringLiteral("--pdf"), pdf})
                  .exitCode,
              0);
    // The title and each given criterion must appear in this order. --type 1 is shown as "Paragon"
    // and --printout 1-9 as a from/to pair.
    EXPECT_TRUE(InOrder({QStringLiteral("Wyniki wyszukiwania (ABC12345678)"), QStringLiteral("Nr wydruku od: 1"),
                         QStringLiteral("Nr wydruku do: 9"), QStringLiteral("Typ dokumentu: Paragon")},
                        PdfText(pdf)));
}

TEST(CliPrint, BadArgumentsAndSources)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("x.pdf"));
    const QString file = QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678/0001/0001.txt");
    // Each case gives the arguments, the exit code, the exact stdout (empty here) and a pattern
    // that stderr must match. Option conflicts give exit 2, and unusable sources give exit 1.
    CheckProgramCases(QStringLiteral("velmor-cli"),
                      {
                          {{"print", file}, 2, "", ".*Podaj --pdf, --printer albo --default-printer.*"},
                          {{"print", file, "--pdf", pdf, "--default-printer"}, 2, "", ".*tylko jedno z.*"},
                          {{"print", file, "--printer", "A", "--printer", "", "--copies", "2"}, 2, "", ".*Podaj --pdf.*"},
                          {{"print", file, "--pdf", pdf, "--copies", "2"}, 2, "", ".*--copies tylko z --printer.*"},
                          {{"print", file, "--printer", "A", "--copies", "0"}, 2, "", ".*Liczba kopii od 1 do 999.*"},
                          {{"print", file, "--default-printer", "--copies", "x"}, 2, "", ".*Liczba kopii.*"},
                          {{"print", "--list-printers", file}, 2, "", ".*nie łączy się.*"},
                          {{"print", "--pdf", pdf}, 2, "", ".*Brak pliku lub katalogu.*"},
                          {{"print", file, "--report", "--pdf", pdf}, 2, "", ".*wymaga katalogu.*"},
                          {{"print", file, "--report", "--search", "--pdf", pdf}, 2, "", ".*nie oba.*"},
                          {{"print", tmp.filePath("brak.txt"), "--pdf", pdf}, 1, "", ".*Nie można otworzyć pliku.*"},
                          {{"print", tmp.path(), "--pdf", pdf}, 1, "", ".*Brak plików pamięci fiskalnej.*"},
                      });
    // No case got as far as writing the PDF.
    EXPECT_FALSE(QFile::exists(pdf));
}

// A print service of the test's own with queues writing PDF files: "Velmor_PDF" (the
// default), "Biuro", "Serwis" (not taking jobs) and "Odmowa" (taking jobs of another user only).
class CliPrintService : public ::testing::Test
{
protected:
    // One print service serves the whole suite. Its startup is done once, and any failure is
    // recorded instead of asserted.
    static void SetUpTestSuite()
    {
        server = std::make_unique<TCupsServer>();
        const bool ready =
            server->start() && server->addQueue(QStringLiteral("Velmor_PDF"), QStringLiteral("Drukarka PDF"), true)
            && server->addQueue(QStringLiteral("Biuro"), QStringLiteral("Biuro na piętrze"))
            && server->addQueue(QStringLiteral("Serwis"))
            && server->client(QStringLiteral("cupsreject"), {QStringLiteral("-r"), QStringLiteral("Brak papieru"),
                                                            QStringLiteral("Serwis")})
            && server->addQueue(QStringLiteral("Odmowa"))
            && server->client(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QStringLiteral("Odmowa"), QStringLiteral("-u"),
                                                          QStringLiteral("allow:kto-inny")});
        // Keeps the server's error, so every test's SetUp can report why the service did not
        // start.
        failure = ready ? QString() : server->error();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // Each test fails at once, with the recorded reason, if the shared service did not start.
        ASSERT_TRUE(failure.isEmpty()) << "the print service did not start: " << qPrintable(failure);
        ASSERT_TRUE(HavePdfToText()) << "pdftotext (poppler-utils) is not installed";
    }

    // The PDF file of the queue's last job once the job is done.
    static QString lastPdf(const QString &queue)
    {
        // Waits for the queue's last job to finish and returns the PDF file it wrote. An empty
        // result fails the test with the server's error.
        const QString pdf = server->waitForLastJob(queue);
        EXPECT_FALSE(pdf.isEmpty()) << qPrintable(server->error());
        return pdf;
    }

    // The static inline members let every test of the suite share the server and its startup
    // result.
    static inline std::unique_ptr<TCupsServer> server;
    static inline QString failure;
};

TEST_F(CliPrintService, ListsTheQueuesWithTheDefaultMarked)
{
    const CliRun r = Cli({QStringLiteral("print"), QStringLiteral("--list-printers")});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // Queues are listed sorted by name, each followed by its description after two spaces. Only
    // the default queue carries the "(domyślna)" mark.
    EXPECT_EQ(r.out, QStringLiteral("Biuro  Biuro na piętrze\nOdmowa\nSerwis\nVelmor_PDF  Drukarka PDF  (domyślna)\n"));
}

TEST_F(CliPrintService, ReportAndReceiptWithLogoComeOutOfTheQueues)
{
    QTemporaryDir tmp;
    const QString dir = makeFmFolder(tmp);
    const CliRun report = Cli({QStringLiteral("report"), dir, QStringLiteral("--numbers"), QStringLiteral("2-4")});
    ASSERT_EQ(report.exitCode, 0) << qPrintable(report.err);
    const CliRun print = Cli({QStringLiteral("print"), dir, QStringLiteral("--numbers"), QStringLiteral("2-4"),
                              QStringLiteral("--printer"), QStringLiteral("Biuro")});
    ASSERT_EQ(print.exitCode, 0) << qPrintable(print.err);
    const QString reportPdf = lastPdf(QStringLiteral("Biuro"));
    ASSERT_FALSE(reportPdf.isEmpty());
    // The report is printed on "Biuro" and checked against the report command's output, as in the
    // PDF-file test.
    const QString text = PdfText(reportPdf, true);
    const QStringList header{QStringLiteral("Raport okresowy (ABC12345678)"),
                             QStringLiteral("Zakres wg numerów: 2 - 4")};
    EXPECT_TRUE(InOrder(header + report.out.split(QLatin1Char('\n')), text, AsciiOnly)) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Strona 1")));

    // Two copies on the default queue: the lines in order, the logo a picture, not hex text.
    const QString file = writeReceiptWithLogo(tmp);
    const CliRun show = Cli({QStringLiteral("show"), file});
    ASSERT_EQ(show.exitCode, 0) << qPrintable(show.err);
    QStringList expected = show.out.split(QLatin1Char('\n'));
    // Drops the shown lines that start with U+201D. The next check demands there are exactly 24 of
    // them, one per inserted logo row.
    expected.removeIf([](const QString &line) { return line.startsWith(QChar(0x201D)); });
    ASSERT_EQ(expected.size() + 24, show.out.split(QLatin1Char('\n')).size());
    const CliRun receipt = Cli({QStringLiteral("print"), file, QStringLiteral("--default-printer"),
                                QStringLiteral("--copies"), QStringLiteral("2")});
    ASSERT_EQ(receipt.exitCode, 0) << qPrintable(receipt.err);
    const QString receiptPdf = lastPdf(QStringLiteral("Velmor_PDF"));
    ASSERT_FALSE(receiptPdf.isEmpty());
    const QString copies = PdfText(receiptPdf, true);
    // Two copies of one page, each closed by its footer.
    const QStringList pages = copies.split(QStringLiteral("Strona 1"));
    ASSERT_EQ(pages.size(), 3) << qPrintable(copies);
    EXPECT_TRUE(InOrder(expected, pages[0], AsciiOnly));
    EXPECT_TRUE(InOrder(expected, pages[1], AsciiOnly));
    EXPECT_FALSE(copies.contains(QStringLiteral("FFFF0000")));
    // The logo must not appear as hex text. pdfimages must find exactly one picture per copy.
    EXPECT_EQ(imageCount(receiptPdf), 2);
}

TEST_F(CliPrintService, QueueMissingNotTakingOrRefusingTheJobIsAnError)
{
    const QString file = QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678/0001/0001.txt");
    // Counts the output files before the failing jobs. The final check shows that none of them
    // produced a file.
    const int before = int(QDir(server->outputDir()).entryList(QDir::Files).size());
    CheckProgramCases(QStringLiteral("velmor-cli"),
                      {
                          {{"print", file, "--printer", "Brak"}, 1, "", ".*Nie ma drukarki Brak\\.\n"},
                          {{"print", file, "--printer", "Serwis"}, 1, "",
                           ".*Drukarka Serwis nie przyjmuje zadań: Brak papieru\n"},
                          {{"print", file, "--printer", "Odmowa"}, 1, "", ".*Drukarka Odmowa odrzuciła zadanie: .+\n"},
                      });
    {
        // Points CUPS_SERVER at a socket path that does not exist, for this block only, so the
        // print service cannot be reached.
        const ScopedEnv gone("CUPS_SERVER", QFile::encodeName(server->outputDir() + QStringLiteral("/brak.sock")));
        CheckProgramCases(QStringLiteral("velmor-cli"),
                          {
                              {{"print", file, "--printer", "Biuro"}, 1, "", ".*Usługa druku nie odpowiada.*"},
                              {{"print", file, "--default-printer"}, 1, "", ".*Usługa druku nie odpowiada.*"},
                              {{"print", "--list-printers"}, 1, "", ".*Usługa druku nie odpowiada.*"},
                          });
    }
    // Nothing reached a queue.
    EXPECT_EQ(QDir(server->outputDir()).entryList(QDir::Files).size(), before);
}

// Run by cron or a system service there is no per-user runtime folder; the command prints
// only its own messages (Qt's notice about the folder was on every print).
TEST(CliPrint, QuietWithoutARuntimeFolder)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("x.pdf"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing XDG_RUNTIME_DIR reproduces the cron or service setting. Removing QT_QPA_PLATFORM
    // leaves the platform choice to the program.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMOR_BIN_DIR "/velmor-cli"),
            {QStringLiteral("print"), QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678/0001/0001.txt"),
             QStringLiteral("--pdf"), pdf});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // stderr must be completely empty. A successful print writes nothing there.
    EXPECT_TRUE(err.isEmpty()) << qPrintable(err);
    EXPECT_TRUE(QFile::exists(pdf));
}
