#pragma once

#include "hw/hw_export.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace varn::hw {

// A sleep that another thread can cut short: polling loops sleep through it
// and `stop` wakes them at once instead of waiting out the interval.
class VARN_HW_EXPORT sleeper
{
public:
    void sleep_ms(int ms) { sleep_for(std::chrono::milliseconds(ms)); }
    void sleep_for(std::chrono::microseconds time)
    {
        std::unique_lock lock(_mutex);
        _cv.wait_for(lock, time, [this] { return _woken; });
        _woken = false;
    }
    void wake()
    {
        {
            std::lock_guard lock(_mutex);
            _woken = true;
        }
        _cv.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _woken = false;
};

} // namespace varn::hw
