// velmor-cli print: reports, printout files and found documents written to PDF without a
// display, read back with pdftotext.
#include "../core/reports/reportfixture.h"
#include "programrun.h"

#include "archive/deviceinfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace velmor;
using namespace velmor::testing;

namespace {

// A fiscal-memory folder of five daily reports.
QString makeFmFolder(const QTemporaryDir &tmp)
{
    const QString dir = tmp.filePath(QStringLiteral("ABC12345678"));
    QDir().mkpath(dir);
    const TTaxStrings rates = letters({"23.00", "8.00", "98.99", "99.99", "99.99", "99.99", "99.99"});
    std::vector<RFMRecord> records{rateChange(dt(2024, 2, 1, 9), {"23.00", "8.00", "98.99", "99.99", "99.99", "99.99", "99.99"})};
    for (int n = 1; n <= 5; ++n)
        records.push_back(daily(n, dt(2024, 2, n, 20), rates, {"12.30", "10.80", "5.00"}, "28.10", "3.10", "2"));
    for (size_t i = 0; i < records.size(); ++i)
        SaveFMRecToFile(QDir(dir).filePath(FMRecordFileName(int(i) + 1)), records[i]);
    TDeviceInfo info;
    info.IsFiscal = true;
    info.LineLen = 40;
    info.SaveToFile(QDir(dir).filePath(QStringLiteral("device.xml")));
    return dir;
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Every non-blank line occurs in the text after the one before it. pdftotext breaks and
// spaces text in its own way, so both are compared without white space.
::testing::AssertionResult inOrder(const QStringList &lines, const QString &text)
{
    const QString flat = withoutSpaces(text);
    qsizetype at = 0;
    for (const QString &line : lines) {
        const QString want = withoutSpaces(line);
        if (want.isEmpty())
            continue;
        const qsizetype found = flat.indexOf(want, at);
        if (found < 0)
            return ::testing::AssertionFailure() << "not found in order: " << line.toStdString();
        at = found + want.size();
    }
    return ::testing::AssertionSuccess();
}

bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

TEST(CliPrint, PeriodicReportPdfHoldsTheReportLinesInOrder)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir tmp;
    const QString dir = makeFmFolder(tmp);
    const CliRun report = Cli({QStringLiteral("report"), dir, QStringLiteral("--numbers"), QStringLiteral("2-4")});
    ASSERT_EQ(report.exitCode, 0) << qPrintable(report.err);
    const QString pdf = tmp.filePath(QStringLiteral("r.pdf"));
    const CliRun print = Cli({QStringLiteral("print"), dir, QStringLiteral("--numbers"), QStringLiteral("2-4"),
                              QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(print.exitCode, 0) << qPrintable(print.err);
    const QString text = pdfText(pdf);
    const QStringList header{QStringLiteral("Raport okresowy (ABC12345678)"),
                             QStringLiteral("Zakres wg numerów: 2 - 4")};
    EXPECT_TRUE(inOrder(header + report.out.split(QLatin1Char('\n')), text));
    EXPECT_TRUE(text.contains(QStringLiteral("Strona 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Talvero 2014 Velmor wersja 2.6.1")));
}

TEST(CliPrint, PrintoutFileAndFoundDocuments)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir tmp;
    const QString card = QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678");
    const QString file = card + QStringLiteral("/0001/0001.txt");
    const QString pdf = tmp.filePath(QStringLiteral("f.pdf"));

    const CliRun show = Cli({QStringLiteral("show"), file});
    ASSERT_EQ(Cli({QStringLiteral("print"), file, QStringLiteral("--pdf"), pdf, QStringLiteral("--title"),
                   QStringLiteral("Mój tytuł")})
                  .exitCode,
              0);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Mój tytuł")));
    // The shown lines with the copy title after the receipt title.
    QStringList expected = show.out.split(QLatin1Char('\n'));
    const qsizetype title = expected.indexOf(QRegularExpression(QStringLiteral(".*P A R A G O N.*")));
    ASSERT_GE(title, 0);
    expected.insert(title + 1, QStringLiteral("K O P I A"));
    EXPECT_TRUE(inOrder(expected, text));

    // Every found document once.
    ASSERT_EQ(Cli({QStringLiteral("print"), card, QStringLiteral("--search"), QStringLiteral("--pdf"), pdf}).exitCode, 0);
    const QString found = pdfText(pdf);
    EXPECT_TRUE(found.contains(QStringLiteral("Wyniki wyszukiwania (ABC12345678)")));
    const CliRun rows = Cli({QStringLiteral("search"), card});
    EXPECT_EQ(withoutSpaces(found).count(QStringLiteral("PARAGONFISKALNY")), rows.outLines().size());

    // The title names the criteria, as the document window's title does.
    ASSERT_EQ(Cli({QStringLiteral("print"), card, QStringLiteral("--search"), QStringLiteral("--type"), QStringLiteral("1"),
                   QStringLiteral("--printout"), QStringLiteral("1-9"), QStringLiteral("--pdf"), pdf})
                  .exitCode,
              0);
    EXPECT_TRUE(inOrder({QStringLiteral("Wyniki wyszukiwania (ABC12345678)"), QStringLiteral("Nr wydruku od: 1"),
                         QStringLiteral("Nr wydruku do: 9"), QStringLiteral("Typ dokumentu: Paragon")},
                        pdfText(pdf)));
}

TEST(CliPrint, BadArgumentsAndSources)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("x.pdf"));
    const QString file = QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678/0001/0001.txt");
    CheckProgramCases(QStringLiteral("velmor-cli"),
                      {
                          {{"print", file}, 2, "", ".*Brak opcji --pdf.*"},
                          {{"print", "--pdf", pdf}, 2, "", ".*Brak pliku lub katalogu.*"},
                          {{"print", file, "--report", "--pdf", pdf}, 2, "", ".*wymaga katalogu.*"},
                          {{"print", file, "--report", "--search", "--pdf", pdf}, 2, "", ".*nie oba.*"},
                          {{"print", tmp.filePath("brak.txt"), "--pdf", pdf}, 1, "", ".*Nie można otworzyć pliku.*"},
                          {{"print", tmp.path(), "--pdf", pdf}, 1, "", ".*Brak plików pamięci fiskalnej.*"},
                      });
    EXPECT_FALSE(QFile::exists(pdf));
}

// Run by cron or a system service there is no per-user runtime folder; the command prints
// only its own messages (Qt's notice about the folder was on every print).
TEST(CliPrint, QuietWithoutARuntimeFolder)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("x.pdf"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMOR_BIN_DIR "/velmor-cli"),
            {QStringLiteral("print"), QStringLiteral(VELMOR_TEST_DATA "/card/ABC12345.678/0001/0001.txt"),
             QStringLiteral("--pdf"), pdf});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.isEmpty()) << qPrintable(err);
    EXPECT_TRUE(QFile::exists(pdf));
}
