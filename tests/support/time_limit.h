#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace varn::test {

// Runs `work` on a thread of its own and waits at most `limit` for it; true
// when it ended in time. A hang then fails its test instead of stalling the
// suite: the thread is left behind, so `work` must own everything it
// touches (build the objects under test inside it).
inline bool ends_within(std::chrono::milliseconds limit, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(limit) == std::future_status::ready;
}

// Runs the event loop until `done` holds or `ms` pass; true when it held.
inline bool wait_until(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Delivers what the event loop has pending, including deletions and what
// those deliveries post in turn (a zero timer whose timeout is queued takes
// two rounds). Round by round rather than for a span of time, so a loaded
// machine cannot leave half of a chain undelivered.
inline void settle_events(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace varn::test
