#pragma once

#include "core/analog_data.h"
#include "core/device.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace varn::test {

// A device with `inputs` input channels at `rate`, for a delivery thread to
// feed.
inline std::unique_ptr<device> make_device(int inputs = 2, double rate = 1000.0)
{
    auto dev = std::make_unique<device>(nullptr);
    for (int i = 0; i < inputs; ++i) {
        auto in = new analog_data(static_cast<data_model_node*>(dev.get()), false);
        in->set_rate(rate);
        dev->add_ai(in);
    }
    return dev;
}

// Delivers blocks the way an acquisition object does, on a thread of its
// own: under the device lock, every input in list order, then the notice.
class delivery_thread
{
public:
    explicit delivery_thread(device& dev, size_t block = 64)
        : _block(block)
        , _thread([this, &dev] { run(dev); })
    {
    }
    ~delivery_thread()
    {
        _running = false;
        _thread.join();
    }
    void wait_for(int blocks) const
    {
        const int target = _blocks.load() + blocks;
        while (_blocks.load() < target)
            std::this_thread::yield();
    }

private:
    void run(device& dev)
    {
        std::vector<double> samples(_block);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = double(i);
        while (_running) {
            dev.lock_ai();
            for (size_t i = 0; auto in = dev.ai(i); ++i) {
                in->assign(samples.begin(), samples.end());
                in->set_data(in->begin(), in->end());
            }
            dev.emit_received_data();
            dev.unlock_ai();
            _blocks.fetch_add(1);
            // A device delivers a block every few milliseconds. Without a
            // pause this thread would take the lock straight back each time,
            // and the other side would hardly ever get it.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    const size_t _block;
    std::atomic<bool> _running{true};
    std::atomic<int> _blocks{0};
    std::thread _thread;
};

} // namespace varn::test
