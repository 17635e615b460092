#pragma once

#include <QtCore/QThread>

#include <atomic>

namespace varn::hw {

// QThread::wait() synchronises inside QtCore, out of sight of thread
// sanitizer builds. The fence carries the end of a thread's work over to the
// thread that waited for it, so that tearing down after the wait is seen as
// ordered.
class join_fence
{
public:
    // Attach after every other connection to the thread's `finished`.
    void attach(QThread* thread)
    {
        QObject::connect(thread, &QThread::finished, thread, [this] { _done.store(true, std::memory_order_release); },
                         Qt::DirectConnection);
    }
    void after_wait() const { (void)_done.load(std::memory_order_acquire); }

private:
    std::atomic<bool> _done{false};
};

} // namespace varn::hw
