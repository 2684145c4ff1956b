// The communication log: file name, entry layout, start/stop rules and an unwritable folder.
#include "common/logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

using namespace velmor;

namespace {
// A fixed clock value, so file names and entry stamps are predictable.
const QDateTime kStart(QDate(2026, 12, 9), QTime(15, 32, 16, 123));

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Logger, FileNameHasGraveAccentsBetweenTimeParts)
{
    // Day-month-year, then hours, minutes, seconds and milliseconds joined by grave accents, each
    // zero-padded: 6 ms becomes 006.
    EXPECT_EQ(TLogger::FileNameFor(kStart), QStringLiteral("Velmor 09-12-2026 15`32`16`123.log"));
    EXPECT_EQ(TLogger::FileNameFor(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6))),
              QStringLiteral("Velmor 02-01-2025 03`04`05`006.log"));
}

TEST(Logger, EntriesMatchExpectedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TLogger log;
    log.setClock([] { return kStart; });
    log.Start(dir.filePath(QStringLiteral("logs/nested"))); // folder chain created, separator added
    ASSERT_TRUE(log.IsActive());
    EXPECT_EQ(log.LogName(), dir.filePath(QStringLiteral("logs/nested/Velmor 09-12-2026 15`32`16`123.log")));

    // The entries cover a sent frame with control bytes, a received frame with a byte above 127, a
    // named entry with bytes and one with text ending in CR LF. The file must match the stored
    // sample byte for byte.
    log.LogWrite(QByteArray("\x1bP#u\x1b\\"));
    log.LogRead(QByteArray("\xb9{"));
    log.Log(QStringLiteral("ECopyGetFile"), "before write");
    log.Log(QStringLiteral("exception"), QStringLiteral("Błąd zapisu: \r\n"));
    // Flushed per entry: the file holds everything before Stop.
    EXPECT_EQ(readAll(log.LogName()), readAll(QStringLiteral(VELMOR_TEST_DATA "/log_entries.log")));
    log.Stop();
    EXPECT_FALSE(log.IsActive());
}

TEST(Logger, StartTwiceKeepsFileAndRestartBeginsNewOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDateTime clock = kStart;
    TLogger log;
    log.setClock([&clock] { return clock; });
    // A trailing separator and none must lead to the same folder.
    log.Start(dir.path() + QLatin1Char('/'));
    const QString first = log.LogName();
    log.Log(QStringLiteral("a"), "1");
    clock = clock.addSecs(1);
    // A Start while already active keeps the open file, even though the clock moved one second.
    log.Start(dir.path());
    EXPECT_EQ(log.LogName(), first);
    log.Log(QStringLiteral("b"), "2");
    // Both entries went to the first file, one line each.
    EXPECT_EQ(readAll(first).count('\n'), 2);

    log.Stop();
    // After Stop, logging calls write nothing.
    log.Log(QStringLiteral("off"), "ignored");
    // The clock moved, so the restart builds a new name and opens a second file; the first keeps
    // its two lines.
    log.Start(dir.path());
    EXPECT_NE(log.LogName(), first);
    log.Log(QStringLiteral("c"), "3");
    EXPECT_EQ(readAll(first).count('\n'), 2);
    EXPECT_EQ(readAll(log.LogName()).count('\n'), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(Logger, UnwritableFolderLeavesLoggingOff)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // A folder under a plain file cannot be created, and an empty folder name gives no place to
    // write. In both cases the constructor leaves logging off, and the calls below must neither
    // fail nor create anything.
    for (const QString &folder : {dir.filePath(QStringLiteral("file/sub")), QString()}) {
        TLogger log(true, folder);
        EXPECT_FALSE(log.IsActive()) << folder.toStdString();
        log.Log(QStringLiteral("x"), "y");
        log.LogWrite("z");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("file")});

    // With the flag false, logging stays off even for a writable folder.
    TLogger off(false, dir.path());
    EXPECT_FALSE(off.IsActive());
}

TEST(Logger, WorkerThreadsWriteWholeLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TLogger log(true, dir.path());
    ASSERT_TRUE(log.IsActive());
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads write 25 entries each into one logger, 100 entries in all.
        threads << QThread::create([&log, t] {
            for (int i = 0; i < 25; ++i)
                log.LogWrite(QByteArray("thread ") + QByteArray::number(t) + " frame " + QByteArray::number(i));
        });
        threads.last()->start();
    }
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    log.Stop();
    const QList<QByteArray> lines = readAll(log.LogName()).split('\n');
    ASSERT_EQ(lines.size(), 101); // 100 entries and the empty tail
    // Each line must be a whole entry: a millisecond stamp in brackets, the send arrow with two
    // spaces, the text and CR. Any interleaving between threads breaks the match.
    const QRegularExpression entry(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] ->  thread \\d frame \\d+\\r$"));
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(entry.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].constData();
}
