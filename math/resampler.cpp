/*
 * setup builds a chain of zita-resampler stages whose ratios multiply to the requested one. Each
 * stage's filter is primed with zeros. process pushes one frame through the stages in order,
 * copying each stage's output back over the frame as the next stage's input. It stops at the first
 * stage that has not yet produced a sample. clear deletes every stage, and both setup and the
 * destructor call it.
 */
#include "math/resampler.h"

#include <zita-resampler/resampler.h>

#include <algorithm>

namespace varn::math {

namespace {

// Half-length of every stage's filter, in samples at the lower rate.
constexpr unsigned filter_half_length = 32;
constexpr int max_stage_ratio = 64;

} // namespace

resampler::resampler(int channels, QObject* parent)
    : QObject(parent)
    , _channels(std::max(channels, 1))
    , _output(size_t(_channels), 0.0f)
{
}

resampler::~resampler()
{
    clear();
}

void resampler::clear()
{
    for (auto s : _stages)
        delete s;
    _stages.clear();
    _rates.clear();
}

void resampler::setup(int ratio)
{
    clear();
    // A ratio outside 1 … max_ratio is clamped to that range.
    ratio = std::clamp(ratio, 1, max_ratio);
    std::vector<float> zeros(size_t(_channels), 0.0f);
    std::vector<float> discarded(size_t(_channels), 0.0f);
    for (;;) {
        // Each stage's output rate is ratio/64 + 1, until the ratio fits in one stage. For
        // example, 1000 becomes 1000→16 and then 16→1, while 100 becomes 100→2 and then 2→1.
        const int next = ratio <= max_stage_ratio ? 1 : ratio / max_stage_ratio + 1;
        auto stage = new Resampler;
        // The ratio and the next value are passed as input and output rates, so only their
        // quotient counts.
        stage->setup(unsigned(ratio), unsigned(next), unsigned(_channels), filter_half_length);
        // Fill the filter's history, so that the first samples out are a
        // filtered signal after silence rather than the stage's start-up.
        for (int i = stage->inpsize(); i > 0; --i) {
            // Each of the inpsize() passes feeds one zero frame, and its output is thrown away.
            stage->inp_count = 1;
            stage->inp_data = zeros.data();
            stage->out_count = 1;
            stage->out_data = discarded.data();
            stage->process();
        }
        _stages.push_back(stage);
        _rates.emplace_back(ratio, next);
        if (next == 1)
            break;
        ratio = next;
    }
}

bool resampler::process(float* frame)
{
    // With no stages the loop is skipped: the frame is returned unchanged and the call returns
    // true.
    for (auto stage : _stages) {
        stage->inp_count = 1;
        stage->inp_data = frame;
        stage->out_count = 1;
        stage->out_data = _output.data();
        stage->process();
        // zita-resampler lowers out_count as it writes. A count still at 1 means this stage is
        // still collecting input, so the later stages get nothing for this frame.
        if (stage->out_count != 0)
            return false;
        // The output is written over the frame so that the next stage reads it as input.
        std::copy(_output.begin(), _output.end(), frame);
    }
    return true;
}

float resampler::get(int channel) const
{
    // A channel out of range reads 0.
    return channel >= 0 && channel < _channels ? _output[size_t(channel)] : 0.0f;
}

} // namespace varn::math
