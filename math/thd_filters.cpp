/*
 * Derives the three band filters' centres and widths from the fundamental, the harmonic limits and
 * the tolerance, and applies them. build sets up the filters once; tune can run again to reapply
 * the parameters.
 */
#include "math/thd_filters.h"

#include "core/make_child.h"
#include "core/device_lock.h"
#include "math/filter_iir.h"

namespace varn::math {

double thd_filters::analysis_centre() const
{
    return (freq * min_harm + freq * max_harm) / 2.0;
}

double thd_filters::analysis_width() const
{
    // With the defaults: 100·10·1.05 − 100·0.5·0.95 = 1050 − 47.5 = 1002.5 Hz, around a centre of
    // 525 Hz.
    return freq * max_harm * (1.0 + tolerance) - freq * min_harm * (1.0 - tolerance);
}

double thd_filters::harmonic_centre() const
{
    return (harms * freq + freq) / 2.0;
}

double thd_filters::harmonic_width() const
{
    // With harms 1 and freq 100: 105 − 95 = 10 Hz wide, centred on 100 Hz.
    return harms * freq * (1.0 + tolerance) - freq * (1.0 - tolerance);
}

void thd_filters::build(filter_iir* a)
{
    device_lock lock(a);
    analysis = a;
    a->set_kind(filter_iir::butterworth);
    a->set_type(filter_iir::bandpass);
    pass = make_child<filter_iir>(static_cast<analog_data*>(a), true);
    pass->set_kind(filter_iir::butterworth);
    pass->set_type(filter_iir::bandpass);
    stop = make_child<filter_iir>(static_cast<analog_data*>(a), true);
    stop->set_kind(filter_iir::butterworth);
    stop->set_type(filter_iir::bandstop);
    tune();
}

void thd_filters::tune() const
{
    device_lock lock(analysis);
    for (auto f : {analysis, pass, stop})
        f->set_order(order);
    analysis->set_frequency(analysis_centre());
    analysis->set_width(analysis_width());
    for (auto f : {pass, stop}) {
        f->set_frequency(harmonic_centre());
        f->set_width(harmonic_width());
    }
}

} // namespace varn::math
