// The document window over big data sets: the time from opening a 2,143-file electronic-copy
// folder, and the matching fiscal-memory folder, until the grid is filled; and the longest
// stall of the GUI event loop while a 2 MB electronic copy downloads from the simulated
// printer into the window on a worker. Goals: each open under 0.5 s, no stall above 50 ms
// (the open's stall is printed too: the window must not freeze while a folder loads).
//
//   gui_open [--reports N]   (default 2143)
#include "generator/generator.h"
#include "printer/printersim.h"

#include "devicejob.h"
#include "printoutsfilespage.h"
#include "printoutsform.h"
#include "printoutsreportpage.h"
#include "shots.h"
#include "folderbytes.h"
#include "stallmeter.h"

#include "common/logger.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/importchoice.h"
#include "document/printerdownload.h"
#include "document/printoutsdata.h"
#include "document/printoutstable.h"
#include "printer/fprinter.h"
#include "transport/tcptransport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace velmor;
using namespace velmor::gui;
using namespace velmor::sim;

namespace {

void timeOpen(TConfig &config, IOperatorPrompt &prompt, const QString &folder, TSourceTypes source, const char *label)
{
    TQorSBPrinoutsForm form(config, prompt);
    form.resize(1000, 700);
    form.show();
    TStallMeter stalls(&form);
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    form.OpenDataFolder(folder, source);
    if (!QTest::qWaitFor([&] { return !form.isBusy(); }, 600000))
        std::fprintf(stderr, "%s still loading after 10 minutes\n", label);
    const qint64 ms = clock.elapsed();
    // The periodic report's view takes a long report in slices after the grid is filled.
    if (!QTest::qWaitFor([&] { return !form.reportPage()->filling(); }, 600000))
        std::fprintf(stderr, "%s report still filling after 10 minutes\n", label);
    const qint64 report = clock.elapsed();
    std::printf("%-26s %5d rows in %6lld ms (goal 500 ms), report shown in %lld ms, longest stall %lld ms\n",
                label, form.filesPage()->model()->rowCount(), static_cast<long long>(ms),
                static_cast<long long>(report), static_cast<long long>(stalls.stop()));
    std::fflush(stdout);
}

void timeDownload(TConfig &config, IOperatorPrompt &prompt, TLogger &log)
{
    QTemporaryDir tmp;
    GeneratorOptions g;
    g.reports = 40;
    g.receiptsPerDay = 95;
    g.cache = false;
    const GeneratedDevice device = generateDevice(g, tmp.path() + QLatin1Char('/'));
    PrinterSimOptions opt;
    opt.dataDir = device.dir;
    opt.seconds = 3600;
    PrinterSimulator sim(opt);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return;
    }
    QTemporaryDir archive;
    config.SaveDirectory = archive.path();
    const int port = sim.tcpPort();

    TQorSBPrinoutsForm form(config, prompt, &log);
    form.resize(1000, 700);
    form.show();
    TStallMeter stalls(&form);
    TPrintoutsData *data = &form.Data();
    form.DownloadStarted([] {});
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    // As the wizard runs it: driver, link and flow built and used on the worker only.
    TDeviceJob *job = TDeviceJob::Start([&log, &prompt, data, port](TDeviceJob::TContext &) {
        TFPrinterConfig cfg;
        cfg.Timeout = 10000;
        cfg.PortTypeID = 1;
        cfg.TCPHost = QStringLiteral("127.0.0.1");
        cfg.TCPPort = port;
        TFPrinter printer(
            log, prompt,
            [](const TPrinterLinkRequest &r) -> std::unique_ptr<ITransport> {
                return std::make_unique<TTcpTransport>(r.host, quint16(r.port));
            },
            cfg);
        printer.OpenPort(QString());
        TPrinterDownloadFlow flow(printer);
        data->AddDownloadFlow(&flow);
        RunImport(TImportChoices(), *data, [](bool) {});
    });
    QObject::connect(job, &TDeviceJob::finished, &form, [&]() {
        if (job->Result().Outcome != TDeviceJob::TOutcome::Ok)
            std::fprintf(stderr, "download: %s\n", qPrintable(job->Result().Message));
        form.DownloadFinished(job->Result().Outcome == TDeviceJob::TOutcome::Ok);
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 600000))
        std::fprintf(stderr, "download still running after 10 minutes\n");
    const qint64 bytes = FolderBytes(archive.path());
    std::printf("download of %d daily files (%lld bytes): %5d rows in %6lld ms, longest stall %lld ms (goal 50 ms)\n",
                int(device.reports.size()), static_cast<long long>(bytes), form.filesPage()->model()->rowCount(),
                static_cast<long long>(clock.elapsed()), static_cast<long long>(stalls.stop()));
    sim.stop();
    sim.wait();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--reports"));
    const int reports = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 2143;

    QTemporaryDir root;
    QString eCopy, fm;
    if (!MakeShotData(root.path(), eCopy, fm, reports, QStringLiteral(VELMOR_BIN_DIR)))
        return 1;
    TConfig config;
    TLogger log;
    ScriptedPrompt prompt;
    timeOpen(config, prompt, eCopy, SDCard, "electronic-copy folder:");
    // The first open writes the daily report files the folder lacks; a reopen finds them.
    timeOpen(config, prompt, fm, FMData, "fiscal-memory folder:");
    timeOpen(config, prompt, fm, FMData, "fiscal-memory reopened:");
    timeDownload(config, prompt, log);
    return 0;
}
