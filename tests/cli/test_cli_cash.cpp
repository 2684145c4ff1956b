// velmor-cli import --device cash against the simulated cash register: all three kinds of
// data over TCP, and the fiscal memory over a pseudo-terminal.
#include "cash/cashdevice.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"

#include "programrun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace velmor;

TEST(CliCashImport, AllThreeKindsOfData)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    sim::GeneratorOptions o;
    o.reports = 4;
    o.cards = 1;
    const sim::GeneratedDevice dev = sim::generateDevice(o, tmp.filePath(QStringLiteral("device")));
    sim::WriteCashOptions(dev, sim::TCashOptions{"DalbeLAN E", "0210", true, false});
    const QString archive = tmp.filePath(QStringLiteral("archive"));
    for (bool pty : {false, true}) {
        sim::CashSimOptions opt;
        opt.dataDir = tmp.filePath(QStringLiteral("device"));
        opt.usePty = pty;
        opt.ptyLink = tmp.filePath(QStringLiteral("cash-link"));
        opt.seconds = 120;
        sim::CashSimulator sim(opt);
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        const QStringList link = pty ? QStringList{QStringLiteral("--serial"), sim.portPath()}
                                     : QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort())};
        const QStringList kinds = pty ? QStringList{QStringLiteral("fm")}
                                      : QStringList{QStringLiteral("ecopy"), QStringLiteral("fm"), QStringLiteral("cache")};
        for (const QString &kind : kinds) {
            SCOPED_TRACE((kind + (pty ? QStringLiteral(" pty") : QStringLiteral(" tcp"))).toStdString());
            const CliRun r = Cli(QStringList{QStringLiteral("--archive"), archive, QStringLiteral("--json"),
                                             QStringLiteral("import"), QStringLiteral("--device"), QStringLiteral("cash"),
                                             QStringLiteral("--data"), kind, QStringLiteral("--range"), QStringLiteral("all")} +
                                 link);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QJsonObject result = QJsonDocument::fromJson(r.outLines().last().toUtf8()).object();
            EXPECT_EQ(result.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
            EXPECT_EQ(result.value(QStringLiteral("rows")).toInt(), kind == QLatin1String("cache") ? 1 : 4);
        }
    }
    QFile a(tmp.filePath(QStringLiteral("device/ecopy/0001/0004.txt")));
    QFile b(archive + QStringLiteral("/Talvero/CDData/ABC12345678/0001/0004.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}
