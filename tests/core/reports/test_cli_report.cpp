// velmor-cli report over a small fiscal-memory folder, against expected files.
#include "reportfixture.h"
#include "nonregularfiles_posix.h"

#include "archive/deviceinfo.h"
#include "common/datetext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace velmor;
using namespace velmor::testing;

namespace {

// Outcome of one velmor-cli run: the exit code, which stays -1 unless the process exited normally,
// plus the raw bytes it wrote to stdout and stderr.
struct CliRun
{
    int code = -1;
    QByteArray out, err;
};

// Starts the binary from the build's bin directory and waits up to 60 seconds. A non-empty locale
// is set as both LC_ALL and LANG on a copy of the system environment, so the child sees only that
// locale. An empty one leaves the inherited environment untouched.
CliRun velmorCli(const QStringList &args, const QString &locale = QString())
{
    QProcess p;
    if (!locale.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(VELMOR_BIN_DIR "/velmor-cli"), args);
    p.waitForFinished(60000);
    // A crashed child is reported as -1 rather than its exit code, so it can never pass a check
    // for code 0.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

CliRun cli(const QStringList &args, const QString &locale = QString())
{
    // Every report test goes through here with the "report" subcommand first; the list and print
    // checks call velmorCli directly.
    return velmorCli(QStringList{QStringLiteral("report")} + args, locale);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // In a void helper, ASSERT_TRUE returns only from the helper: the failure is recorded, but the
    // calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as a marker text instead of empty bytes, so it shows up in the
    // comparison message.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An expected report as the command prints it: "{DZIŚ}" stands for today's date.
QString expectedOutput(const QString &name)
{
    // The expected lines are joined with LF and "{DZIŚ}" is replaced by today's date. A final
    // newline is added back because expectedLines drops it, so the result matches stdout byte for
    // byte.
    return expectedLines(name).join(QLatin1Char('\n')).replace(QStringLiteral("{DZIŚ}"), DmyText(QDate::currentDate()))
        + QLatin1Char('\n');
}

// A fiscal-memory folder as the downloads leave it: NNNN.fmr per record and "device.xml".
QString makeFolder(const QTemporaryDir &tmp)
{
    // The folder holds eight records saved in vector order as files 1 to 8: the rate change,
    // reports 1–3, the reset, then reports 4–6. So 0003.fmr holds report 2.
    const QString dir = tmp.filePath(QStringLiteral("ABC12345678"));
    QDir().mkpath(dir);
    // The same seven rates as the rate-change record; every report is made under them.
    const TTaxStrings rates = letters({"23.00", "8.00", "98.99", "99.99", "99.99", "99.99", "99.99"});
    std::vector<RFMRecord> records{rateChange(dt(2024, 2, 1, 9), {"23.00", "8.00", "98.99", "99.99", "99.99", "99.99", "99.99"})};
    for (int n = 1; n <= 6; ++n) {
        // The reset is dated Feb 4 07:00, which puts it between report 3 (Feb 3 20:00) and report
        // 4 (Feb 4 20:00).
        if (n == 4)
            records.push_back(reset(dt(2024, 2, 4, 7), "1", "1"));
        // Report n is dated Feb n at 20:00. Gross 12.30 + 10.80 + 5.00 = 28.10. Tax is 2.30 on A
        // at 23.00 plus 0.80 on B at 8.00, which gives 3.10.
        RFMRecord r = daily(n, dt(2024, 2, n, 20), rates, {"12.30", "10.80", "5.00"}, "28.10", "3.10", "2");
        // The cumulative totals are the same on every report.
        r.TotalPTU = letters({"100.00", "20.00"});
        r.TotalTaxFromBegin = "120.00";
        r.TotalSaleFromBegin = "900.50";
        records.push_back(r);
    }
    for (size_t i = 0; i < records.size(); ++i)
        SaveFMRecToFile(QDir(dir).filePath(FMRecordFileName(int(i) + 1)), records[i]);
    TDeviceInfo info;
    info.IsFiscal = true;
    info.NIP = QStringLiteral("5250001009");
    info.HasTotals = true;
    info.LineLen = 40;
    info.SaveToFile(QDir(dir).filePath(QStringLiteral("device.xml")));
    return dir;
}

} // namespace

// The ranges 2-4 by number and Feb 2..Feb 4 by date select the same three reports, because report
// n is dated Feb n. That is why both compare against one expected file.
TEST(CliReport, WholeFolderAndRangesMatchTheExpectedReports)
{
    QTemporaryDir tmp;
    const QString dir = makeFolder(tmp);
    const QString numbers = QStringLiteral("--numbers"), dates = QStringLiteral("--dates"),
                  summary = QStringLiteral("--summary");
    const struct
    {
        QStringList args;
        const char *expected;
    } cases[] = {
        {{dir}, "cli_report_all.txt"},
        {{dir, numbers, QStringLiteral("2-4")}, "cli_report_2_4.txt"},
        {{dir, numbers, QStringLiteral("2-4"), summary}, "cli_report_2_4_summary.txt"},
        {{dir, dates, QStringLiteral("2024-02-02..2024-02-04"), summary}, "cli_report_2_4_summary.txt"},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // Both sides are split on LF. The trailing newline gives an empty last element on each
        // side, so a missing final newline in the output also fails.
        EXPECT_TRUE(sameLines(QString::fromUtf8(r.out).split(QLatin1Char('\n')),
                              expectedOutput(QString::fromLatin1(c.expected)).split(QLatin1Char('\n'))))
            << c.args.join(QLatin1Char(' ')).toStdString();
    }

    // --output writes the same report as a Windows-1250 file with CR LF.
    const QString outFile = tmp.filePath(QStringLiteral("out.txt"));
    const CliRun file = cli({dir, QStringLiteral("--output"), outFile});
    ASSERT_EQ(file.code, 0) << file.err.toStdString();
    EXPECT_TRUE(file.out.isEmpty());
    bool crlf = false;
    // writtenLines drops the empty part after the last CR LF, so the expected text loses its final
    // newline before splitting.
    EXPECT_TRUE(sameLines(writtenLines(outFile, &crlf), expectedOutput(QStringLiteral("cli_report_all.txt")).chopped(1).split(QLatin1Char('\n'))));
    EXPECT_TRUE(crlf);
    // The command only reads the folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("range.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("0001.txt"))));
}

// Under a locale whose short date form has a two-digit year (en_US: M/d/yy) a range of dates
// still finds its reports.
TEST(CliReport, DatesUnderATwoDigitYearLocale)
{
    QTemporaryDir tmp;
    const QString dir = makeFolder(tmp);
    const CliRun r = cli({dir, QStringLiteral("--dates"), QStringLiteral("2024-02-02..2024-02-04"), QStringLiteral("--summary")},
                         QStringLiteral("en_US.UTF-8"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The whole stdout is compared, so a date misread under M/d/yy would change or empty the
    // selection.
    EXPECT_EQ(QString::fromUtf8(r.out), expectedOutput(QStringLiteral("cli_report_2_4_summary.txt")));
}

// Malformed command lines exit with 2. Well-formed ones that fail on their values or on the folder
// exit with 1. Each message is checked only as a substring of stderr.
TEST(CliReport, ErrorsAndUsage)
{
    QTemporaryDir tmp;
    const QString dir = makeFolder(tmp);
    // This folder exists but holds no .fmr files.
    const QString empty = tmp.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    struct Case
    {
        QStringList args;
        int code;
        const char *message;
    } cases[] = {
        {{}, 2, "Brak katalogu"},
        {{dir, QStringLiteral("--numbers")}, 2, "Brak wartości"},
        {{dir, QStringLiteral("--numbers"), QStringLiteral("5")}, 2, "A-B"},
        {{dir, QStringLiteral("--numbers"), QStringLiteral("1-2"), QStringLiteral("--dates"), QStringLiteral("2024-01-01..2024-01-02")}, 2, "nie oba"},
        {{dir, QStringLiteral("--bogus")}, 2, "Nieznany"},
        {{dir, QStringLiteral("--numbers"), QStringLiteral("a-b")}, 1, "Wprowadź poprawne dane"},
        {{dir, QStringLiteral("--dates"), QStringLiteral("2024-13-01..2024-01-02")}, 1, "Wprowadź poprawne dane"},
        {{tmp.filePath(QStringLiteral("none"))}, 1, "nie istnieje"},
        {{empty}, 1, "Brak plików pamięci fiskalnej"},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // The folder holds only reports 1–6, so 50-60 matches nothing. That still counts as success:
    // exit 0 and a single line on stdout.
    const CliRun none = cli({dir, QStringLiteral("--numbers"), QStringLiteral("50-60")});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, QByteArray("Brak danych w zakresie\n"));
}

// A record file that does not read, and entries of that name that are not files, are named;
// the rest of the folder is reported, listed and printed as if they were not there, the
// folder's own texts stay as they are, and the run ends with exit code 1.
TEST(CliReport, UnreadableRecordFilesAreNamedAndTheRestIsShown)
{
    // Two identical folders are built. The reference lacks 0003.fmr entirely, so its output is
    // what the damaged folder must print once its bad entries are skipped.
    QTemporaryDir tmp, reference;
    const QString dir = makeFolder(tmp);
    const QString rest = makeFolder(reference);
    ASSERT_TRUE(QFile::remove(QDir(rest).filePath(QStringLiteral("0003.fmr"))));
    const auto path = [&](const char *name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    // Three bad entries: text in place of report 2, a FIFO and a directory. The second and third
    // are numbered past the eight real records, and the header must count 3.
    writeFile(path("0003.fmr"), "not a record");
    ASSERT_TRUE(test::MakeFifo(path("0009.fmr")));
    ASSERT_TRUE(QDir().mkdir(path("0010.fmr")));
    // A pre-existing report file in the folder; it must survive the list run byte for byte.
    writeFile(path("range.txt"), "RAPORT Z POBRANIA\r\n");
    const QString named[] = {QStringLiteral("Uszkodzony plik pamięci fiskalnej ") + path("0003.fmr"),
                             path("0009.fmr") + QStringLiteral(" nie jest zwykłym plikiem"),
                             path("0010.fmr") + QStringLiteral(" jest katalogiem")};
    // Passes only when stderr names all three entries and carries the summary header with their
    // count.
    const auto namesAll = [&](const QByteArray &err) {
        const QString text = QString::fromUtf8(err);
        return std::all_of(std::begin(named), std::end(named), [&](const QString &n) { return text.contains(n); })
               && text.contains(QStringLiteral("Pominięto nieczytelne pliki pamięci fiskalnej (3):"));
    };

    const CliRun report = cli({dir});
    const CliRun expected = cli({rest});
    EXPECT_EQ(report.code, 1);
    EXPECT_TRUE(namesAll(report.err)) << report.err.toStdString();
    ASSERT_EQ(expected.code, 0) << expected.err.toStdString();
    EXPECT_EQ(report.out, expected.out);

    const CliRun list = velmorCli({QStringLiteral("list"), dir, QStringLiteral("--fm")});
    const CliRun listed = velmorCli({QStringLiteral("list"), rest, QStringLiteral("--fm")});
    EXPECT_EQ(list.code, 1);
    EXPECT_TRUE(namesAll(list.err)) << list.err.toStdString();
    // The list output names the folder path, so the reference output is rewritten to the damaged
    // folder's path before comparing.
    EXPECT_EQ(QString::fromUtf8(list.out), QString::fromUtf8(listed.out).replace(rest, dir));
    // Five lines, matching the five daily reports left once report 2's file is skipped.
    EXPECT_EQ(QString::fromUtf8(list.out).count(QLatin1Char('\n')), 5);
    EXPECT_EQ(readFile(path("range.txt")), QByteArray("RAPORT Z POBRANIA\r\n"));
    EXPECT_FALSE(QFileInfo::exists(path("0001.txt")));

    const QString pdf = tmp.filePath(QStringLiteral("raport.pdf"));
    const CliRun print = velmorCli({QStringLiteral("print"), dir, QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(print.code, 1);
    EXPECT_TRUE(namesAll(print.err)) << print.err.toStdString();
    // The PDF must still be written, non-empty, despite the bad entries.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

// A "device.xml" that would size the reports without bound, or that is not a regular file,
// keeps the folder from opening; the message names the file and what is wrong with it.
TEST(CliReport, DamagedDeviceRecordIsRefusedByName)
{
    QTemporaryDir tmp;
    const QString dir = makeFolder(tmp);
    const QString record = QDir(dir).filePath(QStringLiteral("device.xml"));
    // The three cases run in turn on one folder. Each builder removes the entry the previous case
    // left before making its own.
    const struct
    {
        std::function<bool()> make;
        const char *reason;
    } cases[] = {
        {[&] {
             // The result is ignored here because device.xml exists from makeFolder; in the later
             // cases removal must succeed.
             QFile::remove(record);
             writeFile(record, "<Data LineLen=\"1000000\"/>");
             return true;
         },
         "Uszkodzony plik %1: pole LineLen ma wartość 1000000 spoza zakresu od 0 do 255"},
        {[&] { return QFile::remove(record) && test::MakeFifo(record); }, "%1 nie jest zwykłym plikiem"},
        {[&] { return QFile::remove(record) && test::LinkToZeroDevice(record); }, "%1 nie jest zwykłym plikiem"},
    };
    for (const auto &c : cases) {
        // If the damaged entry cannot be made, the test stops instead of checking an unchanged
        // folder.
        ASSERT_TRUE(c.make());
        const CliRun r = cli({dir});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty());
        const QString message = QStringLiteral("Otwarcie katalogu pamięci fiskalnej nie powiodło się: ")
                                + QString::fromUtf8(c.reason).arg(record);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(message)) << r.err.toStdString();
    }
}
