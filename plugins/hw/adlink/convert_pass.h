#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varn::adlink {

inline constexpr int inputs_per_module = 4;
// The inputs are specified for ±10 V; the converter reads a little beyond.
inline constexpr double input_limit_volts = 10.0;

// One pass: the halves copied out of every module, turned into interleaved
// volts, frame by frame, module by module, inputs 0 to 3, clamped to the
// input range. As many frames as the shortest half holds. `scale` converts
// one raw word of a module's handle; a word it cannot convert reads 0 V.
template <class Word, class Scale>
void convert_pass(const std::vector<std::vector<Word>>& halves, const std::vector<std::uint16_t>& handles,
                  Scale&& scale, std::vector<double>& samples)
{
    samples.clear();
    const std::size_t modules = std::min(halves.size(), handles.size());
    if (modules == 0)
        return;
    std::size_t frames = halves.front().size() / inputs_per_module;
    for (std::size_t k = 1; k < modules; ++k)
        frames = std::min(frames, halves[k].size() / inputs_per_module);
    samples.reserve(frames * modules * inputs_per_module);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t k = 0; k < modules; ++k) {
            const Word* words = halves[k].data() + f * inputs_per_module;
            for (int i = 0; i < inputs_per_module; ++i) {
                double volts = 0.0;
                if (scale(handles[k], words[i], &volts) != 0)
                    volts = 0.0;
                samples.push_back(std::clamp(volts, -input_limit_volts, input_limit_volts));
            }
        }
}

} // namespace varn::adlink
