// The window program as the desktop starts it: two real processes of `velmor`, the later
// one started with a file. Each process writes its window listing to the file named by
// VELMOR_WINDOW_LIST once it has opened what it was given.
#include "waiting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using velmor::test::WaitFor;

namespace {

constexpr int kStartMs = 120000; // a sanitizer build of the whole program on a busy machine

class WindowProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(program())) << "velmor not built";
        ASSERT_TRUE(runtime.isValid() && work.isValid());
        QFile file(work.filePath(QStringLiteral("raport dzienny.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RAPORT DOBOWY\r\n");
    }

    static QString program() { return QStringLiteral(VELMOR_BIN_DIR "/velmor"); }

    // Starts `velmor args` in the work folder; the user's runtime folder is the test's own,
    // so that the socket is too.
    std::unique_ptr<QProcess> start(const QString &listName, const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("VELMOR_WINDOW_LIST"), work.filePath(listName));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(work.path());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program(), args);
        EXPECT_TRUE(p->waitForStarted(kStartMs));
        return p;
    }

    QString listing(const QString &listName) const
    {
        QFile f(work.filePath(listName));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool waitForListing(const QString &listName, const QString &line) const
    {
        return WaitFor([&]() { return listing(listName).split(QLatin1Char('\n')).contains(line); }, kStartMs);
    }

    // The text view of the file, as the listing names it.
    QString textViewLine() const
    {
        return QStringLiteral("  podokno: velmor::gui::TQorSBTextViewForm \"%1\"")
            .arg(work.filePath(QStringLiteral("raport dzienny.txt")));
    }

    // Still running, not ended since it started.
    static bool running(QProcess &p) { return !p.waitForFinished(0) && p.state() == QProcess::Running; }

    static void stop(QProcess &p)
    {
        p.kill();
        p.waitForFinished(kStartMs);
    }

    QTemporaryDir runtime;
    QTemporaryDir work;
};

const QString kMainWindowLine = QStringLiteral("okno: velmor::gui::TQorSBMainForm \"TALVERO Velmor 2.6.1\"");

} // namespace

TEST_F(WindowProgramTest, LaterStartHandsItsFileToTheRunningProgramAndEnds)
{
    const std::unique_ptr<QProcess> first = start(QStringLiteral("first.txt"), {});
    ASSERT_TRUE(waitForListing(QStringLiteral("first.txt"), kMainWindowLine)) << "the first program did not start";

    // A relative name, as a shell gives it: the running program opens the same file.
    const std::unique_ptr<QProcess> second = start(QStringLiteral("second.txt"), {QStringLiteral("raport dzienny.txt")});
    ASSERT_TRUE(second->waitForFinished(kStartMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitForListing(QStringLiteral("first.txt"), textViewLine())) << qPrintable(listing("first.txt"));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("second.txt")))) << "the later start opened a window";
    EXPECT_TRUE(running(*first));
    stop(*first);
}

TEST_F(WindowProgramTest, SocketOfACrashedProgramIsTakenOver)
{
    const std::unique_ptr<QProcess> crashed = start(QStringLiteral("crashed.txt"), {});
    ASSERT_TRUE(waitForListing(QStringLiteral("crashed.txt"), kMainWindowLine));
    stop(*crashed);
    ASSERT_TRUE(QFileInfo::exists(runtime.filePath(QStringLiteral("velmor.socket")))) << "no socket left behind";

    const std::unique_ptr<QProcess> next = start(QStringLiteral("next.txt"), {QStringLiteral("raport dzienny.txt")});
    EXPECT_TRUE(waitForListing(QStringLiteral("next.txt"), textViewLine())) << qPrintable(listing("next.txt"));
    EXPECT_TRUE(running(*next));
    // The socket is the new program's now: a start after it hands over to it.
    const std::unique_ptr<QProcess> third = start(QStringLiteral("third.txt"), {});
    ASSERT_TRUE(third->waitForFinished(kStartMs));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("third.txt")))) << "the third start opened a window";
    stop(*next);
}
