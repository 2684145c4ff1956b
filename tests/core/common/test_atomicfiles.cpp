#include "common/atomicfiles.h"
#include "common/errors.h"

#include "fulldisk_posix.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace velmor;

namespace {
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The files under dir, hidden ones too, relative to it.
QStringList filesUnder(const QString &dir)
{
    QStringList names;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next().mid(dir.size() + 1);
    names.sort();
    return names;
}
} // namespace

TEST(TAtomicFileBatch, CommitsWholeFilesAndDropsAnUncommittedBatch)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("sub/b.txt");
    {
        TAtomicFileBatch batch;
        batch.add(a, "first");
        batch.add(b, "bee");
        batch.add(a, "second"); // the later content wins
        batch.commit();
    }
    EXPECT_EQ(readAll(a), "second");
    EXPECT_EQ(readAll(b), "bee");
    {
        TAtomicFileBatch batch;
        batch.add(a, "never");
        // not committed: old content stays and no temporary file is left behind
    }
    EXPECT_EQ(readAll(a), "second");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

TEST(TAtomicFileBatch, UnwritableTargetRaisesAndKeepsOldFiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    TAtomicFileBatch first;
    first.add(a, "old");
    first.commit();
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TAtomicFileBatch batch;
    batch.add(a, "new");
    batch.add(dir.filePath("blocked/x.txt"), "cannot"); // a plain file stands where a folder should
    EXPECT_THROW(batch.commit(), Exception);
    EXPECT_EQ(readAll(a), "old");
}

// Each way of writing meets a full file system (a tmpfs where the test may mount one; else no
// byte may be written by this process at all): the write raises the error with the file's name
// and the system's reason, the old file keeps its bytes and no temporary file is left.
TEST(TFileWriter, AFullFileSystemKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir tmp;
    velmor::test::TFullDisk disk(tmp.filePath(QStringLiteral("disk")));
    const QString name = disk.dir() + QStringLiteral("/0001/0001.txt");
    WriteFileWhole(name, "stary", TFolders::Create);
    const QStringList before = filesUnder(disk.dir());
    const QByteArray big(100000, 'x');
    const struct
    {
        const char *what;
        std::function<void()> write;
    } writes[] = {
        {"large file", [&] { WriteFileWhole(name, big); }},
        {"small file", [&] { WriteFileWhole(name, "nowy"); }},
        {"many small writes",
         [&] {
             TFileWriter w(name);
             for (int i = 0; i < 1000; ++i)
                 w.write("linia\r\n");
             w.commit();
         }},
        {"batch",
         [&] {
             TAtomicFileBatch batch;
             batch.add(disk.dir() + QStringLiteral("/0001/0002.txt"), "drugi");
             batch.add(name, big);
             batch.commit();
         }},
        {"new folder", [&] { WriteFileWhole(disk.dir() + QStringLiteral("/0100/0100.txt"), big, TFolders::Create); }},
    };
    disk.fill();
    std::optional<velmor::test::TFileSizeLimit> limit;
    if (!disk.onTmpfs())
        limit.emplace();
    for (const auto &w : writes) {
        SCOPED_TRACE(w.what);
        try {
            w.write();
            ADD_FAILURE() << "the write reported success";
        } catch (const EFileWriteError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Błąd zapisu pliku ") + disk.dir() + QLatin1Char('/')))
                << qPrintable(e.message());
            EXPECT_TRUE(e.message().endsWith(QStringLiteral(": ") + disk.reason())) << qPrintable(e.message());
        }
        EXPECT_EQ(readAll(name), "stary");
    }
    limit.reset();
    disk.free();
    EXPECT_EQ(filesUnder(disk.dir()), before);
    WriteFileWhole(name, big);
    EXPECT_EQ(readAll(name), big);
}

TEST(TFileWriter, AnOutputInAMissingFolderIsRefusedWithItsReason)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath(QStringLiteral("brak/wynik.csv"));
    try {
        WriteFileWhole(name, "x");
        FAIL() << "written into a missing folder";
    } catch (const EFileWriteError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Błąd zapisu pliku %1: Nie ma takiego pliku ani katalogu").arg(name));
    }
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("brak"))));
}
