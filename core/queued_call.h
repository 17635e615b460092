#pragma once

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace varn {

#if defined(__SANITIZE_THREAD__)
#define VARN_QUEUED_CALL_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARN_QUEUED_CALL_HANDOVER 1
#endif
#endif

// Qt's event queue hands a queued call to the receiving thread under Qt's own
// lock, which the thread sanitizer cannot see (Qt is not built with it). In
// sanitizer builds both sides also pass through this mutex, so everything
// the caller wrote before posting is visibly ordered before the call, and the
// tool checks the real hand-over instead of reporting what rides on it. Other
// builds leave it out: Qt's lock already orders the hand-over, and the
// delivering threads post blocks here under their device locks.
#ifdef VARN_QUEUED_CALL_HANDOVER
inline std::mutex& queued_call_handover()
{
    static std::mutex m;
    return m;
}
#endif

// Queues `f` on `target`'s thread.
template <class F>
void post_queued(QObject* target, F f)
{
#ifdef VARN_QUEUED_CALL_HANDOVER
    const std::lock_guard lock(queued_call_handover());
    QMetaObject::invokeMethod(
        target,
        [f = std::move(f)]() mutable {
            { const std::lock_guard seen(queued_call_handover()); }
            f();
        },
        Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(target, std::move(f), Qt::QueuedConnection);
#endif
}

// Runs `f` on `target`'s thread and waits for it (at once when called there).
// The answer comes back under a plain mutex the thread sanitizer follows (a
// std::promise hands it over inside the standard library's call_once), kept
// with the call itself rather than on the waiter's stack.
template <class F>
void run_queued_and_wait(QObject* target, F f)
{
    if (QThread::currentThread() == target->thread()) {
        f();
        return;
    }
    struct answer
    {
        std::mutex m;
        std::condition_variable answered;
        bool done = false;
    };
    const auto state = std::make_shared<answer>();
    post_queued(target, [state, f = std::move(f)]() mutable {
        f();
        const std::lock_guard lock(state->m);
        state->done = true;
        state->answered.notify_all();
    });
    std::unique_lock lock(state->m);
    state->answered.wait(lock, [&] { return state->done; });
}

} // namespace varn
