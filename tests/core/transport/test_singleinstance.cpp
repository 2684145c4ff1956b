// The hand-over between two starts of the window program, within one process: the later
// start runs on a thread of its own, as it would in a process of its own.
#include "transport/singleinstance.h"

#include "waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

using namespace velmor;
using velmor::test::WaitFor;
using TRole = TSingleInstance::TRole;

namespace {

// A later start with the files, on its own thread; its role once it has ended.
struct TLaterStart
{
    explicit TLaterStart(const QString &name, const QStringList &files)
        : thread(QThread::create([this, name, files]() {
              // The instance is built on the worker thread, so its sockets live on that thread and
              // not on the test's.
              TSingleInstance later(name);
              role = int(later.Start(files));
          }))
    {
        thread->start();
    }
    // Waiting here keeps the captured this valid until the thread's lambda has finished;
    // unique_ptr then deletes the thread.
    ~TLaterStart() { thread->wait(); }

    // It is declared before the thread, so it already holds -1 when the thread starts, and reads
    // as -1 until Start returns.
    std::atomic<int> role{-1};
    std::unique_ptr<QThread> thread;
};

// The bytes of a literal, NULs included.
template <qsizetype N>
QByteArray Bytes(const char (&literal)[N])
{
    // N - 1 drops the NUL the compiler appends to the literal, while embedded NULs stay in the
    // bytes.
    return QByteArray(literal, N - 1);
}

// Runs the event loop until the condition holds.
bool Serve(const std::function<bool()> &condition)
{
    // Events are processed on each poll, so the running instance on this thread can accept and
    // read connections. Without this, no later start would ever be answered.
    return WaitFor([&]() {
        QCoreApplication::processEvents();
        return condition();
    });
}

} // namespace

TEST(SingleInstance, MessagesRoundTripAndMalformedOnesAreDropped)
{
    const QStringList files = {QStringLiteral("/archiwum/ABC12345678/FMData/0001.fmr"),
                               QStringLiteral("/tmp/zażółć gęślą/raport.fp3")};
    // Both a list with non-ASCII paths and an empty list must parse back to what was sent.
    for (const QStringList &sent : {files, QStringList()}) {
        QStringList got;
        bool bad = true;
        EXPECT_TRUE(TSingleInstance::ParseMessage(TSingleInstance::Message(sent), got, bad));
        EXPECT_FALSE(bad);
        EXPECT_EQ(got, sent);
    }
    // Every proper beginning of a message waits for more.
    const QByteArray whole = TSingleInstance::Message(files);
    // Every proper prefix, the empty one included, reports incomplete without marking the message
    // bad, so a partial arrival is waited on rather than rejected.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        QStringList got;
        bool bad = true;
        EXPECT_FALSE(TSingleInstance::ParseMessage(whole.left(n), got, bad));
        EXPECT_FALSE(bad) << n;
    }
    const struct
    {
        QByteArray bytes;
        const char *why;
    } malformed[] = {
        {"GET / HTTP/1.0\r\n", "another protocol"},
        {"velmor-open 2 0\n", "another version"},
        {"velmor-open 1 -1\n", "a negative size"},
        {"velmor-open 1 4\nabcd", "a path not ended by NUL"},
        {Bytes("velmor-open 1 2\na\0b"), "more than announced"},
        {"velmor-open 1 99999999\n", "more than may be sent"},
        {"velmor-open 1 " + QByteArray(100, '1'), "a header line without end"},
    };
    for (const auto &m : malformed) {
        QStringList got;
        // bad starts false here and true above, so the test checks that ParseMessage writes the
        // flag in both directions.
        bool bad = false;
        EXPECT_FALSE(TSingleInstance::ParseMessage(m.bytes, got, bad)) << m.why;
        EXPECT_TRUE(bad) << m.why;
    }
}

TEST(SingleInstance, LaterStartHandsItsFilesToTheRunningOne)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("velmor.socket"));
    TSingleInstance running(name);
    // The first start on a free name becomes primary; the later starts below connect to it.
    ASSERT_EQ(running.Start({QStringLiteral("/a.fp3")}), TRole::Primary);
    QList<QStringList> received;
    QObject::connect(&running, &TSingleInstance::filesReceived,
                     [&received](const QStringList &files) { received << files; });

    // A client speaking nonsense is dropped and does not stop the next hand-over.
    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(stranger.waitForConnected(30000));
    stranger.write("GET / HTTP/1.0\r\n\r\n");
    stranger.flush();
    // The server must close the stranger's connection by itself; the test only keeps the event
    // loop running until that happens.
    EXPECT_TRUE(Serve([&]() { return stranger.state() == QLocalSocket::UnconnectedState; }));

    const QStringList files = {QStringLiteral("/tmp/zażółć/0001.fmr"), QStringLiteral("/tmp/b.ecb")};
    {
        TLaterStart later(name, files);
        // The thread ends before the signal is delivered through this thread's event loop, so both
        // conditions are awaited.
        ASSERT_TRUE(Serve([&]() { return later.thread->isFinished() && !received.isEmpty(); }));
        EXPECT_EQ(later.role, int(TRole::HandedOver));
    }
    {
        TLaterStart bare(name, {});
        // A start with no files still delivers one signal, bringing the count to two.
        ASSERT_TRUE(Serve([&]() { return bare.thread->isFinished() && received.size() == 2; }));
        EXPECT_EQ(bare.role, int(TRole::HandedOver));
    }
    EXPECT_EQ(received, (QList<QStringList>{files, {}}));
}

TEST(SingleInstance, SocketNobodyAnswersIsTakenOver)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("velmor.socket"));
    {
        // What a crashed program leaves: the name taken, nobody listening.
        QFile left(name);
        // An ordinary file occupies the socket's path, and Start must still end up primary.
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    TSingleInstance running(name);
    QString error;
    ASSERT_EQ(running.Start({}, &error), TRole::Primary) << qPrintable(error);
    QStringList received;
    QObject::connect(&running, &TSingleInstance::filesReceived,
                     [&received](const QStringList &files) { received = files; });
    TLaterStart later(name, {QStringLiteral("/x.fp3")});
    ASSERT_TRUE(Serve([&]() { return later.thread->isFinished() && !received.isEmpty(); }));
    EXPECT_EQ(later.role, int(TRole::HandedOver));
}

TEST(SingleInstance, WithoutAPlaceForTheSocketTheStartRunsAlone)
{
    QTemporaryDir dir;
    TSingleInstance start(dir.filePath(QStringLiteral("no/such/folder/velmor.socket")));
    QString error;
    // A socket path under a missing folder leaves the start running alone, with the reason written
    // to error.
    EXPECT_EQ(start.Start({}, &error), TRole::Alone);
    EXPECT_FALSE(error.isEmpty());
}
