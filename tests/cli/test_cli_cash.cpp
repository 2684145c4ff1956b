// velmor-cli import --device cash against the simulated cash register: all three kinds of
// data over TCP and a pseudo-terminal, and the periodic report of the downloaded fiscal
// memory against the daily reports of the downloaded electronic copy.
#include "cash/cashdevice.h"
#include "generator/cashoptions.h"
#include "generator/generator.h"

#include "programrun.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace velmor;

TEST(CliCashImport, AllThreeKindsOfData)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    sim::GeneratorOptions o;
    o.reports = 4;
    o.cards = 1;
    // Four daily reports and one card are generated, and the register options give model "DalbeLAN
    // E" with version "0210".
    const sim::GeneratedDevice dev = sim::generateDevice(o, tmp.filePath(QStringLiteral("device")));
    sim::WriteCashOptions(dev, sim::TCashOptions{"DalbeLAN E", "0210", true, false});
    const QString archive = tmp.filePath(QStringLiteral("archive"));
    // The same archive is used for both passes, so the pseudo-terminal pass imports into what the
    // TCP pass already wrote. Over the pseudo-terminal only the fiscal memory is fetched.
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
            // The last stdout line is the JSON result. Electronic copy and fiscal memory give one
            // row per report (4), the cache one row.
            const QJsonObject result = QJsonDocument::fromJson(r.outLines().last().toUtf8()).object();
            EXPECT_EQ(result.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
            EXPECT_EQ(result.value(QStringLiteral("rows")).toInt(), kind == QLatin1String("cache") ? 1 : 4);
        }
    }
    // The archived daily file must equal the generated one byte for byte.
    QFile a(tmp.filePath(QStringLiteral("device/ecopy/0001/0004.txt")));
    QFile b(archive + QStringLiteral("/Talvero/CDData/ABC12345678/0001/0004.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

// ID files the register does not send after the report files: the archived ones stay, the
// import ends well and says so in one warning line.
TEST(CliCashImport, IdFilesThatDoNotComeGiveOneWarning)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    sim::GeneratorOptions o;
    o.reports = 4;
    const QString device = tmp.filePath(QStringLiteral("device"));
    sim::WriteCashOptions(sim::generateDevice(o, device), sim::TCashOptions{});
    const QString archive = tmp.filePath(QStringLiteral("archive"));
    const QString archived = archive + QStringLiteral("/Talvero/CDData/ABC12345678/");
    // Each call starts its own simulator on a free TCP port and imports the electronic copy into
    // the shared archive.
    const auto import = [&] {
        sim::CashSimOptions opt;
        opt.dataDir = device;
        opt.seconds = 120;
        sim::CashSimulator sim(opt);
        QString error;
        EXPECT_TRUE(sim.start(&error)) << error.toStdString();
        return Cli({QStringLiteral("--archive"), archive, QStringLiteral("--json"), QStringLiteral("import"),
                    QStringLiteral("--device"), QStringLiteral("cash"), QStringLiteral("--data"), QStringLiteral("ecopy"),
                    QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort())});
    };
    // Concatenates the two archived ID files so that one comparison shows whether either of them
    // changed.
    const auto idFiles = [&] {
        QByteArray both;
        for (const char *name : {"id.txt", "idhist.txt"}) {
            QFile f(archived + QLatin1String(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
            both += f.readAll();
        }
        return both;
    };
    ASSERT_EQ(import().exitCode, 0);
    const QByteArray archivedIdFiles = idFiles();
    // After the first import has archived the ID files, they are removed from the register's data,
    // so the second import cannot get them.
    ASSERT_TRUE(QFile::remove(device + QStringLiteral("/ecopy/id.txt")));
    ASSERT_TRUE(QFile::remove(device + QStringLiteral("/ecopy/idhist.txt")));

    const CliRun r = import();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(r.outLines().last().toUtf8()).object();
    EXPECT_EQ(result.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(result.value(QStringLiteral("rows")).toInt(), 4);
    // Exactly one warning line is expected, naming both files. The archived ID files must stay
    // byte for byte as before.
    const QStringList warnings = r.err.split(QLatin1Char('\n')).filter(QStringLiteral("Uwaga"));
    EXPECT_EQ(warnings, QStringList{QStringLiteral(
                            "Uwaga: Nie można pobrać z kasy pliku idhist.txt, id.txt - lista nośników pozostaje bez zmian")})
        << r.err.toStdString();
    EXPECT_EQ(idFiles(), archivedIdFiles);
}

namespace {

// The money figures of each daily report in the text: the day's "Należność" and "Suma PTU",
// and those of its cumulative block ("NARASTAJĄCO "), by report number. A report begins at
// the line that `reportStart` matches, its number captured.
using Figures = std::map<int, std::map<std::string, std::string>>;
Figures dailyFigures(const QStringList &lines, const QRegularExpression &reportStart)
{
    // Matches a label, an optional colon, an optional "PLN" and an amount with two decimals at the
    // end of the line. Lines before the first report start are skipped (report 0). Once a
    // "NARASTAJĄCO" line is seen, later figures of that report get the prefix. For example "Suma
    // PTU: 12,34" after it in report 3 is stored as out[3]["NARASTAJĄCO SUMA PTU"] = "12.34", and
    // a later match of the same key overwrites it.
    static const QRegularExpression figure(
        QStringLiteral("(Należność|Suma PTU):?\\s+(?:PLN\\s+)?(-?\\d+[.,]\\d\\d)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    Figures out;
    int report = 0;
    QString block;
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch m = reportStart.match(line); m.hasMatch()) {
            report = m.captured(1).toInt();
            block.clear();
        }
        if (report == 0)
            continue;
        if (line.contains(QStringLiteral("NARASTAJĄCO")))
            block = QStringLiteral("NARASTAJĄCO ");
        if (const QRegularExpressionMatch m = figure.match(line); m.hasMatch())
            out[report][(block + m.captured(1).toUpper()).toStdString()] =
                m.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
    }
    return out;
}

} // namespace

// A register made by "velmor-sim make-data --device cash" with the layout that carries the
// totals since the start: the periodic report of its downloaded fiscal memory gives, day by
// day, the sale, the tax and the cumulative figures of the downloaded electronic copy's daily
// reports.
TEST(CliCashImport, PeriodicReportAgreesWithTheElectronicCopy)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString deviceDir = tmp.filePath(QStringLiteral("device"));
    // The fixed seed makes the generated register data the same on each run: five reports, one
    // reset, one rate change and six receipts.
    const CliRun made = RunProgram(
        QStringLiteral("velmor-sim"),
        {QStringLiteral("make-data"), QStringLiteral("--out"), deviceDir, QStringLiteral("--device"), QStringLiteral("cash"),
         QStringLiteral("--model"), QStringLiteral("DalbeLAN E"), QStringLiteral("--appl-version"), QStringLiteral("0210"),
         QStringLiteral("--nip-ex"), QStringLiteral("--reports"), QStringLiteral("5"), QStringLiteral("--resets"),
         QStringLiteral("1"), QStringLiteral("--rate-changes"), QStringLiteral("1"), QStringLiteral("--receipts"),
         QStringLiteral("6"), QStringLiteral("--seed"), QStringLiteral("5")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    sim::CashSimOptions opt;
    opt.dataDir = deviceDir;
    opt.seconds = 120;
    sim::CashSimulator sim(opt);
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    const QString archive = tmp.filePath(QStringLiteral("archive"));
    // Both the electronic copy and the fiscal memory are fetched from the same running simulator
    // into one archive.
    for (const char *kind : {"ecopy", "fm"}) {
        const CliRun r = Cli({QStringLiteral("--archive"), archive, QStringLiteral("import"), QStringLiteral("--device"),
                              QStringLiteral("cash"), QStringLiteral("--data"), QLatin1String(kind),
                              QStringLiteral("--range"), QStringLiteral("all"), QStringLiteral("--tcp"),
                              QStringLiteral("127.0.0.1:%1").arg(sim.tcpPort())});
        ASSERT_EQ(r.exitCode, 0) << kind << r.err.toStdString();
    }

    const QString data = archive + QStringLiteral("/Talvero/");
    const CliRun report = Cli({QStringLiteral("report"), data + QStringLiteral("FMData/ABC12345678")});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    const Figures fromMemory =
        dailyFigures(report.outLines(), QRegularExpression(QStringLiteral("Nr raportu:\\s+(\\d+)\\s*$")));

    Figures printed;
    QDirIterator files(data + QStringLiteral("CDData/ABC12345678"), {QStringLiteral("????.txt")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringDecoder cp1250("windows-1250");
        // The daily files are decoded as Windows-1250 so that "Należność" and "NARASTAJĄCO" match,
        // and split on CRLF. std::map::merge keeps a report number already present, so a repeated
        // report in a later file does not replace it.
        const QStringList lines = QString(cp1250.decode(f.readAll())).split(QStringLiteral("\r\n"));
        printed.merge(dailyFigures(lines, QRegularExpression(QStringLiteral("Raport dobowy nr (\\d+)"))));
    }
    // Five reports, each with the day's and the cumulative sale and tax. Each must have exactly
    // the same figures in the periodic report, and the periodic report must hold no other reports.
    ASSERT_EQ(printed.size(), 5u);
    for (const auto &[no, figures] : printed) {
        SCOPED_TRACE(no);
        EXPECT_EQ(figures.size(), 4u); // the day's and the cumulative sale and tax
        const auto found = fromMemory.find(no);
        ASSERT_NE(found, fromMemory.end());
        EXPECT_EQ(found->second, figures);
    }
    EXPECT_EQ(fromMemory.size(), printed.size());
}
