#pragma once

#include "core/device_lock.h"
#include "support/log_capture.h"
#include "support/time_limit.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <mutex>
#include <vector>

namespace varn::test {

// Records, on the delivering thread, every block of every input and how the
// device announced them.
struct block_recorder
{
    std::mutex mutex;
    std::vector<std::vector<double>> samples;
    std::vector<size_t> block_sizes;
    int announcements = 0;
    bool all_updated = true;

    device* dev;
    QMetaObject::Connection connection;

    explicit block_recorder(device* d)
        : dev(d)
    {
        samples.resize(size_t(dev->count_ai()));
        connection = QObject::connect(dev, &device::recieved_data, dev, [this](device* d) {
            std::lock_guard lock(mutex);
            ++announcements;
            const size_t n = d->ai(0)->size();
            block_sizes.push_back(n);
            for (int i = 0; i < d->count_ai(); ++i) {
                auto in = d->ai(size_t(i));
                all_updated = all_updated && in->size() == n;
                samples[size_t(i)].insert(samples[size_t(i)].end(), in->begin(), in->end());
            }
        }, Qt::DirectConnection);
    }
    ~block_recorder()
    {
        // No block is being delivered while the device lock is held.
        varn::device_lock lock(dev);
        QObject::disconnect(connection);
    }
    size_t frames()
    {
        std::lock_guard lock(mutex);
        return samples.empty() ? 0 : samples[0].size();
    }
};

} // namespace varn::test
