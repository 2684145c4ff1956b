#include "common/atomicfiles.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmor;

namespace {
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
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
