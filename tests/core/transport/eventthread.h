#pragma once
// Runs the device side of a test (servers, hub) on a thread with its own event loop, while the
// test thread makes blocking calls. setup() runs on that thread; its objects die with the loop.

#include <QObject>
#include <QThread>

#include <functional>
#include <future>
#include <memory>

class EventThread : public QThread
{
public:
    // setup returns the root object (deleted on that thread at the end), or nullptr on failure.
    explicit EventThread(std::function<QObject *()> setup) : m_setup(std::move(setup))
    {
        auto ready = m_ready.get_future();
        start();
        m_ok = ready.get();
    }
    ~EventThread() override
    {
        quit();
        wait();
    }
    bool ok() const { return m_ok; }

protected:
    void run() override
    {
        std::unique_ptr<QObject> root(m_setup());
        m_ready.set_value(root != nullptr);
        if (root)
            exec();
    }

private:
    std::function<QObject *()> m_setup;
    std::promise<bool> m_ready;
    bool m_ok = false;
};
