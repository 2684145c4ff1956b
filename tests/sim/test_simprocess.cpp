// The real velmor-sim program: the printer command on its own, and a hub channel in front of
// a simulated printer, end to end through the printer driver.
#include "simfixture.h"
#include "waiting.h"

#include "printer/printersim.h"

#include "common/logger.h"
#include "common/prompt.h"
#include "printer/fprinter.h"
#include "transport/hub.h"
#include "transport/tcptransport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::sim;
using velmor::sim::test::PrinterFixture;
using velmor::test::kHangGuardMs;

namespace {

// Builds the path from the VELMOR_BIN_DIR macro set at compile time, so every test here starts the
// program from the same build tree as the test binary.
QString simBinary()
{
    return QStringLiteral(VELMOR_BIN_DIR) + QStringLiteral("/velmor-sim");
}

// Starts the program and waits for the stdout line matching `ready`; returns its match.
QRegularExpressionMatch startAndWait(QProcess &proc, const QStringList &args, const QString &ready)
{
    return velmor::test::StartAndWaitForOutput(proc, simBinary(), args, ready);
}

// Returns an empty array when the file cannot be opened, so a missing log makes the contains
// checks below fail instead of throwing.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The driver asks this factory for its link. A hub request becomes a THubTransport to HubAddress()
// with the request's channel fields. A TCP request becomes a TTcpTransport to the request's host
// and port. Any other kind gets nullptr.
TPrinterLinkFactory netFactory()
{
    return [](const TPrinterLinkRequest &r) -> std::unique_ptr<ITransport> {
        // HubAddress() is called each time a link is requested, not when the factory is built, so
        // it runs after the test has set VELMOR_HUB.
        if (r.kind == TPrinterLinkKind::lkHub)
            return std::make_unique<THubTransport>(HubAddress(), r.channelID, r.channelName, r.channelFlag,
                                                   r.linkName);
        if (r.kind == TPrinterLinkKind::lkTcp)
            return std::make_unique<TTcpTransport>(r.host, quint16(r.port));
        return nullptr;
    };
}

} // namespace

