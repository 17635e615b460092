#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace varn::usb_scope {

// What the streaming callback works with; it lives on the acquisition
// thread for a whole run and is touched by that thread only.
struct stream_context
{
    // The unit's largest ADC count, standing for each channel's full scale.
    std::int16_t max_value = 0;
    // One buffer per channel, the driver writes the samples into them.
    std::vector<std::vector<std::int16_t>>* buffers = nullptr;
    // Interleaved volts of the current pass.
    std::vector<double>* samples = nullptr;
    // Full-scale voltage of each channel's range.
    std::vector<double> scales;
};

// Appends the `count` new samples from `start_index` on of every channel to
// the context's samples, interleaved (channels in order), in volts. Whatever
// the driver claims, nothing is read beyond a buffer's end.
inline void append_samples(stream_context& context, std::int32_t count, std::uint32_t start_index)
{
    const auto& buffers = *context.buffers;
    const std::size_t channels = std::min(buffers.size(), context.scales.size());
    if (count <= 0 || channels == 0 || context.max_value <= 0)
        return;
    std::size_t length = buffers.front().size();
    for (std::size_t j = 1; j < channels; ++j)
        length = std::min(length, buffers[j].size());
    if (start_index >= length)
        return;
    const std::size_t first = start_index;
    const std::size_t last = first + std::min(std::size_t(count), length - first);
    auto& samples = *context.samples;
    const std::size_t at = samples.size();
    samples.resize(at + (last - first) * channels);
    const double max_value = context.max_value;
    for (std::size_t j = 0; j < channels; ++j) {
        const std::int16_t* in = buffers[j].data();
        const double scale = context.scales[j];
        double* out = samples.data() + at + j;
        for (std::size_t k = first; k < last; ++k, out += channels)
            *out = double(in[k]) * scale / max_value;
    }
}

} // namespace varn::usb_scope
