// Formats the fiscal memory of a busy device: every daily report file plus "range.txt"
// (SaveAll), and one periodic report over 500 daily reports.
#include "reports/dailyreportformatter.h"
#include "reports/reportrange.h"
#include "generator/generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace velmor;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        QTextStream(stderr) << "no temporary folder\n";
        return 1;
    }

    sim::GeneratorOptions options;
    options.reports = 2143;
    options.resets = 200;
    options.rateChanges = 10;
    options.cache = false;
    const sim::GeneratedDevice device = sim::generateDevice(options, tmp.filePath(QStringLiteral("device")));

    TDailyReportFormatter f;
    f.LineLen = options.lineLen;
    f.NIP = QString::fromLatin1(options.nip);
    f.FiscalNo = QString::fromLatin1(options.uniqueNo);
    f.IsFiscal = true;
    f.AddTotals = true;
    f.Init();
    f.AddHeader(QStringLiteral("1"), QString::asprintf("%11d", options.reports), true);
    for (RFMRecord r : device.records) {
        if (r.RecordType == fmrtPTUChange)
            f.AddTaxChange(r);
        f.Add(r);
    }
    const QString outDir = tmp.filePath(QStringLiteral("fm")) + QLatin1Char('/');
    QDir().mkpath(outDir);
    f.SetReportFileName(outDir + QStringLiteral("range.txt"));

    QElapsedTimer timer;
    timer.start();
    f.SaveAll(outDir, true);
    const qint64 saveAllMs = timer.elapsed();

    // Opening the folder again rebuilds the same files.
    timer.restart();
    f.SaveAll(outDir, true);
    const qint64 reopenMs = timer.elapsed();

    f.SetReportFileName(QString());
    timer.restart();
    BuildPeriodicReport(f, MakeNumberRange(QStringLiteral("1000"), QStringLiteral("1499")), true);
    const qint64 rangeMs = timer.elapsed();
    const qsizetype rangeLines = f.Lines().size();

    out << "records: " << device.records.size() << " (daily reports " << options.reports << ", resets "
        << options.resets << ", rate changes " << options.rateChanges << ")\n";
    out << "SaveAll (" << options.reports << " files + range.txt): " << saveAllMs << " ms\n";
    out << "SaveAll again over the same folder: " << reopenMs << " ms\n";
    out << "PeriodicalReport 1000-1499: " << rangeMs << " ms, " << rangeLines << " lines\n";
    return 0;
}
