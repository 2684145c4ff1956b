// velmor-cli demo [--work DIR]: a whole import on a simulated printer. Generates a demo
// device, starts velmor-sim (the program beside this one) on a free loopback port, imports
// its electronic copy and its fiscal memory into an archive under the work folder, prints
// what arrived and the periodic report, and stops the simulator.
#include "commands.h"
#include "usage.h"

#include "common/demosimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace velmor::cli {

namespace {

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
    QString error;
    if (!MakeDemoDevice(sim, deviceDir, error))
        return demoFailure(QStringLiteral("Nie udało się przygotować danych urządzenia: %1").arg(error));

    TSimulatorProcess printer;
    const QString address = printer.startPrinter(sim, deviceDir, 300, error);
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
