// The real velmor-sim program: the printer command on its own, and a hub channel in front of
// a simulated printer, end to end through the printer driver.
#include "simfixture.h"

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

namespace {

QString simBinary()
{
    return QStringLiteral(VELMOR_BIN_DIR) + QStringLiteral("/velmor-sim");
}

// Starts the program and waits for the stdout line matching `ready`; returns its match.
QRegularExpressionMatch startAndWait(QProcess &proc, const QStringList &args, const QString &ready)
{
    proc.start(simBinary(), args);
    const QRegularExpression re(ready);
    QByteArray seen;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && proc.state() != QProcess::NotRunning) {
        proc.waitForReadyRead(100);
        seen += proc.readAllStandardOutput();
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(seen));
        if (m.hasMatch())
            return m;
    }
    ADD_FAILURE() << "no ready line; stdout: " << seen.constData() << " stderr: "
                  << proc.readAllStandardError().constData();
    return {};
}

TPrinterLinkFactory netFactory()
{
    return [](const TPrinterLinkRequest &r) -> std::unique_ptr<ITransport> {
        if (r.kind == TPrinterLinkKind::lkHub)
            return std::make_unique<THubTransport>(HubAddress(), r.channelID, r.channelName, r.channelFlag,
                                                   r.linkName);
        if (r.kind == TPrinterLinkKind::lkTcp)
            return std::make_unique<TTcpTransport>(r.host, quint16(r.port));
        return nullptr;
    };
}

} // namespace

TEST(SimProgram, PrinterAnswersLogsAndStopsByItself)
{
    PrinterFixture fx(true, 100, false);
    QTemporaryDir tmp;
    const QString log = tmp.filePath(QStringLiteral("printer.log"));
    QProcess proc;
    const auto m = startAndWait(proc,
                                {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir, QStringLiteral("--tcp"),
                                 QStringLiteral("127.0.0.1:0"), QStringLiteral("--seconds"), QStringLiteral("3"),
                                 QStringLiteral("--log"), log},
                                QStringLiteral("ready tcp 127\\.0\\.0\\.1:(\\d+)\\n"));
    ASSERT_TRUE(m.hasMatch());
    QElapsedTimer t;
    t.start();

    TLogger logger;
    ScriptedPrompt prompt;
    TFPrinterConfig cfg;
    cfg.PortTypeID = 1;
    cfg.TCPHost = QStringLiteral("127.0.0.1");
    cfg.TCPPort = m.captured(1).toInt();
    TFPrinter p(logger, prompt, netFactory(), cfg);
    p.OpenPort(QString());
    EXPECT_EQ(p.ReadPrinterUniqueNo().trimmed(), QString::fromLatin1(fx.uniqueNo));
    p.Close();

    ASSERT_TRUE(proc.waitForFinished(8000)) << "the time limit did not stop it";
    EXPECT_GE(t.elapsed(), 1500);
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("<- #u")) << text.constData();
    EXPECT_TRUE(text.contains("time limit reached")) << text.constData();
}

TEST(SimProgram, PrinterRefusesBadArguments)
{
    PrinterFixture fx(true, 100, false);
    const QStringList cases[] = {
        {QStringLiteral("printer")},
        {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir},
        {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir, QStringLiteral("--tcp"), QStringLiteral("nohost")},
        {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir, QStringLiteral("--tcp"),
         QStringLiteral("127.0.0.1:0"), QStringLiteral("--baud"), QStringLiteral("fast")},
        {QStringLiteral("printer"), QStringLiteral("--data"), fx.dir, QStringLiteral("--tcp"),
         QStringLiteral("127.0.0.1:0"), QStringLiteral("--pty"), QStringLiteral("/tmp/x")},
    };
    for (const QStringList &args : cases) {
        QProcess proc;
        proc.start(simBinary(), args);
        ASSERT_TRUE(proc.waitForFinished(5000));
        EXPECT_EQ(proc.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
    QProcess missing;
    missing.start(simBinary(), {QStringLiteral("printer"), QStringLiteral("--data"), QStringLiteral("/nonexistent"),
                                QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(missing.waitForFinished(5000));
    EXPECT_EQ(missing.exitCode(), 1);
}

TEST(SimProgram, HubChannelEndToEnd)
{
    for (bool k17 : {false, true}) {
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
                                    QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)"));
        ASSERT_TRUE(m.hasMatch());
        qputenv("VELMOR_HUB", m.captured(1).toLatin1());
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
            p.SetProtocolVersion(k17 ? TProtocolVersion::prTALVERO_K17 : TProtocolVersion::prCLASSIC);
            EXPECT_EQ(p.ReadPrinterUniqueNo().trimmed(), QString::fromLatin1(fx.uniqueNo));
            QTemporaryDir out;
            QString written;
            ASSERT_TRUE(p.ECopyGetFileByNo(123, out.path(), true, written, QString::fromLatin1(fx.uniqueNo), false));
            QFile f(written);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), fx.ecopyFile(PrinterFixture::reportPath(123)));
            p.Close();
        }
        qunsetenv("VELMOR_HUB");
        hub.kill();
        hub.waitForFinished(3000);
    }
}
