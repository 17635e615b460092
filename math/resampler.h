#pragma once

#include "math/math_export.h"

#include <QtCore/QObject>

#include <utility>
#include <vector>

class Resampler;

namespace varn::math {

// Decimator of the FFT engines: lowers the rate by an integer ratio, one
// input frame at a time, through a chain of zita-resampler stages, none of
// which divides the rate by more than 64.
class VARN_MATH_EXPORT resampler : public QObject
{
    Q_OBJECT

public:
    // The largest ratio a chain is built for: beyond it the first stage's
    // output rate would pass what the dependency accepts. Larger ratios are
    // built as this one.
    static constexpr int max_ratio = 63999;

    resampler(int channels, QObject* parent);
    ~resampler() override;

    // Builds a fresh chain for `ratio` (1 … max_ratio; others are limited
    // to it), its filters primed with zeros.
    void setup(int ratio);
    // Feeds one frame of `channels` values; true when a decimated frame came
    // out, which is then in the output and written back over `frame`.
    // Without a chain every frame passes unchanged.
    bool process(float* frame);
    float get(int channel) const;
    void clear();

    // Input and output rate of every stage, in chain order.
    const std::vector<std::pair<int, int>>& stage_rates() const { return _rates; }

private:
    const int _channels;
    std::vector<Resampler*> _stages;
    std::vector<std::pair<int, int>> _rates;
    std::vector<float> _output;
};

} // namespace varn::math
