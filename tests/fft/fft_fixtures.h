#pragma once

#include "core/analog_data.h"
#include "core/device.h"

#include <QtCore/QObject>

#include <cmath>
#include <string>
#include <vector>

namespace varn::test {

// A device with one input channel at `rate`, fed block by block on the
// calling thread as an acquisition object feeds it.
struct fft_rig
{
    device dev{nullptr};
    analog_data* input;

    explicit fft_rig(double rate)
        : input(new analog_data(static_cast<data_model_node*>(&dev), false))
    {
        input->set_rate(rate);
        dev.add_ai(input);
    }

    // Delivers `samples` in blocks of `block` (all at once when 0).
    void feed(const std::vector<double>& samples, size_t block = 0)
    {
        if (block == 0)
            block = samples.size();
        for (size_t i = 0; i < samples.size(); i += block) {
            const size_t n = std::min(block, samples.size() - i);
            dev.lock_ai();
            input->assign(samples.begin() + std::ptrdiff_t(i), samples.begin() + std::ptrdiff_t(i + n));
            input->set_data(input->begin(), input->end());
            dev.unlock_ai();
        }
    }
};

// n samples of ampl·cos(2π·f·i + phase), f in cycles per sample.
inline std::vector<double> cosine(size_t n, double f, double ampl = 1.0, double phase = 0.0)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = ampl * std::cos(2.0 * M_PI * f * double(i) + phase);
    return x;
}

// The engine's signals in the order they came: 'c' changed, 'f' finished.
template <class E>
struct event_log
{
    std::string events;

    explicit event_log(E& e)
    {
        QObject::connect(&e, &E::changed, &e, [this] { events += 'c'; }, Qt::DirectConnection);
        QObject::connect(&e, &E::finished, &e, [this] { events += 'f'; }, Qt::DirectConnection);
    }
};

} // namespace varn::test
