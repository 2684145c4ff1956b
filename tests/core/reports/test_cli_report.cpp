// velmor-cli report against the formatter's own "range.txt" of the same folder.
#include "reportfixture.h"

#include "archive/deviceinfo.h"
#include "reports/fmfolder.h"
#include "reports/reportrange.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::testing;

namespace {

struct CliRun
{
    int code = -1;
    QByteArray out, err;
};

CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VELMOR_BIN_DIR "/velmor-cli"), QStringList{QStringLiteral("report")} + args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// A fiscal-memory folder as the downloads leave it: NNNN.fmr per record and "device.xml".
QString makeFolder(const QTemporaryDir &tmp)
{
    const QString dir = tmp.filePath(QStringLiteral("ABC12345678"));
    QDir().mkpath(dir);
    const TTaxStrings rates = letters({"23.00", "8.00", "98.99", "99.99", "99.99", "99.99", "99.99"});
    std::vector<RFMRecord> records{rateChange(dt(2024, 2, 1, 9), {"23.00", "8.00", "98.99", "99.99", "99.99", "99.99", "99.99"})};
    for (int n = 1; n <= 6; ++n) {
        if (n == 4)
            records.push_back(reset(dt(2024, 2, 4, 7), "1", "1"));
        RFMRecord r = daily(n, dt(2024, 2, n, 20), rates, {"12.30", "10.80", "5.00"}, "28.10", "3.10", "2");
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

TEST(CliReport, SameTextAsRangeFileOfTheFolder)
{
    QTemporaryDir tmp;
    const QString dir = makeFolder(tmp);

    TDailyReportFormatter f;
    const TFMFolderContents contents = LoadFMFolder(dir, f);
    ASSERT_EQ(contents.Rows.size(), 6);
    EXPECT_EQ(f.FiscalNo, QStringLiteral("ABC12345678"));
    f.SaveAll(dir + QLatin1Char('/'), true);
    QFile range(QDir(dir).filePath(QStringLiteral("range.txt")));
    ASSERT_TRUE(range.open(QIODevice::ReadOnly));
    const QByteArray rangeBytes = range.readAll();
    range.close();
    EXPECT_TRUE(rangeBytes.contains("NARASTAJ\xa5" "CO")); // totals from device.xml, Windows-1250

    const CliRun text = cli({dir});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(text.out).split(QLatin1Char('\n')),
              fromCp1250(rangeBytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n')));

    const QString outFile = tmp.filePath(QStringLiteral("out.txt"));
    const CliRun file = cli({dir, QStringLiteral("--output"), outFile});
    ASSERT_EQ(file.code, 0) << file.err.toStdString();
    QFile written(outFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), rangeBytes);
    // The command leaves the folder's own report alone.
    range.open(QIODevice::ReadOnly);
    EXPECT_EQ(range.readAll(), rangeBytes);

    // A range and the summary variant match the formatter's run over the same range.
    BuildPeriodicReport(f, MakeNumberRange(QStringLiteral("2"), QStringLiteral("4")), false);
    const CliRun part = cli({dir, QStringLiteral("--numbers"), QStringLiteral("2-4"), QStringLiteral("--summary")});
    ASSERT_EQ(part.code, 0);
    EXPECT_EQ(QString::fromUtf8(part.out), f.Lines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    const CliRun dates = cli({dir, QStringLiteral("--dates"), QStringLiteral("2024-02-02..2024-02-04"), QStringLiteral("--summary")});
    EXPECT_EQ(dates.out, part.out);
}

TEST(CliReport, ErrorsAndUsage)
{
    QTemporaryDir tmp;
    const QString dir = makeFolder(tmp);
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
    const CliRun none = cli({dir, QStringLiteral("--numbers"), QStringLiteral("50-60")});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, QByteArray("Brak danych w zakresie\n"));
}
