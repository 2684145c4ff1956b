#pragma once
// Set by the GUI's Esc or the CLI's Ctrl-C, polled by device exchanges before every packet.

#include <atomic>

namespace velmor {

class CancelToken
{
public:
    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    void reset() { m_cancelled.store(false, std::memory_order_release); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_cancelled{false};
};

} // namespace velmor
