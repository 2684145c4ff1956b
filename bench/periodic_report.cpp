// Periodic report speed over the fiscal memory of a device with 2,143 daily reports.
//
// (a) Whole processes, as an operator meets them: "velmor-cli report FMDIR" and
//     "velmor-cli list FMDIR --fm" over the folder an FM import leaves (velmor-sim make-data,
//     velmor-sim printer and velmor-cli import run first), beside the start of a process that
//     does nothing ("report" of a missing folder).
// (b) In process: SaveAll (every daily report file plus "range.txt") and one periodic report
//     over 500 daily reports, on the generator's records with resets and rate changes.
//
//   periodic_report [--fm FMDIR] [--runs N]   (--fm: time an existing folder, skip the import)
#include "reports/dailyreportformatter.h"
#include "reports/reportrange.h"
#include "generator/generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <vector>

using namespace velmor;

namespace {

const QString kUniqueNo = QStringLiteral("ABC12345678");
constexpr int kReports = 2143;

QString program(const char *name)
{
    return QStringLiteral(VELMOR_BIN_DIR "/") + QLatin1String(name);
}

// Runs a program to its end; false (with the end of its error output) when it fails. The
// error output goes to a file: an import reports every record there, more than a pipe holds.
bool run(const QString &prog, const QStringList &args, const QString &errFile, QString &error)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(errFile);
    p.start(prog, args);
    const bool ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) {
        QFile f(errFile);
        error = f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)).trimmed() : prog;
    }
    return ok;
}

// The printer simulator on a free loopback port, stopped when this goes.
class TSimulator
{
public:
    ~TSimulator()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    // "HOST:PORT" from its "ready tcp" line; empty when it does not come up.
    QString start(const QString &dataDir)
    {
        m_process.start(program("velmor-sim"), {QStringLiteral("printer"), QStringLiteral("--data"), dataDir,
                                                QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                                                QStringLiteral("--quiet"), QStringLiteral("--seconds"),
                                                QStringLiteral("600")});
        static const QRegularExpression ready(QStringLiteral("^ready tcp (\\S+)"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000 && m_process.state() != QProcess::NotRunning) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(500))
                continue;
            const QRegularExpressionMatch m = ready.match(QString::fromUtf8(m_process.readLine()).trimmed());
            if (m.hasMatch())
                return m.captured(1);
        }
        return QString();
    }

private:
    QProcess m_process;
};

// A device of kReports daily reports generated, served and imported; the FM folder.
QString importDevice(const QString &work, QString &error)
{
    const QString device = work + QStringLiteral("/device");
    const QString archive = work + QStringLiteral("/archive");
    const QString errFile = work + QStringLiteral("/errors.txt");
    if (!run(program("velmor-sim"), {QStringLiteral("make-data"), QStringLiteral("--out"), device,
                                     QStringLiteral("--unique-no"), kUniqueNo, QStringLiteral("--reports"),
                                     QString::number(kReports), QStringLiteral("--seed"), QStringLiteral("7")},
             errFile, error))
        return QString();
    TSimulator sim;
    const QString address = sim.start(device);
    if (address.isEmpty()) {
        error = QStringLiteral("the printer simulator did not start");
        return QString();
    }
    if (!run(program("velmor-cli"), {QStringLiteral("--archive"), archive, QStringLiteral("--yes"),
                                     QStringLiteral("import"), QStringLiteral("--device"), QStringLiteral("printer"),
                                     QStringLiteral("--data"), QStringLiteral("fm"), QStringLiteral("--tcp"), address},
             errFile, error))
        return QString();
    return archive + QStringLiteral("/Talvero/FMData/") + kUniqueNo;
}

struct Timing
{
    qint64 bestMs = 0, medianMs = 0;
};

// Whole-process times of one command over several runs; a failing run ends with nothing.
std::optional<Timing> timeCommand(const QStringList &args, int runs, bool mayFail = false)
{
    std::vector<qint64> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(program("velmor-cli"), args);
        if (!p.waitForFinished(60000) || (!mayFail && p.exitCode() != 0))
            return std::nullopt;
        ms.push_back(t.elapsed());
    }
    std::sort(ms.begin(), ms.end());
    return Timing{ms.front(), ms[ms.size() / 2]};
}

void printProcessFigures(QTextStream &out, const QString &fmDir, int runs)
{
    out << "FM folder: " << fmDir << "\n";
    const auto print = [&](const char *what, const std::optional<Timing> &t) {
        if (t)
            out << what << ": median " << t->medianMs << " ms, best " << t->bestMs << " ms (" << runs
                << " runs)\n";
        else
            out << what << ": FAILED\n";
        out.flush();
    };
    print("process start (report of a missing folder)",
          timeCommand({QStringLiteral("report"), fmDir + QStringLiteral("/missing")}, runs, true));
    print("velmor-cli report FMDIR", timeCommand({QStringLiteral("report"), fmDir}, runs));
    print("velmor-cli list FMDIR --fm", timeCommand({QStringLiteral("list"), fmDir, QStringLiteral("--fm")}, runs));
}

void printInProcessFigures(QTextStream &out, const QString &work)
{
    sim::GeneratorOptions options;
    options.reports = kReports;
    options.resets = 200;
    options.rateChanges = 10;
    options.cache = false;
    const sim::GeneratedDevice device = sim::generateDevice(options, work + QStringLiteral("/generated"));

    TDailyReportFormatter f;
    f.LineLen = options.lineLen;
    f.NIP = QString::fromLatin1(options.nip);
    f.FiscalNo = QString::fromLatin1(options.uniqueNo);
    f.IsFiscal = true;
    f.AddTotals = true;
    f.Init();
    AddRangeHeader(f, NumberRange(1, options.reports));
    for (RFMRecord r : device.records) {
        if (r.RecordType == fmrtPTUChange)
            f.AddTaxChange(r);
        f.Add(r);
    }
    const QString outDir = work + QStringLiteral("/fm/");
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
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString fmDir;
    int runs = 7;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--fm") && i + 1 < args.size()) {
            fmDir = args[++i];
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = qMax(1, args[++i].toInt());
        } else {
            err << "usage: periodic_report [--fm FMDIR] [--runs N]\n";
            return 2;
        }
    }
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        err << "no temporary folder\n";
        return 1;
    }

    if (fmDir.isEmpty()) {
        out << "importing the fiscal memory of a " << kReports << "-report device...\n";
        out.flush();
        QString error;
        fmDir = importDevice(tmp.path(), error);
        if (fmDir.isEmpty()) {
            err << "import failed: " << error << "\n";
            return 1;
        }
    }
    printProcessFigures(out, fmDir, runs);
    printInProcessFigures(out, tmp.path());
    return 0;
}
