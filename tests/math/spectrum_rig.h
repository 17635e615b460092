/*
 * Test scaffolding for spectrum measurements: a device whose channels share one rate and a fixed
 * dB reference, and seeded generators of sines and Gaussian noise. deliver copies each block into
 * its channel under the device's input lock, then emits received data once for all channels before
 * unlocking, so listeners see every channel's block of one delivery together.
 */
#pragma once

#include "core/analog_data.h"
#include "core/device.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace varn::test {

// An input channel with a fixed dB reference.
class rig_channel : public analog_data
{
public:
    rig_channel(data_model_node* parent, double reference)
        : analog_data(parent, false)
        , _reference(reference)
    {
    }
    // The channel calls prepare_deleting itself, while it is still a rig_channel.
    ~rig_channel() override { prepare_deleting(); }
    double reference() const override { return _reference; }

private:
    double _reference;
};

// A device with input channels at one rate, delivering blocks on the calling
// thread the way an acquisition object does.
struct spectrum_rig
{
    device dev{nullptr};
    std::vector<analog_data*> inputs;

    explicit spectrum_rig(double rate, int channels = 1, double reference = 1.0)
    {
        for (int i = 0; i < channels; ++i) {
            auto in = new rig_channel(&dev, reference);
            in->set_rate(rate);
            dev.add_ai(in);
            inputs.push_back(in);
        }
    }

    analog_data* input(size_t i = 0) const { return inputs[i]; }

    // One block per channel, all in one delivery.
    void deliver(const std::vector<std::vector<double>>& blocks)
    {
        dev.lock_ai();
        // Blocks go to channels by position; channels past blocks.size() keep the data they held.
        for (size_t i = 0; i < blocks.size(); ++i) {
            inputs[i]->assign(blocks[i].begin(), blocks[i].end());
            inputs[i]->set_data(inputs[i]->begin(), inputs[i]->end());
        }
        dev.emit_received_data();
        dev.unlock_ai();
    }
    void deliver(const std::vector<double>& block) { deliver(std::vector<std::vector<double>>{block}); }
};

// first shifts the sample index, so sine(100, 1000, 50, 1, 0, 100) continues exactly where
// sine(100, 1000, 50, 1) ended.
inline std::vector<double> sine(size_t n, double rate, double freq, double ampl, double phase_deg = 0.0,
                                size_t first = 0)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = ampl * std::sin(2 * std::numbers::pi * freq * double(first + i) / rate + phase_deg * std::numbers::pi / 180);
    return x;
}

inline std::vector<double> white_noise(size_t n, unsigned seed, double sigma = 1.0)
{
    // A fixed seed gives the same noise on every run with the same standard library.
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, sigma);
    std::vector<double> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

} // namespace varn::test
