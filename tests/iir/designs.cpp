/*
 * Builds the cases compared against scipy.signal. design_case turns its edges into the kit's
 * design_parameters at rate 1 and into the text of the matching scipy design call. scipy_grid
 * enumerates every case that both sides are run on.
 */
#include "designs.h"

#include <cstdio>

namespace iir::test {

design_parameters design_case::parameters() const
{
    design_parameters s;
    s.rate = 1.0;
    s.order = order;
    // Band types go in as centre and width: lo 0.07 and hi 0.11 give frequency 0.09 and width
    // 0.04.
    s.frequency = band() ? (lo + hi) / 2.0 : lo;
    s.width = band() ? hi - lo : 0.0;
    s.ripple = ripple;
    s.stop = stop;
    s.slope = slope;
    return s;
}

std::string design_case::scipy_call() const
{
    // Indexed by int(type), so this only lines up while lowpass, highpass, bandpass and bandstop
    // have the values 0, 1, 2 and 5; the empty entries fill the other positions.
    static const char* btype[] = {"lowpass", "highpass", "bandpass", "", "", "bandstop"};
    char wn[96];
    // scipy takes edges as fractions of Nyquist, so the rate-1 edges are doubled (0.2 becomes
    // 0.4); %.17g prints every bit of the double.
    if (band())
        std::snprintf(wn, sizeof wn, "[%.17g, %.17g]", 2.0 * lo, 2.0 * hi);
    else
        std::snprintf(wn, sizeof wn, "%.17g", 2.0 * lo);
    char call[256];
    const char* b = btype[int(t)];
    switch (f) {
    case family::bessel:
        std::snprintf(call, sizeof call, "bessel(%d, %s, '%s', norm='mag', output='sos')", order, wn, b);
        break;
    case family::butterworth:
        std::snprintf(call, sizeof call, "butter(%d, %s, '%s', output='sos')", order, wn, b);
        break;
    case family::chebyshev1:
        std::snprintf(call, sizeof call, "cheby1(%d, %.17g, %s, '%s', output='sos')", order, ripple, wn, b);
        break;
    case family::chebyshev2:
        std::snprintf(call, sizeof call, "cheby2(%d, %.17g, %s, '%s', output='sos')", order, stop, wn, b);
        break;
    default:
        // The stop attenuation comes from elliptic_stop_db(order, ripple, slope), not from the
        // stop field, so scipy is asked for the attenuation the kit's elliptic design reaches.
        std::snprintf(call, sizeof call, "ellip(%d, %.17g, %.17g, %s, '%s', output='sos')", order, ripple,
                      elliptic_stop_db(order, ripple, slope), wn, b);
        break;
    }
    return call;
}

std::string design_case::name() const
{
    return scipy_call();
}

std::vector<design_case> scipy_grid()
{
    std::vector<design_case> grid;
    for (family f : {family::bessel, family::butterworth, family::chebyshev1, family::chebyshev2, family::elliptic})
        for (type t : {type::lowpass, type::highpass, type::bandpass, type::bandstop})
            for (int order : {1, 2, 5, 12, 25, 50})
                for (double fc : {1e-4, 0.01, 0.2, 0.45}) {
                    // hi starts at 0; only band types get edges at 0.7 and 1.1 times fc, e.g. fc
                    // 0.45 gives 0.315 to 0.495, just under Nyquist.
                    design_case c{f, t, order, fc, 0.0};
                    if (c.band()) {
                        c.lo = 0.7 * fc;
                        c.hi = 1.1 * fc;
                    }
                    grid.push_back(c);
                }
    // The FFT engines' pre-filters (order 12, slope 0; order 10, slope 1)
    // and the player's thinning filter (order 8, slope 1), which ask for
    // ripple 0 and get the smallest, 0.001 dB, down to 1e-5 of the rate.
    for (double fc : {1e-5, 1e-4, 0.01, 0.3}) {
        // Fields in order: family, type, order, lo, hi, ripple, stop, slope.
        grid.push_back({family::elliptic, type::lowpass, 12, fc, 0.0, 0.001, 0.0, 0.0});
        grid.push_back({family::elliptic, type::lowpass, 10, fc, 0.0, 0.001, 0.0, 1.0});
        grid.push_back({family::elliptic, type::lowpass, 8, fc, 0.0, 0.001, 0.0, 1.0});
    }
    return grid;
}

} // namespace iir::test
