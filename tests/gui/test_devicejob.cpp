#include "gui_env.h"

#include "devicejob.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>
#include <QTest>

using namespace velmor;
using namespace velmor::gui;

namespace {

// Runs the work to its end and returns the result the job reported.
TDeviceJob::TResult RunToEnd(TDeviceJob::TWork work, QStringList *statuses = nullptr,
                             std::function<void(TDeviceJob &)> whileRunning = {})
{
    TDeviceJob *job = TDeviceJob::Start(std::move(work));
    QPointer<TDeviceJob> alive(job);
    TDeviceJob::TResult result;
    bool done = false;
    QObject::connect(job, &TDeviceJob::finished, job, [&]() { result = job->Result(); done = true; });
    if (statuses)
        QObject::connect(job, &TDeviceJob::statusChanged, job, [statuses](const QString &t) { *statuses << t; });
    if (whileRunning)
        whileRunning(*job);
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
    EXPECT_NE(workThread, guiThread);
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Odczyt")});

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
            while (!c.cancel().isCancelled())
                QThread::msleep(2);
            throw Exception(QStringLiteral("Przerwano"));
        },
        nullptr,
        [&](TDeviceJob &job) {
            job.SetCancelHandler([&] { handlerRan = true; });
            job.Cancel();
        });
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(result.Outcome, TDeviceJob::TOutcome::Cancelled);
}

TEST(DeviceJob, ProgressIsThinnedButTheEndAlwaysArrives)
{
    qint64 last = -1;
    int count = 0;
    TDeviceJob *job = TDeviceJob::Start([](TDeviceJob::TContext &c) {
        for (qint64 i = 0; i <= 100000; ++i)
            c.progress(i, 100000);
    });
    bool done = false;
    QObject::connect(job, &TDeviceJob::progressChanged, job, [&](qint64 p, qint64) { last = p; ++count; });
    QObject::connect(job, &TDeviceJob::finished, job, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    EXPECT_EQ(last, 100000);
    EXPECT_LE(count, 202); // one per percent at most, plus the 100 ms ticks of a slow machine
}
