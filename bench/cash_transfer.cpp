// Cash register download speed: the import of the electronic copy (every daily file of a
// register holding at least 2 MB) and of the fiscal memory from the simulated register, over
// TCP without pacing and over a pseudo-terminal paced like a 115200 bit/s line, each as the
// import wizard runs it with the register's own waits. Prints file bytes per second and, for
// the paced line, how much longer the download took than the line needs for the bytes that
// actually crossed it.
//
//   cash_transfer [--quick]   (--quick: a register of about 256 kB of electronic copy)
#include "folderbytes.h"

#include "cash/cashdevice.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"

#include "cashregister/r5device.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/cashconnection.h"
#include "document/cashdownload.h"
#include "document/connection.h"
#include "document/importchoice.h"
#include "document/printoutsdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace velmor;
using namespace velmor::sim;

namespace {

constexpr int kBaud = 115200;

struct Run
{
    bool pty;
    TImportData data;
};

void runOne(const QString &deviceDir, const Run &run, const QString &work)
{
    CashSimOptions opt;
    opt.dataDir = deviceDir;
    opt.usePty = run.pty;
    opt.ptyLink = work + QStringLiteral("/cash-link");
    opt.baud = run.pty ? kBaud : 0;
    opt.seconds = 3600;
    CashSimulator sim(opt);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return;
    }
    TConfig config;
    config.SaveDirectory = work + QStringLiteral("/archive");
    QDir(config.SaveDirectory).removeRecursively();
    if (run.pty) {
        config.PortTypeID = 0;
        config.PortName = sim.portPath();
        config.PortSpeed = kBaud;
    } else {
        config.PortTypeID = 1;
        config.TCPHost = QStringLiteral("127.0.0.1");
        config.TCPPort = sim.tcpPort();
    }
    TLogger logger;
    ScriptedPrompt prompt;
    TR5Device device(logger, prompt);
    TCashRegisterConnection cashLink(device);
    TUnwiredPrinterConnection printerLink;
    TConnection connection(config, printerLink, cashLink);
    connection.ApplyConfig();
    TCashDownloadFlow flow(device);
    TPrintoutsData data(config, prompt, &logger);
    data.AddDownloadFlow(&flow);
    data.SetCancelToken(&device.cancelToken());
    TImportChoices choices;
    choices.Device = TImportDevice::CashRegister;
    choices.Data = run.data;
    choices.Range = irAll;

    const quint64 in0 = sim.bytesIn(), out0 = sim.bytesOut();
    QElapsedTimer clock;
    clock.start();
    try {
        RunImport(choices, data, [&](bool forPrinter) { connection.OpenPort(config.PortName.toLatin1(), forPrinter); });
    } catch (const Exception &e) {
        error = e.message();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const quint64 lineBytes = (sim.bytesIn() - in0) + (sim.bytesOut() - out0);
    const bool eCopy = run.data == TImportData::ECopy;
    const QString dir = config.GetDataPath() + (eCopy ? QStringLiteral("CDData") : QStringLiteral("FMData"));
    const qint64 fileBytes = FolderBytes(dir, eCopy);
    std::printf("%-4s %-5s %4d rows, %9lld file bytes in %7.2f s = %10.0f B/s", run.pty ? "pty" : "tcp",
                eCopy ? "ecopy" : "fm", data.RowCount(), static_cast<long long>(fileBytes), seconds,
                seconds > 0 ? fileBytes / seconds : 0.0);
    if (run.pty) {
        const double lineSeconds = double(lineBytes) * 10.0 / kBaud;
        std::printf(", line %llu bytes need %.2f s at %d bit/s, elapsed/line = %.3f",
                    static_cast<unsigned long long>(lineBytes), lineSeconds, kBaud,
                    lineSeconds > 0 ? seconds / lineSeconds : 0.0);
    } else {
        std::printf(", %llu bytes on the wire", static_cast<unsigned long long>(lineBytes));
    }
    if (!error.isEmpty())
        std::printf(" FAILED: %s", qPrintable(error));
    std::printf("\n");
    std::fflush(stdout);
    sim.stop();
    sim.wait();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const qint64 minECopy = quick ? 256 * 1024 : 2 * 1024 * 1024;

    QTemporaryDir tmp;
    GeneratorOptions g;
    g.reports = quick ? 4 : 20;
    g.receiptsPerDay = 60;
    g.resets = 2;
    g.rateChanges = 1;
    g.currencyChanges = 1;
    const QString deviceDir = tmp.filePath(QStringLiteral("device"));
    GeneratedDevice device;
    qint64 size = 0;
    for (;;) {
        QDir(deviceDir).removeRecursively();
        device = generateDevice(g, deviceDir);
        size = FolderBytes(deviceDir + QStringLiteral("/ecopy"), true);
        if (size >= minECopy || g.reports >= 1600)
            break;
        g.reports = int(g.reports * (double(minECopy) / std::max<qint64>(size, 1)) * 1.1) + 1;
    }
    // Extended tax number and the layout with totals since the start: the longest records.
    WriteCashOptions(device, TCashOptions{"DalbeLAN E", "0210", true, false});
    std::printf("register %s: %lld reports, %lld bytes of electronic copy\n", device.uniqueNo.constData(),
                static_cast<long long>(device.reports.size()), static_cast<long long>(size));
    for (const Run &run : {Run{false, TImportData::ECopy}, Run{false, TImportData::FiscalMemory},
                           Run{true, TImportData::ECopy}, Run{true, TImportData::FiscalMemory}})
        runOne(deviceDir, run, tmp.path());
    return 0;
}
