// velmor-cli list and show, run as the real program on generated device data.
#include "archive/fmrecord.h"
#include "common/codepage.h"
#include "common/filereading.h"
#include "generator/generator.h"

#include "programrun.h"
#include "nonregularfiles_posix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace velmor;

namespace {

// Every file of the tree gets one fixed date, so the listed dates do not depend on the run.
void PinDates(const QString &dir, const QDateTime &when)
{
    // Walks the regular files of every subfolder. Directories are skipped, so only the files' own
    // modification times are pinned.
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // The file is opened read-write because setFileTime needs an open file. Its content is
        // left as it is.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
}

// Each test gets a fresh generated device of five reports and two cards. Its electronic-copy
// folder is moved to a path named like a memory card folder.
class CliListTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    // Holds what the generator wrote: the output folder, the reports with their numbers and
    // relative paths, and the fiscal-memory records that FiscalMemoryFolderRows saves into an
    // archive folder.
    sim::GeneratedDevice device;
    QString card; // the electronic copy as a memory card holds it, in 8.3 form

    void SetUp() override
    {
        sim::GeneratorOptions o;
        o.reports = 5;
        o.cards = 2;
        device = sim::generateDevice(o, tmp.path() + QStringLiteral("/gen"));
        card = tmp.path() + QStringLiteral("/ABC12345.678");
        // The folder is renamed rather than copied, so the card folder holds exactly the generated
        // files. The name "ecopy" is appended to device.dir with no separator, so device.dir must
        // end with one.
        ASSERT_TRUE(QDir().rename(device.dir + QStringLiteral("ecopy"), card));
        // This is the time JsonRowsOnePerLine expects as the Date of every row,
        // 2014-02-01T12:00:00.
        PinDates(card, QDateTime(QDate(2014, 2, 1), QTime(12, 0)));
    }
    // Swaps the run's temporary path for <TMP>, so the output can be compared with a fixed
    // expected file. The text is taken by value, so the caller's string stays unchanged.
    QString Placeholders(QString text) const { return text.replace(tmp.path(), QStringLiteral("<TMP>")); }
};

} // namespace

