/*
 * Checks ReadWholeFile and UnreadableFileReason against a byte cap. A regular file no larger than
 * the cap is read whole, an empty file included. A FIFO, a link to the zero device, a file one
 * byte over MaxDocumentFileSize, a folder, a dangling link and a missing path each get a Polish
 * reason that names the path. ReadWholeFile throws an Exception whose message is exactly that
 * reason. The odd files come from the POSIX helpers in nonregularfiles_posix.h.
 */
#include "common/errors.h"
#include "common/filereading.h"
#include "nonregularfiles_posix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmor;

TEST(ReadWholeFile, ReadsARegularFileWithinTheCap)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.txt"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    f.close();
    // The cap is inclusive: a ten-byte file passes a cap of 10, and the empty reason means the
    // file is readable.
    EXPECT_EQ(ReadWholeFile(name, 10), QByteArray("0123456789"));
    EXPECT_TRUE(UnreadableFileReason(name, 10).isEmpty());
    // One byte over the cap is refused before it is read.
    EXPECT_THROW(ReadWholeFile(name, 9), Exception);
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    // A zero-length file reads as an empty array, not as an error.
    ASSERT_TRUE(test::MakeSparseFile(empty, 0));
    EXPECT_EQ(ReadWholeFile(empty, 10), QByteArray());
}

// Whatever is not a regular file within the cap is refused without waiting and without
// reading, with a Polish reason naming it.
TEST(ReadWholeFile, RefusesWhatIsNotARegularFileOrTooLarge)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.txt"));
    const QString zero = dir.filePath(QStringLiteral("zero.txt"));
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.txt"));
    ASSERT_TRUE(test::MakeFifo(pipe));
    // A link to a device that never reaches end of file must be refused from its type; reading it
    // would not finish.
    ASSERT_TRUE(test::LinkToZeroDevice(zero));
    // One byte over the document cap is enough to trigger the size reason.
    ASSERT_TRUE(test::MakeSparseFile(huge, MaxDocumentFileSize + 1));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The link points at a name that was never created, so it dangles and is reported like a
    // missing file.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing")), dangling));
    const struct
    {
        QString file;
        const char *reason;
    } cases[] = {
        {pipe, "nie jest zwykłym plikiem"},
        {zero, "nie jest zwykłym plikiem"},
        {huge, "jest za duży"},
        {folder, "jest katalogiem"},
        {dangling, "nie istnieje"},
        {dir.filePath(QStringLiteral("missing.txt")), "nie istnieje"},
    };
    for (const auto &c : cases) {
        const QString reason = UnreadableFileReason(c.file, MaxDocumentFileSize);
        // The reason must contain both the full path and its phrase, so an operator can tell which
        // file failed and why.
        EXPECT_TRUE(reason.contains(c.file) && reason.contains(QString::fromUtf8(c.reason))) << qPrintable(reason);
        try {
            ReadWholeFile(c.file, MaxDocumentFileSize);
            ADD_FAILURE() << "read " << qPrintable(c.file);
        } catch (const Exception &e) {
            // Comparing the two texts keeps the thrown message and the query function in step for
            // every case.
            EXPECT_EQ(e.message(), reason);
        }
    }
}
