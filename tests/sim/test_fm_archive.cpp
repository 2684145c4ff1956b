// velmor-cli's whole fiscal-memory import against the simulated printer: a fiscal device that
// sends fewer records than the archive holds leaves the archive as it was; the memory of a
// device out of fiscal mode may have been cleared, and its smaller set is taken.
#include "simfixture.h"

#include "printer/printersim.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmor;
using namespace velmor::sim;
using velmor::sim::test::FolderSnapshot;
using velmor::sim::test::PrinterFixture;

TEST(FiscalMemoryArchive, WholeImportWithFewerRecordsKeepsTheArchiveOfAFiscalDevice)
{
    for (const bool fiscal : {true, false}) {
        SCOPED_TRACE(fiscal ? "fiscal" : "not fiscal");
        PrinterFixture fx(fiscal);
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("archive"));
        const QString fmRoot = archive + QStringLiteral("/Talvero/FMData/");
        std::unique_ptr<PrinterSimulator> sim;
        const auto import = [&] {
            if (sim)
                sim->stop();
            PrinterSimOptions opt;
            opt.dataDir = fx.dir;
            opt.seconds = 120;
            sim = std::make_unique<PrinterSimulator>(opt);
            QString error;
            EXPECT_TRUE(sim->start(&error)) << error.toStdString();
            return Cli({QStringLiteral("--archive"), archive, QStringLiteral("import"), QStringLiteral("--device"),
                        QStringLiteral("printer"), QStringLiteral("--data"), QStringLiteral("fm"),
                        QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim->tcpPort())});
        };
        const auto recordCount = [&] {
            const QStringList devices = QDir(fmRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            EXPECT_EQ(devices.size(), 1) << devices.join(u' ').toStdString();
            return devices.isEmpty() ? 0
                                     : QDir(fmRoot + devices.first())
                                           .entryList({QStringLiteral("????.fmr")}, QDir::Files)
                                           .size();
        };

        CliRun r = import();
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The same memory again replaces the set with an equal one.
        r = import();
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QMap<QString, QByteArray> archived = FolderSnapshot(fmRoot);
        const qsizetype records = recordCount();
        ASSERT_GT(records, 2);

        // The device now sends its memory without the last two records.
        const QStringList served = QDir(fx.dir + QStringLiteral("fm")).entryList(QDir::Files, QDir::Name);
        for (const QString &name : served.mid(served.size() - 2))
            ASSERT_TRUE(QFile::remove(fx.dir + QStringLiteral("fm/") + name));
        r = import();
        if (!fiscal) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(recordCount(), records - 2);
            sim->stop();
            continue;
        }
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Urządzenie przesłało mniej rekordów pamięci fiskalnej (%1) niż "
                                                  "zawiera archiwum (%2) - archiwum pozostawiono bez zmian")
                                       .arg(records - 2)
                                       .arg(records)))
            << r.err.toStdString();
        // Byte for byte, and no staged set left beside it.
        EXPECT_EQ(FolderSnapshot(fmRoot), archived);
        sim->stop();
    }
}
