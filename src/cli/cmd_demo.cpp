// velmor-cli demo [--work DIR]: whole imports on a simulated printer and a simulated cash
// register. Generates each demo device, starts velmor-sim (the program beside this one) on a
// free loopback port, imports its electronic copy and its fiscal memory into an archive under
// the work folder, prints what arrived and the periodic report, and stops the simulator.
#include "commands.h"
#include "usage.h"

#include "common/demosimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace velmor::cli {

namespace {

// Writes the text to standard error and returns ExitError, so callers can return its result
// directly.
int demoFailure(const QString &text)
{
    QTextStream(stderr) << text << "\n";
    return ExitError;
}

void heading(const QString &text)
{
    QTextStream out(stdout);
    // The output is flushed so the heading appears before the output of the command run after it.
    out << "\n== " << text << " ==\n";
    out.flush();
}

// Imports the electronic copy and the fiscal memory of the device served at address, then
// lists the electronic copy and prints the periodic report of the fiscal memory.
int importAndShow(const GlobalOptions &o, const QString &device, const QString &address, const QString &uniqueNo)
{
    // The same device and TCP arguments serve both imports.
    const QStringList link = {QStringLiteral("--device"), device, QStringLiteral("--tcp"), address};
    heading(QStringLiteral("Import kopii elektronicznej"));
    // The electronic copy is imported over its whole range. The first non-OK exit code stops the
    // sequence and is returned.
    int code = runImport(o, link + QStringList{QStringLiteral("--data"), QStringLiteral("ecopy"),
                                               QStringLiteral("--range"), QStringLiteral("all")});
    if (code != ExitOk)
        return code;

    heading(QStringLiteral("Import pamięci fiskalnej"));
    code = runImport(o, link + QStringList{QStringLiteral("--data"), QStringLiteral("fm")});
    if (code != ExitOk)
        return code;

    // The list and the report read the folders CDData/<unique number> and FMData/<unique number>
    // under this path in the archive.
    const QString dataPath = o.archiveDir + QStringLiteral("/Talvero/");
    heading(QStringLiteral("Archiwum: %1").arg(QDir::toNativeSeparators(dataPath)));
    code = runList(o, {dataPath + QStringLiteral("CDData/") + uniqueNo});
    if (code != ExitOk)
        return code;

    heading(QStringLiteral("Raport okresowy"));
    return runReport(o, {dataPath + QStringLiteral("FMData/") + uniqueNo});
}

// Prepares the device data under work/device and starts the printer simulator on it. An empty
// address means the start failed and error holds why. The process object stays in scope until
// importAndShow returns.
int printerDemo(const GlobalOptions &o, const QString &sim, const QString &work)
{
    heading(QStringLiteral("Urządzenie demonstracyjne: %1, %2 raportów dobowych")
                .arg(QLatin1String(kDemoUniqueNo))
                .arg(kDemoReports));
    const QString deviceDir = work + QStringLiteral("/device");
    QString error;
    if (!MakeDemoDevice(sim, deviceDir, error))
        return demoFailure(QStringLiteral("Nie udało się przygotować danych urządzenia: %1").arg(error));
    TSimulatorProcess printer;
    const QString address = printer.startPrinter(sim, deviceDir, 300, error);
    if (address.isEmpty())
        return demoFailure(QStringLiteral("Nie udało się uruchomić symulatora drukarki: %1").arg(error));
    QTextStream(stdout) << QStringLiteral("Symulator drukarki: %1").arg(address) << "\n";
    return importAndShow(o, QStringLiteral("printer"), address, QLatin1String(kDemoUniqueNo));
}

// The same sequence as printerDemo, with the cash-register data under work/cash.
int cashDemo(const GlobalOptions &o, const QString &sim, const QString &work)
{
    heading(QStringLiteral("Kasa demonstracyjna: %1, %2 raportów dobowych")
                .arg(QLatin1String(kDemoCashUniqueNo))
                .arg(kDemoCashReports));
    const QString deviceDir = work + QStringLiteral("/cash");
    QString error;
    if (!MakeDemoCashDevice(sim, deviceDir, error))
        return demoFailure(QStringLiteral("Nie udało się przygotować danych kasy: %1").arg(error));
    TSimulatorProcess cash;
    const QString address = cash.startCash(sim, deviceDir, 300, error);
    if (address.isEmpty())
        return demoFailure(QStringLiteral("Nie udało się uruchomić symulatora kasy: %1").arg(error));
    QTextStream(stdout) << QStringLiteral("Symulator kasy: %1").arg(address) << "\n";
    return importAndShow(o, QStringLiteral("cash"), address, QLatin1String(kDemoCashUniqueNo));
}

} // namespace

int runDemo(const GlobalOptions &options, const QStringList &args)
{
    // The default work folder is velmor-demo in the current folder.
    QString work = QDir::current().filePath(QStringLiteral("velmor-demo"));
    for (int i = 0; i < args.size(); ++i) {
        // Only "--work DIR" is accepted. A trailing "--work" with no value falls through to the
        // unknown-argument error.
        if (args[i] == QLatin1String("--work") && i + 1 < args.size()) {
            work = args[++i];
            continue;
        }
        return UsageError(QStringLiteral("Nieznany argument: %1").arg(args[i]), QStringLiteral("demo"));
    }
    // The work folder is made absolute, so the device and archive paths built from it are absolute
    // too.
    work = QDir::cleanPath(QFileInfo(work).absoluteFilePath());
    if (!QDir().mkpath(work))
        return demoFailure(QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(work)));

    // The simulator is looked for beside this program, not on the search path.
    const QString sim = QCoreApplication::applicationDirPath() + QStringLiteral("/velmor-sim");
    if (!QFileInfo(sim).isExecutable())
        return demoFailure(QStringLiteral("Brak programu %1").arg(QDir::toNativeSeparators(sim)));

    QElapsedTimer timer;
    timer.start();
    // A copy of the options points the archive into the work folder. With neither --yes nor --no,
    // answer becomes 1, which PolicyFor maps to AlwaysYes, so the imports never wait for an
    // answer.
    GlobalOptions o = options;
    o.archiveDir = work + QStringLiteral("/archive");
    if (o.answer == 0)
        o.answer = 1;
    // The cash demo runs only after the printer demo succeeds.
    int code = printerDemo(o, sim, work);
    if (code != ExitOk)
        return code;
    code = cashDemo(o, sim, work);
    if (code != ExitOk)
        return code;

    // Milliseconds are shown as seconds with one decimal; 12345 ms prints "Gotowe w 12.3 s.".
    QTextStream(stdout) << "\n"
                        << QStringLiteral("Gotowe w %1 s.").arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1) << "\n";
    return ExitOk;
}

} // namespace velmor::cli
