// Electronic-copy download speed: the printer driver fetching every daily file of a device
// (at least 2 MB) from the simulated printer (a) over TCP without pacing and (b) over a
// pseudo-terminal paced like a 115200 bit/s line, each with small and with big packets.
// Prints file bytes per second and, for the paced line, how much longer the download took
// than the line needs for the bytes that actually crossed it.
//
//   printer_transfer [--quick]   (--quick: the paced runs stop after about 256 kB)
#include "folderbytes.h"

#include "generator/generator.h"
#include "printer/printersim.h"

#include "common/logger.h"
#include "common/prompt.h"
#include "printer/fprinter.h"
#include "transport/qlxcommdevice.h"
#include "transport/tcptransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmor;
using namespace velmor::sim;

namespace {

// Each byte on the paced line is counted as 10 bit times, so this rate moves 11,520 bytes a
// second.
constexpr int kBaud = 115200;
// The generated device is grown until its daily electronic-copy files hold at least this many
// bytes (2 MiB).
constexpr qint64 kMinECopy = 2 * 1024 * 1024;

// One of the four measured cases: the transport (paced pseudo-terminal or unpaced TCP) and the
// driver's packet size.
struct Run
{
    bool pty;
    bool big;
};

// Starts a fresh simulator for each run and fetches the device's reports in order; a positive
// byteLimit ends the run early, and 0 fetches every report.
void runOne(const GeneratedDevice &device, const Run &run, qint64 byteLimit)
{
    PrinterSimOptions opt;
    opt.dataDir = device.dir;
    opt.usePty = run.pty;
    // A baud of 0 leaves the TCP run unpaced.
    opt.baud = run.pty ? kBaud : 0;
    opt.seconds = 3600;
    PrinterSimulator sim(opt);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return;
    }
    TLogger logger;
    ScriptedPrompt prompt;
    TFPrinterConfig cfg;
    cfg.Timeout = 10000;
    cfg.BigPackets = run.big;
    // The pseudo-terminal run sets no address here; its port path goes to OpenPort below instead.
    if (!run.pty) {
        cfg.PortTypeID = 1;
        cfg.TCPHost = QStringLiteral("127.0.0.1");
        cfg.TCPPort = sim.tcpPort();
    }
    // The factory builds a TCP transport for TCP requests and a serial device on the requested
    // port name for any other kind.
    TFPrinter printer(logger, prompt,
                      [](const TPrinterLinkRequest &r) -> std::unique_ptr<ITransport> {
                          if (r.kind == TPrinterLinkKind::lkTcp)
                              return std::make_unique<TTcpTransport>(r.host, quint16(r.port));
                          auto d = std::make_unique<TQLXCommDevice>();
                          d->SetPortName(r.portName);
                          return d;
                      },
                      cfg);
    printer.OpenPort(run.pty ? sim.portPath() : QString());
    printer.SetReadTimeouts(10000, 10000);
    printer.SetProtocolVersion(TProtocolVersion::prCLASSIC);

    QTemporaryDir out;
    // Counters are read before the download so only this run's traffic is counted.
    const quint64 in0 = sim.bytesIn(), out0 = sim.bytesOut();
    QElapsedTimer clock;
    clock.start();
    qint64 fileBytes = 0;
    int files = 0, failed = 0;
    for (const GeneratedReport &r : device.reports) {
        QString written;
        // A failed file is counted and skipped, and the loop goes on to the next report.
        if (printer.ECopyGetFileByNo(r.number, out.path(), true, written, QString::fromLatin1(device.uniqueNo), false)) {
            fileBytes += QFileInfo(written).size();
            ++files;
        } else {
            ++failed;
        }
        // The limit is checked after each file, so the last file can overshoot it.
        if (byteLimit > 0 && fileBytes >= byteLimit)
            break;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const quint64 lineBytes = (sim.bytesIn() - in0) + (sim.bytesOut() - out0);
    std::printf("%-4s %-5s packets: %3d files (%d failed), %9lld file bytes in %7.2f s = %10.0f B/s",
                run.pty ? "pty" : "tcp", run.big ? "big" : "small", files, failed, static_cast<long long>(fileBytes),
                seconds, seconds > 0 ? fileBytes / seconds : 0.0);
    if (run.pty) {
        // For example, 1,152,000 bytes × 10 / 115200 = 100 s; an elapsed/line ratio near 1 means
        // the line itself was the limit.
        const double lineSeconds = double(lineBytes) * 10.0 / kBaud;
        std::printf(", line %llu bytes need %.2f s at %d bit/s, elapsed/line = %.3f",
                    static_cast<unsigned long long>(lineBytes), lineSeconds, kBaud,
                    lineSeconds > 0 ? seconds / lineSeconds : 0.0);
    } else {
        std::printf(", %llu bytes on the wire", static_cast<unsigned long long>(lineBytes));
    }
    std::printf("\n");
    std::fflush(stdout);
    // The driver is closed before the simulator stops.
    printer.Close();
    sim.stop();
    sim.wait();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));

    QTemporaryDir tmp;
    GeneratorOptions g;
    g.reports = 40;
    g.receiptsPerDay = 60;
    g.cache = false;
    GeneratedDevice device;
    qint64 size = 0;
    for (;;) {
        device = generateDevice(g, tmp.path() + QLatin1Char('/'));
        size = FolderBytes(device.dir + QStringLiteral("ecopy"), true);
        // Generation also stops at 1600 reports even if the copy is still short of 2 MiB.
        if (size >= kMinECopy || g.reports >= 1600)
            break;
        // Scales the report count by the missing size with 10% to spare: 40 reports giving 500,000
        // bytes become int(40 × 4.194 × 1.1) + 1 = 185; max(size, 1) avoids dividing by zero when
        // nothing was written.
        g.reports = int(g.reports * (double(kMinECopy) / std::max<qint64>(size, 1)) * 1.1) + 1;
    }
    std::printf("device %s: %lld reports, %lld bytes of electronic copy\n", device.uniqueNo.constData(),
                static_cast<long long>(device.reports.size()), static_cast<long long>(size));
    for (const Run &run : {Run{false, false}, Run{false, true}, Run{true, false}, Run{true, true}})
        runOne(device, run, run.pty && quick ? 256 * 1024 : 0);
    return 0;
}
