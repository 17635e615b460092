#pragma once

#include "math/math_export.h"

namespace varn::math {

class filter_iir;

// The band filters of the harmonic-distortion measurements, all Butterworth
// of one order: an analysis band-pass A over the harmonics `min_harm` to
// `max_harm` of the fundamental, and below A a band-pass B and a band-stop C
// over the fundamental up to harmonic `harms`, each band widened by the
// tolerance. The distortion figure is the RMS of B over the RMS of C, in
// percent. Band edges beyond Nyquist are the IIR kit's to clamp.
struct VARN_MATH_EXPORT thd_filters
{
    double freq = 100.0;
    int harms = 1;
    double min_harm = 0.5;
    double max_harm = 10.0;
    double tolerance = 0.05;
    int order = 1;

    filter_iir* analysis = nullptr;
    filter_iir* pass = nullptr;
    filter_iir* stop = nullptr;

    double analysis_centre() const;
    double analysis_width() const;
    double harmonic_centre() const;
    double harmonic_width() const;

    // Makes `a` the analysis band-pass, builds B and C as hidden children of
    // it and tunes all three.
    void build(filter_iir* a);
    // Applies the parameters to the three filters under the device lock.
    void tune() const;
};

} // namespace varn::math
