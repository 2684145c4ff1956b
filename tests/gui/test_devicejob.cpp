/*
 * Tests TDeviceJob, which runs a work function on another thread and reports its status, progress,
 * cancellation and final result to the GUI thread through signals. RunToEnd starts a job and
 * connects to its signals. It lets the caller act on the job while it runs, then spins the event
 * loop until finished arrives and the job object has deleted itself. ProgressSeen injects a clock
 * so the test controls how progress reports are thinned before they reach the GUI.
 */
#include "gui_env.h"

#include "devicejob.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <QTest>

using namespace velmor;
using namespace velmor::gui;

namespace {

// Runs the work to its end and returns the result the job reported.
TDeviceJob::TResult RunToEnd(TDeviceJob::TWork work, QStringList *statuses = nullptr,
                             std::function<void(TDeviceJob &)> whileRunning = {})
{
    TDeviceJob *job = TDeviceJob::Start(std::move(work));
    // The QPointer becomes null once the job deletes itself, and the second wait below depends on
    // that.
    QPointer<TDeviceJob> alive(job);
    TDeviceJob::TResult result;
    bool done = false;
    // The result is copied inside the finished handler because the job deletes itself afterwards.
    // With the job as context, the connection is dropped together with the job.
    QObject::connect(job, &TDeviceJob::finished, job, [&]() { result = job->Result(); done = true; });
    if (statuses)
        QObject::connect(job, &TDeviceJob::statusChanged, job, [statuses](const QString &t) { *statuses << t; });
    // whileRunning is called right after Start, so it can act on a job that is still running, for
    // example to cancel it.
    if (whileRunning)
        whileRunning(*job);
    // qWaitFor processes events, and this is what delivers the signals coming from the worker
    // thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 30000)) << "the job deletes itself";
    return result;
}

} // namespace

TEST(DeviceJob, OutcomesAndMessagesComeFromTheWorker)
{
    QStringList statuses;
    const Qt::HANDLE guiThread = QThread::currentThreadId();
    Qt::HANDLE workThread = nullptr;
    auto ok = RunToEnd(
        [&](TDeviceJob::TContext &c) {
            workThread = QThread::currentThreadId();
            c.status(QStringLiteral("Odczyt"));
        },
        &statuses);
    EXPECT_EQ(ok.Outcome, TDeviceJob::TOutcome::Ok);
    // The work ran on a thread other than the GUI thread.
    EXPECT_NE(workThread, guiThread);
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Odczyt")});

    // A thrown Exception becomes Failed and carries its message. Any other thrown value, such as
    // the int below, is also reported as Failed.
    auto failed = RunToEnd([](TDeviceJob::TContext &) { throw Exception(QStringLiteral("Brak komunikacji")); });
    EXPECT_EQ(failed.Outcome, TDeviceJob::TOutcome::Failed);
    EXPECT_EQ(failed.Message, QStringLiteral("Brak komunikacji"));

    auto odd = RunToEnd([](TDeviceJob::TContext &) { throw 42; });
    EXPECT_EQ(odd.Outcome, TDeviceJob::TOutcome::Failed);
}

TEST(DeviceJob, CancelReachesTheTokenAndTheHandler)
{
    bool handlerRan = false;
    auto result = RunToEnd(
        [](TDeviceJob::TContext &c) {
            // The work polls the cancel token. Because the job was cancelled, the exception it
            // then throws yields Cancelled rather than Failed.
            while (!c.cancel().isCancelled())
                QThread::msleep(2);
            throw Exception(QStringLiteral("Przerwano"));
        },
        nullptr,
        [&](TDeviceJob &job) {
            // The handler is set before Cancel, and handlerRan proves that Cancel invoked it.
            job.SetCancelHandler([&] { handlerRan = true; });
            job.Cancel();
        });
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(result.Outcome, TDeviceJob::TOutcome::Cancelled);
}

namespace {

// The positions a job's progress reached the GUI with, the throttle timed by clock.
QList<qint64> ProgressSeen(TDeviceJob::TWork work, TMsClock clock)
{
    QList<qint64> seen;
    bool done = false;
    TDeviceJob *job = TDeviceJob::Start(std::move(work), nullptr, std::move(clock));
    QObject::connect(job, &TDeviceJob::progressChanged, job, [&](qint64 p, qint64) { seen << p; });
    QObject::connect(job, &TDeviceJob::finished, job, [&] { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    return seen;
}

} // namespace

TEST(DeviceJob, ProgressIsThinnedByPercentAndTimeButTheEndAlwaysArrives)
{
    // The clock stands still: one event at the first position of every percent.
    const QList<qint64> frozen = ProgressSeen(
        [](TDeviceJob::TContext &c) {
            // With the clock stuck at 0 no report passes on time alone. Of the 100001 positions,
            // only the first of each percent goes out: 0, 1000, and so on up to 100000, 101
            // reports in all.
            for (qint64 i = 0; i <= 100000; ++i)
                c.progress(i, 100000);
        },
        [] { return qint64(0); });
    ASSERT_EQ(frozen.size(), 101);
    for (int p = 0; p <= 100; ++p)
        EXPECT_EQ(frozen[p], p * 1000);

    // Within one percent a position goes out once 100 ms have passed since the last one,
    // and the end goes out at once.
    auto now = std::make_shared<std::atomic<qint64>>(0);
    // The steps are (time, position) against a total of 1000. (0,1) goes out as the first. (99,2)
    // is only 99 ms later and still in 0 percent, so it is held. (100,3) is 100 ms after the last
    // report and goes out. (199,4) is held, and (200,5) goes out. (200,1000) is the end and goes
    // out at once. The shared atomic lets the worker move the clock that the throttle reads.
    const QList<qint64> timed = ProgressSeen(
        [now](TDeviceJob::TContext &c) {
            const struct
            {
                qint64 at, position;
            } steps[] = {{0, 1}, {99, 2}, {100, 3}, {199, 4}, {200, 5}, {200, 1000}};
            for (const auto &s : steps) {
                now->store(s.at);
                c.progress(s.position, 1000);
            }
        },
        [now] { return now->load(); });
    EXPECT_EQ(timed, (QList<qint64>{1, 3, 5, 1000}));
}