// Runs the printer command twice with the same base arguments. The first run serves one exchange
// and is then killed. The second run is left idle with --seconds 1, to show that it exits on its
// own with code 0 and logs why.
TEST(SimProgram, PrinterAnswersLogsAndStopsByItself)
{
    PrinterFixture fx(true, 100, false);
    QTemporaryDir tmp;
    const QStringList common = {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir, QStringLiteral("--tcp"),
                                QStringLiteral("127.0.0.1:0"), QStringLiteral("--log")};
    // Port 0 lets the system pick a free port, so the ready line is the only place the real port
    // can be read; group 1 captures it.
    const QString ready = QStringLiteral("ready tcp 127\\.0\\.0\\.1:(\\d+)\\n");

    // An exchange, with the time limit far off; the test ends the program.
    const QString log = tmp.filePath(QStringLiteral("printer.log"));
    {
        QProcess proc;
        // The log path is appended after --log, which ends the common argument list.
        const auto m = startAndWait(proc, common + QStringList{log}, ready);
        ASSERT_TRUE(m.hasMatch());
        TLogger logger;
        ScriptedPrompt prompt;
        TFPrinterConfig cfg;
        cfg.PortTypeID = 1;
        cfg.TCPHost = QStringLiteral("127.0.0.1");
        // The port captured from the ready line goes into the driver's config, so OpenPort below
        // is given no port name.
        cfg.TCPPort = m.captured(1).toInt();
        TFPrinter p(logger, prompt, netFactory(), cfg);
        p.OpenPort(QString());
        EXPECT_EQ(p.ReadPrinterUniqueNo().trimmed(), QString::fromLatin1(fx.uniqueNo));
        p.Close();
        // The program is killed rather than waited for, because its time limit is not set in this
        // run. The log check below relies on the line having been written before the kill.
        proc.kill();
        proc.waitForFinished(kHangGuardMs);
    }
    // On failure the whole log is printed, so the actual exchange can be seen.
    EXPECT_TRUE(readFile(log).contains("<- #u")) << readFile(log).constData();

    // Left alone, it ends at its time limit and says so.
    const QString idleLog = tmp.filePath(QStringLiteral("idle.log"));
    QProcess idle;
    // The timer starts before launch, so the elapsed time covers start-up plus the one-second
    // limit; at least 1000 ms shows the program did not quit early.
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(startAndWait(idle, common + QStringList{idleLog, QStringLiteral("--seconds"), QStringLiteral("1")}, ready)
                    .hasMatch());
    // waitForFinished returns false if the program is still running after kHangGuardMs, which
    // means the limit was ignored.
    ASSERT_TRUE(idle.waitForFinished(kHangGuardMs)) << "the time limit did not stop it";
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_EQ(idle.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(idle.exitCode(), 0);
    EXPECT_TRUE(readFile(idleLog).contains("time limit reached")) << readFile(idleLog).constData();
}

// Each listed argument set must be refused as a usage error with exit 2: no --data, no --tcp, a
// --tcp value without a port, a non-numeric --baud, and --pty given together with --tcp. A data
// directory that does not exist passes parsing and ends with exit 1 instead.
TEST(SimProgram, PrinterRefusesBadArguments)
{
    PrinterFixture fx(true, 100, false);
    QTemporaryDir tmp;
    const QStringList cases[] = {
        {QStringLiteral("printer")},
        {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir},
        {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir, QStringLiteral("--tcp"), QStringLiteral("nohost")},
        {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir, QStringLiteral("--tcp"),
         QStringLiteral("127.0.0.1:0"), QStringLiteral("--baud"), QStringLiteral("fast")},
        {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir, QStringLiteral("--tcp"),
         QStringLiteral("127.0.0.1:0"), QStringLiteral("--pty"), tmp.filePath(QStringLiteral("x"))},
    };
    for (const QStringList &args : cases) {
        QProcess proc;
        proc.start(simBinary(), args);
        // A hang fails the test here instead of blocking it.
        ASSERT_TRUE(proc.waitForFinished(kHangGuardMs));
        EXPECT_EQ(proc.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
    QProcess missing;
    missing.start(simBinary(), {QStringLiteral("printer"), QStringLiteral("--data"), QStringLiteral("/nonexistent"),
                                QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(missing.waitForFinished(kHangGuardMs));
    EXPECT_EQ(missing.exitCode(), 1);
}

// Runs once against a classic device and once against a K17 device. The simulator runs in this
// process on its own TCP port. The real program's hub command connects to it through --device and
// listens on a free port. The driver then opens port "OHUB" and must end up in hub mode.
TEST(SimProgram, HubChannelEndToEnd)
{
    for (bool k17 : {false, true}) {
        // A new fixture on each pass gives each device variant its own data directory.
        PrinterFixture fx(true, 3000, false);
        PrinterSimOptions opt;
        opt.dataDir = fx.dir;
        opt.device.k17 = k17;
        opt.seconds = 60;
        PrinterSimulator printer(opt);
        ASSERT_TRUE(printer.start());

        QProcess hub;
        const auto m = startAndWait(hub,
                                    {QStringLiteral("hub"), QStringLiteral("--device"),
                                     QStringLiteral("127.0.0.1:%1").arg(printer.tcpPort()), QStringLiteral("--listen"),
                                     QStringLiteral("127.0.0.1:0"), QStringLiteral("--seconds"), QStringLiteral("60")},
                                    QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)\\n"));
        ASSERT_TRUE(m.hasMatch());
        // The hub's listening address, taken from its ready line, is exposed through VELMOR_HUB
        // before the driver opens its port.
        const velmor::test::ScopedEnv hubVariable("VELMOR_HUB", m.captured(1).toLatin1());
        {
            TLogger logger;
            ScriptedPrompt prompt;
            TFPrinterConfig cfg;
            cfg.K17Mode = k17;
            TFPrinter p(logger, prompt, netFactory(), cfg);
            ASSERT_TRUE(p.OpenPort(QStringLiteral("OHUB")));
            EXPECT_TRUE(p.HubMode());
            p.SetHubTimeouts(2000, 2000);
            // A classic printer answers the probe's DLE with one bare status byte, which
            // must not pass for a four-byte K17 answer.
            EXPECT_EQ(p.IsK17(), k17);
            // The protocol comes from the loop value, not from IsK17(), so a wrong probe result
            // fails only the check above and does not disturb the rest of the exchange.
            p.SetProtocolVersion(k17 ? TProtocolVersion::prTALVERO_K17 : TProtocolVersion::prCLASSIC);
            EXPECT_EQ(p.ReadPrinterUniqueNo().trimmed(), QString::fromLatin1(fx.uniqueNo));
            QTemporaryDir out;
            QString written;
            // Fetches copy file number 123 into the temporary folder; written receives the path,
            // whose bytes must equal the fixture's own file for the same report.
            ASSERT_TRUE(p.ECopyGetFileByNo(123, out.path(), true, written, QString::fromLatin1(fx.uniqueNo), false));
            QFile f(written);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), fx.ecopyFile(PrinterFixture::reportPath(123)));
            p.Close();
        }
        // The hub was started with a 60-second limit, so it has to be killed here before the next
        // pass starts another one.
        hub.kill();
        hub.waitForFinished(kHangGuardMs);
    }
}
