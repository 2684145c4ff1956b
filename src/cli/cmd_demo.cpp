// velmor-cli demo [--work DIR]: a whole import on a simulated printer. Generates a demo
// device, starts velmor-sim (the program beside this one) on a free loopback port, imports
// its electronic copy and its fiscal memory into an archive under the work folder, prints
// what arrived and the periodic report, and stops the simulator.
#include "commands.h"
#include "usage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace velmor::cli {

namespace {

const char *const kDemoUniqueNo = "ABC12345678";
constexpr int kDemoReports = 90; // about three months of daily reports

int demoFailure(const QString &text)
{
    QTextStream(stderr) << text << "\n";
    return ExitError;
}

void heading(const QString &text)
{
    QTextStream out(stdout);
    out << "\n== " << text << " ==\n";
    out.flush();
}

// The simulator, stopped when the demo ends however it ends.
class TSimulatorProcess
{
public:
    ~TSimulatorProcess() { stop(); }

    // Starts it and waits for its "ready tcp HOST:PORT" line; empty address on failure.
    QString start(const QString &program, const QStringList &args, QString &error)
    {
        m_process.setProgram(program);
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            error = m_process.errorString();
            return QString();
        }
        static const QRegularExpression ready(QStringLiteral("^ready tcp (\\S+)"));
        QByteArray seen;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(500)) {
                if (m_process.state() == QProcess::NotRunning)
                    break;
                continue;
            }
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                const QRegularExpressionMatch m = ready.match(line);
                if (m.hasMatch())
                    return m.captured(1);
            }
        }
        error = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
        if (error.isEmpty())
            error = QStringLiteral("brak odpowiedzi symulatora");
        return QString();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
};

} // namespace

int runDemo(const GlobalOptions &options, const QStringList &args)
{
    QString work = QDir::current().filePath(QStringLiteral("velmor-demo"));
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--work") && i + 1 < args.size()) {
            work = args[++i];
            continue;
        }
        return UsageError(QStringLiteral("Nieznany argument: %1").arg(args[i]), QStringLiteral("demo"));
    }
    work = QDir::cleanPath(QFileInfo(work).absoluteFilePath());
    const QString deviceDir = work + QStringLiteral("/device");
    const QString archiveDir = work + QStringLiteral("/archive");
    if (!QDir().mkpath(work))
        return demoFailure(QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(work)));

    const QString sim = QCoreApplication::applicationDirPath() + QStringLiteral("/velmor-sim");
    if (!QFileInfo(sim).isExecutable())
        return demoFailure(QStringLiteral("Brak programu %1").arg(QDir::toNativeSeparators(sim)));

    QElapsedTimer timer;
    timer.start();
    heading(QStringLiteral("Urządzenie demonstracyjne: %1, %2 raportów dobowych")
                .arg(QLatin1String(kDemoUniqueNo))
                .arg(kDemoReports));
    {
        QProcess make;
        make.start(sim, {QStringLiteral("make-data"), QStringLiteral("--out"), deviceDir, QStringLiteral("--unique-no"),
                         QLatin1String(kDemoUniqueNo), QStringLiteral("--reports"), QString::number(kDemoReports),
                         QStringLiteral("--cards"), QStringLiteral("1"), QStringLiteral("--resets"), QStringLiteral("2"),
                         QStringLiteral("--rate-changes"), QStringLiteral("1"), QStringLiteral("--seed"),
                         QStringLiteral("7")});
        if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
            return demoFailure(QStringLiteral("Nie udało się przygotować danych urządzenia: %1")
                                   .arg(QString::fromLocal8Bit(make.readAllStandardError()).trimmed()));
    }

    TSimulatorProcess printer;
    QString error;
    const QString address =
        printer.start(sim,
                      {QStringLiteral("printer"), QStringLiteral("--data"), deviceDir, QStringLiteral("--tcp"),
                       QStringLiteral("127.0.0.1:0"), QStringLiteral("--quiet"), QStringLiteral("--seconds"),
                       QStringLiteral("300")},
                      error);
    if (address.isEmpty())
        return demoFailure(QStringLiteral("Nie udało się uruchomić symulatora drukarki: %1").arg(error));
    QTextStream(stdout) << QStringLiteral("Symulator drukarki: %1").arg(address) << "\n";

    GlobalOptions o = options;
    o.archiveDir = archiveDir;
    if (o.answer == 0)
        o.answer = 1;

    heading(QStringLiteral("Import kopii elektronicznej"));
    int code = runImport(o, {QStringLiteral("--device"), QStringLiteral("printer"), QStringLiteral("--data"),
                             QStringLiteral("ecopy"), QStringLiteral("--tcp"), address, QStringLiteral("--range"),
                             QStringLiteral("all")});
    if (code != ExitOk)
        return code;

    heading(QStringLiteral("Import pamięci fiskalnej"));
    code = runImport(o, {QStringLiteral("--device"), QStringLiteral("printer"), QStringLiteral("--data"),
                         QStringLiteral("fm"), QStringLiteral("--tcp"), address});
    if (code != ExitOk)
        return code;
    printer.stop();

    const QString dataPath = archiveDir + QStringLiteral("/Talvero/");
    const QString fmDir = dataPath + QStringLiteral("FMData/") + QLatin1String(kDemoUniqueNo);
    heading(QStringLiteral("Archiwum: %1").arg(QDir::toNativeSeparators(dataPath)));
    code = runList(o, {dataPath + QStringLiteral("CDData/") + QLatin1String(kDemoUniqueNo)});
    if (code != ExitOk)
        return code;

    heading(QStringLiteral("Raport okresowy"));
    code = runReport(o, {fmDir});
    if (code != ExitOk)
        return code;

    QTextStream(stdout) << "\n"
                        << QStringLiteral("Gotowe w %1 s.").arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1) << "\n";
    return ExitOk;
}

} // namespace velmor::cli
