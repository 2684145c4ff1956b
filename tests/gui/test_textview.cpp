#include "gui_env.h"
#include "waiting.h"

#include "textload.h"
#include "textviewform.h"

#include "common/codepage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmor;
using namespace velmor::gui;

namespace {

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

} // namespace

TEST(TextLoad, PlainCp1250TextIsShownWhole)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "0001.txt", toCp1250(QStringLiteral("Zażółć gęślą jaźń\r\nPARAGON FISKALNY\r\n")));
    const TLoadedText t = LoadTextFile(path);
    EXPECT_EQ(t.text, QStringLiteral("Zażółć gęślą jaźń\nPARAGON FISKALNY\n"));
    EXPECT_FALSE(t.binary);
    EXPECT_FALSE(t.truncated);
    EXPECT_TRUE(LoadNote(t).isEmpty());
}

TEST(TextLoad, LimitsBinaryAndLongLinesAreStated)
{
    QTemporaryDir dir;
    TTextLoadLimits limits;
    limits.maxTextBytes = 1000;
    limits.maxBinaryBytes = 64;
    limits.maxLineLength = 100;

    const TLoadedText big = LoadTextFile(WriteFile(dir, "big.txt", QByteArray(5000, 'a')), limits);
    EXPECT_TRUE(big.truncated);
    EXPECT_EQ(big.shownBytes, 1000);
    EXPECT_TRUE(big.linesBroken);
    EXPECT_EQ(big.text.count(QLatin1Char('\n')), 9); // ten pieces of 100
    EXPECT_TRUE(LoadNote(big, limits).contains(QStringLiteral("pokazano tylko początek")));
    EXPECT_TRUE(LoadNote(big, limits).contains(QStringLiteral("podzielono")));

    QByteArray bin("\x00\x01\x02\xFFRozmiar linii:", 18);
    const TLoadedText b = LoadTextFile(WriteFile(dir, "karta.ecb", bin.repeated(10)), limits);
    EXPECT_TRUE(b.binary);
    EXPECT_TRUE(b.truncated);
    EXPECT_TRUE(b.text.startsWith(QStringLiteral("00000000  00 01 02 FF")));
    EXPECT_EQ(b.text.count(QLatin1Char('\n')), 4); // 64 bytes, 16 a line
    EXPECT_TRUE(LoadNote(b, limits).contains(QStringLiteral("Plik binarny")));

    const TLoadedText missing = LoadTextFile(dir.filePath("brak.txt"));
    EXPECT_FALSE(missing.error.isEmpty());
    EXPECT_TRUE(LoadNote(missing).startsWith(QStringLiteral("Nie można odczytać pliku")));
}

TEST(TextLoad, BinaryDetection)
{
    EXPECT_FALSE(LooksBinary(QByteArray()));
    EXPECT_FALSE(LooksBinary("RAPORT DOBOWY\r\n\tSUMA PTU 12,34\r\n\x1A"));
    EXPECT_TRUE(LooksBinary(QByteArray("abc\0def", 7)));
    EXPECT_TRUE(LooksBinary(QByteArray(50, '\x01') + QByteArray(50, 'a')));
}

// A large binary file opens without stopping the window: LoadFile returns at once, the
// window keeps processing events, and the result says what was left out.
TEST(TextView, LargeBinaryFileDoesNotBlockTheWindow)
{
    QTemporaryDir dir;
    QByteArray data(48 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < data.size(); i += 4096)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    const QString path = WriteFile(dir, "pamiec.bin", data);

    TQorSBTextViewForm view;
    view.show();
    QSignalSpy loaded(&view, &TQorSBTextViewForm::loaded);
    view.LoadFile(path);
    // Back before the file was read: the window says it is loading and shows nothing yet.
    EXPECT_TRUE(view.isLoading());
    EXPECT_TRUE(view.noteText().startsWith(QStringLiteral("Wczytywanie")));
    EXPECT_TRUE(view.editor()->toPlainText().isEmpty());
    EXPECT_EQ(loaded.count(), 0);
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_FALSE(view.isLoading());
    EXPECT_TRUE(view.noteText().contains(QStringLiteral("Plik binarny")));
    EXPECT_TRUE(view.noteText().contains(QStringLiteral("pokazano tylko początek")));
    EXPECT_LE(view.editor()->blockCount(), TTextLoadLimits().maxBinaryBytes / 16 + 1);
}