TEST_F(CliListTest, ElectronicCopyFolderRows)
{
    const CliRun r = Cli({QStringLiteral("list"), card});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(Placeholders(r.out).toStdString(), Expected(QStringLiteral("list_ecopy.txt")).toStdString());

    // The folder is only read.
    QStringList files;
    // The files are counted after list has run. Any file that list added to the card folder would
    // push the count above the eight the generator wrote.
    QDirIterator it(card, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    EXPECT_EQ(files.size(), 5 + 3); // the daily files, id.txt, idhist.txt, cache.txt
}

TEST_F(CliListTest, JsonRowsOnePerLine)
{
    // --json comes before the command name, as a global option.
    const CliRun r = Cli({QStringLiteral("--json"), QStringLiteral("list"), card});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Expects one JSON object per line and one line per generated report. Row i is matched against
    // report i, so the rows must come in the generator's order.
    ASSERT_EQ(lines.size(), device.reports.size());
    for (int i = 0; i < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(lines.at(i).toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(lines.at(i));
        EXPECT_EQ(o.value(QStringLiteral("PrintoutNo")).toInt(), device.reports.at(i).number);
        // The File value is the card path joined with the report's path relative to the card. The
        // rows therefore name files under the renamed folder, not under the generator's output.
        EXPECT_EQ(o.value(QStringLiteral("File")).toString(), card + QLatin1Char('/') + device.reports.at(i).relativePath);
        // Every row carries the time PinDates set in SetUp, so the Date field follows the files'
        // modification time.
        EXPECT_EQ(o.value(QStringLiteral("Date")).toString(), QStringLiteral("2014-02-01T12:00:00"));
    }
}

TEST_F(CliListTest, FiscalMemoryFolderRows)
{
    // The archive keeps the records as "NNNN.fmr" in reading order.
    const QString fm = tmp.path() + QStringLiteral("/FMData/ABC12345678");
    ASSERT_TRUE(QDir().mkpath(fm));
    // Record numbers start at 1: record i of the vector is saved under FMRecordFileName(i + 1).
    for (int i = 0; i < device.records.size(); ++i)
        SaveFMRecToFile(fm + QLatin1Char('/') + FMRecordFileName(i + 1), device.records.at(i));

    const CliRun r = Cli({QStringLiteral("list"), fm, QStringLiteral("--fm")});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(Placeholders(r.out).toStdString(), Expected(QStringLiteral("list_fm.txt")).toStdString());
    // range.txt exists after the listing. Unlike the card listing, this one leaves a file in the
    // folder it read.
    EXPECT_TRUE(QFile::exists(fm + QStringLiteral("/range.txt")));
}

TEST(CliShow, PlainTextDecodedFromWindows1250)
{
    // The whole output is compared with a stored expected file. The input path comes from the
    // build's test-data folder.
    const CliRun r = Cli({QStringLiteral("show"), QStringLiteral(VELMOR_TEST_DATA "/show_input.txt")});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out.toStdString(), Expected(QStringLiteral("show_expected.txt")).toStdString());
}

TEST(CliErrors, PolishMessagesAndExitCodes)
{
    QTemporaryDir tmp;
    // "dane" exists but is empty. Listing it must fail because the device's number is missing, not
    // because the folder is missing.
    QDir(tmp.path()).mkpath(QStringLiteral("dane"));
    // Exit code 2 marks wrong usage: a missing argument or an unknown option. Exit code 1 marks a
    // well-formed command whose input cannot be used.
    const struct
    {
        QStringList args;
        int exitCode;
        QString message; // part of stderr
    } cases[] = {
        {{QStringLiteral("list")}, 2, QStringLiteral("Użycie")},
        {{QStringLiteral("list"), tmp.path(), QStringLiteral("--bogus")}, 2, QStringLiteral("Nieznana opcja")},
        {{QStringLiteral("show")}, 2, QStringLiteral("Użycie")},
        {{QStringLiteral("list"), tmp.path() + QStringLiteral("/brak")}, 1, QStringLiteral("nie istnieje")},
        {{QStringLiteral("list"), tmp.path() + QStringLiteral("/dane")}, 1,
         QStringLiteral("Brak numeru unikatowego lub komunikacji")},
        {{QStringLiteral("show"), tmp.path() + QStringLiteral("/brak.txt")}, 1,
         QStringLiteral("Nie można otworzyć pliku")},
    };
    for (const auto &c : cases) {
        const CliRun r = Cli(c.args);
        // On failure, the joined arguments are printed to name the failing case.
        EXPECT_EQ(r.exitCode, c.exitCode) << qPrintable(c.args.join(QLatin1Char(' ')));
        EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
        // Every error leaves stdout empty, so messages reach stderr only.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// What is not a regular file, or is beyond the cap, is refused at once with a reason naming
// it: a pipe nobody writes would block the command, a link to an endless device fill memory.
TEST(CliErrors, PipesDevicesAndHugeFilesAreRefused)
{
    QTemporaryDir tmp;
    const QString pipe = tmp.filePath(QStringLiteral("potok.txt"));
    const QString zero = tmp.filePath(QStringLiteral("zera.txt"));
    const QString huge = tmp.filePath(QStringLiteral("duzy.txt"));
    ASSERT_TRUE(test::MakeFifo(pipe));
    ASSERT_TRUE(test::LinkToZeroDevice(zero));
    // MaxDocumentFileSize + 1 is the smallest size over the cap. A sparse file reaches that size
    // without writing that many bytes.
    ASSERT_TRUE(test::MakeSparseFile(huge, MaxDocumentFileSize + 1));
    const QString pdf = tmp.filePath(QStringLiteral("wydruk.pdf"));
    // The leading space lets each message read "<path> nie jest zwykłym plikiem".
    const QString notFile = QStringLiteral(" nie jest zwykłym plikiem");
    const struct
    {
        QStringList args;
        QString message;
    } cases[] = {
        {{QStringLiteral("show"), pipe}, pipe + notFile},
        {{QStringLiteral("show"), zero, QStringLiteral("--raw")}, zero + notFile},
        {{QStringLiteral("show"), huge}, QStringLiteral("Plik %1 jest za duży").arg(huge)},
        {{QStringLiteral("print"), pipe, QStringLiteral("--pdf"), pdf}, pipe + notFile},
        {{QStringLiteral("print"), zero, QStringLiteral("--pdf"), pdf}, zero + notFile},
        {{QStringLiteral("--config"), pipe, QStringLiteral("list"), tmp.path()},
         QStringLiteral("Nie można odczytać pliku konfiguracji %1: %1").arg(pipe) + notFile},
        {{QStringLiteral("--config"), zero, QStringLiteral("watch"), QStringLiteral("--once")},
         QStringLiteral("Nie można odczytać pliku konfiguracji %1: %1").arg(zero) + notFile},
    };
    for (const auto &c : cases) {
        const CliRun r = Cli(c.args);
        // Every refusal here is exit code 1, even for show, print and watch alike.
        EXPECT_EQ(r.exitCode, 1) << qPrintable(c.args.join(QLatin1Char(' ')));
        EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
    }
    // Each print case was refused before the PDF at this path was written.
    EXPECT_FALSE(QFileInfo::exists(pdf));
}
