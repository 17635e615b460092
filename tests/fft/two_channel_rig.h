#pragma once

#include "core/analog_data.h"
#include "core/device.h"

#include <algorithm>
#include <vector>

namespace varn::test {

// An input with a level reference, for spectra in dB.
class referenced_channel : public analog_data
{
public:
    using analog_data::analog_data;
    ~referenced_channel() override { prepare_deleting(); }
    double reference() const override { return 1.0; }
};

// A device with two inputs at `rate`, both fed by one delivery, input 0
// first, as an acquisition object feeds them.
struct two_channel_rig
{
    device dev{nullptr};
    analog_data* in[2];

    explicit two_channel_rig(double rate)
    {
        for (auto& i : in) {
            i = new referenced_channel(static_cast<data_model_node*>(&dev), false);
            i->set_rate(rate);
            dev.add_ai(i);
        }
    }

    // Delivers x and y in blocks of `block` samples.
    void feed(const std::vector<double>& x, const std::vector<double>& y, size_t block)
    {
        for (size_t i = 0; i < x.size(); i += block) {
            const size_t n = std::min(block, x.size() - i);
            dev.lock_ai();
            for (int side = 0; side < 2; ++side) {
                const auto& s = side ? y : x;
                in[side]->assign(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(i + n));
                in[side]->set_data(in[side]->begin(), in[side]->end());
            }
            dev.unlock_ai();
        }
    }
};

} // namespace varn::test
