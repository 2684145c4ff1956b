// Burning to an image file through the pseudo-recorder, read back with xorriso.
#include "burn/burnerrors.h"
#include "burn/discburn.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace velmor;
using namespace velmor::burn;

namespace {

// The missing parent folders are created first, so one call can write a file several levels deep.
// On failure, ASSERT_TRUE returns only from this helper and not from the test, so the calling test
// keeps running.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as the text "<missing>" rather than as an empty array, so
    // an absent file never compares equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Relative path -> content of every file under root.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    // QDir::Hidden brings dot-files into the comparison. Folders are not entries, so an empty
    // folder leaves no trace in the map. Keys are relative to root, so two trees under different
    // roots compare equal when their layout and contents match.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(root).relativeFilePath(path), readFile(path));
    }
    return tree;
}

// Extracts the whole image into a new folder.
QString extractIso(const QString &iso, const QString &into)
{
    QProcess p;
    // "-osirrox on" lets xorriso copy files out of the image onto disk, and "-extract / into"
    // copies the image's whole tree into the given folder.
    p.start(QStringLiteral("xorriso"), {"-osirrox", "on", "-indev", iso, "-extract", "/", into});
    p.waitForFinished(60000);
    // A non-zero exit code fails the test with xorriso's error output. The folder is still
    // returned, so the caller's comparisons report what did arrive.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return into;
}

QString volumeIdOf(const QString &iso)
{
    QProcess p;
    p.start(QStringLiteral("xorriso"), {"-indev", iso, "-pvd_info"});
    p.waitForFinished(60000);
    // Scans the "-pvd_info" report for the line that starts with "Volume Id" and returns the text
    // after its first colon, trimmed. If no such line is printed, the result is an empty string.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Volume Id"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    return QString();
}

class DiscBurnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test of this fixture is skipped when xorriso cannot be found, because the results
        // can only be checked by reading the image back.
        if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty())
            GTEST_SKIP() << "xorriso is needed to read the image back";
        staging = dir.filePath(QStringLiteral("CDData"));
        // Two device folders are staged, one with an 11-character name and one with a 13-character
        // name. Together they hold a nested subfolder, a 300000-byte file, a name with Polish
        // letters and a file of raw bytes.
        writeFile(staging + "/ABC12345678/id.txt", "ID\r\n");
        writeFile(staging + "/ABC12345678/0001/0001.txt", QByteArray(300000, 'x'));
        writeFile(staging + QString::fromUtf8("/ABC12345678/zażółć gęślą.txt"), "polskie\r\n");
        writeFile(staging + "/XYZ1234567890/a.txt", QByteArray(5000, '\1'));
    }
    // The temporary folder, with everything written into it, is removed when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString staging;
};

} // namespace

TEST_F(DiscBurnTest, OneDeviceBurntToAnImageFileReadsBackIdentical)
{
    const QString iso = dir.filePath(QStringLiteral("one.iso"));
    QStringList statuses;
    qint64 lastPosition = -1, lastMaximum = 0;
    TBurnCallbacks callbacks;
    callbacks.OnStatus = [&](const QString &t) { statuses << t; };
    callbacks.OnProgress = [&](qint64 p, qint64 m) {
        lastPosition = p;
        lastMaximum = m;
    };
    // The recorder field is empty and the image path is set, so the burn goes to the image file.
    // The device field names the one folder to burn.
    RunDiscBurn({staging, QStringLiteral("ABC12345678"), QString(), iso, false}, callbacks);

    // All three status texts must arrive exactly in this order, with no others in between.
    EXPECT_EQ(statuses, (QStringList{"Weryfikacja danych...", "Nagrywanie...", "Nagrywanie zakończone"}));
    // lastMaximum starts at 0, so this check passes only if progress was reported at least once
    // with a positive maximum.
    EXPECT_GT(lastMaximum, 0);
    EXPECT_LE(lastPosition, lastMaximum);
    const QString out = extractIso(iso, dir.filePath(QStringLiteral("out")));
    // The device folder itself is the disc's top directory.
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"ABC12345678"});
    EXPECT_EQ(treeOf(out + "/ABC12345678"), treeOf(staging + "/ABC12345678"));
    // With a single device burnt, the disc's volume id is that device's name.
    EXPECT_EQ(volumeIdOf(iso), QStringLiteral("ABC12345678"));
}

