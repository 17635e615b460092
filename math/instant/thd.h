#pragma once

#include "math/instant/value.h"

#include <deque>
#include <memory>

namespace varn::math {
struct thd_filters;
}

namespace varn::math::instant {

class rms;

// Harmonic distortion of a channel per window: band filters split the
// analysed range into the band of the fundamental up to the n-th harmonic
// and the rest (see thd_filters), an RMS measurement follows each, and the
// result is the pass band's RMS over the rest's, in percent. A pure sine
// thus reads very large. The filters are hidden channels below the source,
// set up once by the configuration.
//
// Build it with make_child, so that its windows and those of its RMS
// measurements start on the same sample.
class VARN_MATH_EXPORT thd : public value
{
    Q_OBJECT

public:
    // Configuration: the base's keys and "order" (1, held to 1..50), "freq"
    // (100 Hz), "harms_number" (1, at least 1), "min_harm" (0.5),
    // "max_harm" (10), "tolerance" (0.05).
    thd(analog_data* source, QJsonObject config);
    ~thd() override;

    using value::set_time;

protected:
    void calculate() override;
    void set_time() override;
    void starting() override;
    void stopping() override;

private:
    std::unique_ptr<thd_filters> _filters;
    std::unique_ptr<rms> _stop_rms;
    std::unique_ptr<rms> _pass_rms;
    std::deque<double> _stop_results;
    std::deque<double> _pass_results;
};

} // namespace varn::math::instant
