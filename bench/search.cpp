// Receipt search over a year of electronic copy (365 daily files): a rare text, a common
// text, a tax letter and a month, each beside the time "rg -c" takes over the same files,
// and the peak resident memory after searching a tenth of the files and all of them. Each
// time is the best of a few runs, as other work on the machine only ever adds to it.
//
//   search [DIR]   DIR: an electronic-copy folder to search instead of a generated year.
#include "analysis/ecopytext.h"
#include "analysis/search.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/pathutils.h"
#include "document/printoutsdata.h"
#include "generator/generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>

using namespace velmor;

namespace {

constexpr int kDays = 365;
constexpr int kReceiptsPerDay = 60;
constexpr int kRuns = 3;

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The year is written by a child process, so that its memory does not count here.
bool GenerateYear(const QString &program, const QString &dir)
{
    QProcess p;
    p.start(program, {QStringLiteral("--generate"), dir});
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int Generate(const QString &dir)
{
    sim::GeneratorOptions o;
    o.reports = kDays;
    o.receiptsPerDay = kReceiptsPerDay;
    o.cards = 1;
    o.cache = false;
    sim::generateDevice(o, dir);
    return 0;
}

// A text printed once in the year: the hash line of a receipt in the middle file.
QString RareText(const QStringList &files)
{
    QFile f(files.at(files.size() / 2));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines;
    try {
        lines = FilterECopyBytes(f.readAll(), false, false, false); // without the attribute prefix
    } catch (const Exception &) {
        return QString();
    }
    for (qsizetype i = lines.size() / 2; i < lines.size(); ++i) {
        const qsizetype at = lines.at(i).indexOf(marker::Hash);
        if (at > 0)
            return lines.at(i).left(at).trimmed();
    }
    return QString();
}

struct Timing
{
    qint64 ms = 0;
    int rows = 0;
    int errors = 0;
};

Timing TimeSearch(const QStringList &files, const TSearchRec &rec)
{
    QElapsedTimer timer;
    timer.start();
    Timing t;
    const TSearchOutcome outcome = TReceiptSearch().Run(files, rec, [&t](const TSearchResultRow &) { ++t.rows; });
    t.ms = timer.elapsed();
    t.errors = int(outcome.Errors.size());
    return t;
}

Timing BestSearchTime(const QStringList &files, const TSearchRec &rec)
{
    Timing best = TimeSearch(files, rec);
    for (int run = 1; run < kRuns; ++run)
        best.ms = std::min(best.ms, TimeSearch(files, rec).ms);
    return best;
}

QString RgTime(const QString &rg, const QStringList &files, const QString &text)
{
    if (rg.isEmpty())
        return QStringLiteral("rg: not installed");
    if (text.isEmpty())
        return QStringLiteral("-");
    qint64 ms = -1;
    int count = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        QProcess p;
        p.start(rg, QStringList{QStringLiteral("-c"), QStringLiteral("-F"), QStringLiteral("--no-config"),
                                QStringLiteral("-e"), text} +
                        files);
        p.waitForFinished(-1);
        ms = ms < 0 ? timer.elapsed() : std::min(ms, timer.elapsed());
        count = 0;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            count += line.mid(line.lastIndexOf(':') + 1).toInt();
    }
    return QStringLiteral("rg -c %1 ms (%2 lines)").arg(ms).arg(count);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--generate"))
        return Generate(args.at(2));

    QTextStream out(stdout);
    QTemporaryDir tmp;
    QString dir = args.size() > 1 ? args.at(1) : QString();
    if (dir.isEmpty()) {
        dir = tmp.filePath(QStringLiteral("year"));
        QElapsedTimer timer;
        timer.start();
        if (!GenerateYear(app.applicationFilePath(), dir)) {
            QTextStream(stderr) << "generating the year failed\n";
            return 1;
        }
        dir += QStringLiteral("/ecopy");
        out << "generated " << kDays << " daily files, " << kReceiptsPerDay << " receipts a day: " << timer.elapsed()
            << " ms\n";
    }
    const QStringList files = FindFilesOneLevel(dir, QStringLiteral("????.txt"));
    if (files.isEmpty()) {
        QTextStream(stderr) << "no daily files in " << dir << "\n";
        return 1;
    }
    qint64 bytes = 0;
    for (const QString &f : files)
        bytes += QFileInfo(f).size();
    out << files.size() << " files, " << bytes / 1024 << " KiB\n";
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));

    const long baseline = PeakRssKb();
    TSearchRec warm;
    warm.PTU = QStringLiteral("A");
    TimeSearch(files.mid(0, files.size() / 10), warm);
    const long tenth = PeakRssKb();
    // Every timing below, ours and rg's, starts with the files in the page cache.
    for (const QString &f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }

    struct Search
    {
        const char *name;
        TSearchRec rec;
        QString rgText;
    };
    QList<Search> searches(4);
    searches[0] = {"rare text", {}, RareText(files)};
    searches[0].rec.Text = searches[0].rgText;
    searches[1] = {"common text", {}, QStringLiteral("KIEROWNIK")};
    searches[1].rec.Text = searches[1].rgText;
    searches[2] = {"tax letter B", {}, QString()};
    searches[2].rec.PTU = QStringLiteral("B");
    searches[3] = {"one month", {}, QString()};
    searches[3].rec.PrintoutDateFrom = TDateTime::fromDate(QDate(2014, 3, 1));
    searches[3].rec.PrintoutDateTo = TDateTime::fromDate(QDate(2014, 3, 31));

    for (const Search &s : searches) {
        const Timing t = BestSearchTime(files, s.rec);
        out << QStringLiteral("%1 %2: %3 ms, %4 rows%5; %6\n")
                   .arg(QString::fromLatin1(s.name).leftJustified(13))
                   .arg(s.rgText.isEmpty() ? QString() : QLatin1Char('"') + s.rgText + QLatin1Char('"'))
                   .arg(t.ms)
                   .arg(t.rows)
                   .arg(t.errors ? QStringLiteral(", %1 files unread").arg(t.errors) : QString())
                   .arg(RgTime(rg, files, s.rgText));
    }
    out << "peak resident memory: " << baseline / 1024 << " MiB at start, " << tenth / 1024 << " MiB after "
        << files.size() / 10 << " files, " << PeakRssKb() / 1024 << " MiB after all " << files.size() << " files\n";
    return 0;
}