TEST_F(DiscBurnTest, AllDevicesBecomeTopDirectoriesOfTheDisc)
{
    // The snapshot is taken before the leftover files are written, so the expected tree is the
    // original data plus the one hidden file added to it below.
    const QMap<QString, QByteArray> archived = treeOf(staging);
    // What runs going on leave beside the data: an import's lock, a file being fetched, a
    // staging set; the disc holds none of it. Other hidden files are data like any other.
    writeFile(staging + "/.ABC12345678.lock", "4242\nvelmor-cli\nhost\n");
    writeFile(staging + "/ABC12345678/.id.txt.part", "half");
    writeFile(staging + "/.XYZ1234567890.incoming-4242-1a/0001.fmr", "record");
    writeFile(staging + "/ABC12345678/.notatka", "kept");
    const QString iso = dir.filePath(QStringLiteral("all.iso"));
    // An empty device name burns every device folder, and the default callbacks report nothing.
    RunDiscBurn({staging, QString(), QString(), iso, false}, {});
    const QString out = extractIso(iso, dir.filePath(QStringLiteral("out")));
    // QDir::Hidden is part of the listing, so a hidden leftover folder on the disc would make this
    // comparison fail.
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"ABC12345678", "XYZ1234567890"}));
    QMap<QString, QByteArray> expected = archived;
    expected.insert(QStringLiteral("ABC12345678/.notatka"), "kept");
    EXPECT_EQ(treeOf(out), expected);
    // When all devices are burnt, the volume id is the fixed text "Wszystkie" instead of a device
    // name.
    EXPECT_EQ(volumeIdOf(iso), QStringLiteral("Wszystkie"));
}

TEST_F(DiscBurnTest, FailedOrStoppedBurnLeavesTheOldImageAndNoTemporaryFiles)
{
    const QString iso = dir.filePath(QStringLiteral("keep.iso"));
    // The old content makes any overwrite or truncation by a failed run visible.
    writeFile(iso, "stary obraz");

    // Stopped before the write begins, and stopped while it runs.
    for (const bool beforeStart : {true, false}) {
        CancelToken cancel;
        if (beforeStart)
            cancel.cancel();
        TBurnCallbacks callbacks;
        callbacks.Cancel = &cancel;
        // When cancel was not set in advance, the first progress report sets it, which stops the
        // burn while the write is running.
        callbacks.OnProgress = [&cancel](qint64, qint64) { cancel.cancel(); };
        EXPECT_THROW(RunDiscBurn({staging, QString(), QString(), iso, false}, callbacks), EAbort) << beforeStart;
        EXPECT_EQ(readFile(iso), QByteArray("stary obraz"));
    }

    // A device name that is not a listed device folder is refused before anything is written.
    for (const char *device : {"../CDData", "ABC1234567", "QQQ12345678"})
        EXPECT_THROW(RunDiscBurn({staging, QString::fromLatin1(device), QString(), iso, false}, {}), Exception)
            << device;
    EXPECT_EQ(readFile(iso), QByteArray("stary obraz"));
    // Only keep.iso is listed, so no temporary or partial image was left beside it. The folders
    // CDData and out are not files and do not appear.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.iso"});

    // A successful burn replaces it whole.
    RunDiscBurn({staging, QStringLiteral("XYZ1234567890"), QString(), iso, false}, {});
    EXPECT_EQ(treeOf(extractIso(iso, dir.filePath("out")) + "/XYZ1234567890"), treeOf(staging + "/XYZ1234567890"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.iso"});
}

TEST_F(DiscBurnTest, UnwritableImageTargetEndsWithThePlatformMessage)
{
    // The image is aimed into the folder "brak", which does not exist.
    const QString iso = dir.filePath(QStringLiteral("brak/obraz.iso"));
    try {
        RunDiscBurn({staging, QString(), QString(), iso, false}, {});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Nie można zapisać pliku ") + iso + ": "))
            << e.message().toStdString();
        // The message must be longer than the fixed prefix, the path and ": ", so some platform
        // text has to follow them.
        EXPECT_GT(e.message().size(), QString("Nie można zapisać pliku " + iso + ": ").size());
    }
    // The failed burn must not have created the missing folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("brak")));
}

TEST_F(DiscBurnTest, BurnToAMissingRecorderSaysSo)
{
    try {
        // No image path is given, and the recorder address points at no drive. The run is expected
        // to fail while the recorder is being set up.
        RunDiscBurn({staging, QString(), QStringLiteral("/dev/sr97"), QString(), false}, {});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Nie powiodła się inicjalizacja IDiscRecorder2."));
    }
}