TEST(TextView, LargeTextFileIsCappedAndReadOnly)
{
    QTemporaryDir dir;
    QByteArray line("0001 PARAGON FISKALNY            12,34 A\r\n");
    const QString path = WriteFile(dir, "duzy.txt", line.repeated(300000)); // about 12 MB

    TQorSBTextViewForm view;
    QSignalSpy loaded(&view, &TQorSBTextViewForm::loaded);
    view.LoadFile(path);
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_TRUE(view.editor()->isReadOnly());
    EXPECT_EQ(view.editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(view.noteText().contains(QStringLiteral("pokazano tylko początek")));
    EXPECT_TRUE(view.editor()->toPlainText().startsWith(QStringLiteral("0001 PARAGON FISKALNY")));
}

namespace {

// A named pipe the test writes: a view's reader waits in it, so the test decides when the
// read may go on, and sees when the reader has let go of the file.
class FeedPipe
{
public:
    explicit FeedPipe(const QString &path) : m_path(path)
    {
        m_ok = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    ~FeedPipe() { closeWriter(); }
    bool ok() const { return m_ok; }
    QString path() const { return m_path; }

    // Opens the writing end once a reader has the pipe open.
    bool waitForReader()
    {
        return velmor::test::WaitFor([this] {
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
            return m_fd >= 0;
        });
    }
    // Less than the pipe holds, so this never waits; more than the reader's first look.
    bool feed() const
    {
        const QByteArray zeros(32 * 1024, '\0');
        return ::write(m_fd, zeros.constData(), size_t(zeros.size())) == zeros.size();
    }
    // The pipe has not ended: only the reader giving up closes its end.
    bool waitUntilReaderClosed() const
    {
        return velmor::test::WaitFor([this] {
            pollfd p{m_fd, POLLOUT, 0};
            return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
        });
    }
    void closeWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    bool m_ok = false;
    int m_fd = -1;
};

// Small enough that the first look at the file needs only part of what FeedPipe::feed gives.
TTextLoadLimits SmallSniff()
{
    TTextLoadLimits limits;
    limits.sniffBytes = 512;
    return limits;
}

// Waits until the reader threads started since `before` have ended and what they left in the
// event queue has been handled.
bool WaitForReadersToEnd(int before)
{
    const bool ended = QTest::qWaitFor([before] { return velmor::test::ThreadCount() <= before; },
                                       velmor::test::kHangGuardMs);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ended;
}

} // namespace

// A window closed while its reader is inside the file: the reader stops without reading on,
// and its finish, arriving after the window is gone, touches nothing.
TEST(TextView, ClosingDuringLoadIsSafe)
{
    QTemporaryDir dir;
    FeedPipe pipe(dir.filePath(QStringLiteral("pamiec.bin")));
    ASSERT_TRUE(pipe.ok());
    const int threadsBefore = velmor::test::ThreadCount();

    auto *view = new TQorSBTextViewForm(nullptr, SmallSniff());
    QSignalSpy loaded(view, &TQorSBTextViewForm::loaded);
    view->LoadFile(pipe.path());
    ASSERT_TRUE(pipe.waitForReader());
    delete view;
    ASSERT_TRUE(pipe.feed());
    EXPECT_TRUE(pipe.waitUntilReaderClosed());
    pipe.closeWriter();
    EXPECT_TRUE(WaitForReadersToEnd(threadsBefore));
    EXPECT_EQ(loaded.count(), 0);
}

// A second file opened while the first is still being read: the first read's late result
// never replaces the second file on screen.
TEST(TextView, ReplacedLoadNeverShows)
{
    QTemporaryDir dir;
    FeedPipe pipe(dir.filePath(QStringLiteral("pierwszy.bin")));
    ASSERT_TRUE(pipe.ok());
    const QString second = WriteFile(dir, QStringLiteral("drugi.txt"), "DRUGI PLIK\r\n");
    const int threadsBefore = velmor::test::ThreadCount();

    TQorSBTextViewForm view(nullptr, SmallSniff());
    QSignalSpy loaded(&view, &TQorSBTextViewForm::loaded);
    view.LoadFile(pipe.path());
    ASSERT_TRUE(pipe.waitForReader());
    view.LoadFile(second);
    ASSERT_TRUE(loaded.wait(velmor::test::kHangGuardMs));

    ASSERT_TRUE(pipe.feed());
    EXPECT_TRUE(pipe.waitUntilReaderClosed());
    pipe.closeWriter();
    EXPECT_TRUE(WaitForReadersToEnd(threadsBefore));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(view.editor()->toPlainText(), QStringLiteral("DRUGI PLIK\n"));
    EXPECT_EQ(view.fileName(), second);
    EXPECT_FALSE(view.isLoading());
}
