#pragma once

#include "iir/cascade.h"

#include <string>
#include <vector>

// IIR filter design kit.
//
// Every design but RBJ starts from an analog prototype with its cut-off at
// 1 rad/s, goes through the analog frequency transform of its type (low-pass
// to low-, high-, band-pass or band-stop) at prewarped frequencies and
// reaches the z-plane through the bilinear transform. Poles and zeros are
// grouped into second-order sections, the sections with poles nearest the
// unit circle last; each section gets unit gain at the reference frequency
// of its type (DC for low-pass, low-shelf and band-stop, Nyquist for
// high-pass and high-shelf, the centre for band-pass and band-shelf) and the
// first section carries the prototype's gain there. RBJ designs are the
// single sections of the Audio EQ Cookbook.
//
// Conventions (chosen to agree with scipy.signal where it has the design):
// - Frequencies are in Hz at the given sample rate; the order is the
//   prototype's order, so band-pass and band-stop designs hold twice as
//   many poles.
// - Butterworth: -3 dB at the cut-off.
// - Chebyshev I and elliptic: the cut-off ends the pass band, inside which
//   the gain ripples between 0 and -ripple dB (an even order starts at
//   -ripple dB at DC).
// - Chebyshev II: the cut-off is where the attenuation first reaches "stop"
//   dB; the stop band ripples between -stop dB and zero.
// - Elliptic roll-off ("slope"): the analog stop-band edge lies at
//   (1 + 2^-slope) times the analog pass-band edge, so slope 0 gives a
//   transition of one octave and each step of one halves it. The stop-band
//   attenuation follows from order, ripple and transition
//   (elliptic_stop_db).
// - Bessel: normalised for -3 dB at the cut-off (scipy's norm='mag').
// - Legendre (optimum-L): the steepest monotone response of its order,
//   -3 dB at the cut-off; built from Papoulis' magnitude polynomials.
//   Bessel and Legendre poles are roots that double precision cannot find
//   at high orders; they were found once in high precision and are tabled
//   (tools/generate_poles.py).
// - Band-pass and band-stop: edges at centre -/+ width / 2, both prewarped;
//   the analog centre is their geometric mean.
// - Butterworth and Bessel shelves: the prototype's poles scaled by
//   G^(-1/2n) and its zeros by G^(1/2n) (G the linear shelf gain), so the
//   gain is G at DC (low-shelf), at Nyquist (high-shelf) or at the centre
//   (band-shelf) and 1 at the far end; for Butterworth the gain at the
//   cut-off (band-shelf: the band edges) is the dB midpoint, sqrt(G).
// - RBJ: the Audio EQ Cookbook formulas; band types turn the width in Hz
//   into Q = centre / width; band-pass 1 has constant skirt gain (peak gain
//   Q), band-pass 2 a 0 dB peak; shelves take the cookbook's slope S.
//
// Defined behaviour at the edges, never NaN, Inf or an unstable pole:
// - a low-pass with its cut-off at or above Nyquist, and a high-pass with
//   its cut-off at or below 0, pass the signal unchanged;
// - every other frequency (cut-off, centre, band edges) is clamped to
//   [edge_margin, 0.5 - edge_margin] times the rate, and a band keeps at
//   least edge_margin of width;
// - the order is clamped to 1..max_order (its integer part is taken);
//   ripple, stop, gain, slope and Q to the limits below;
// - every built design is checked for finite coefficients and poles
//   strictly inside the unit circle; one that fails, a parameter that is not
//   a number and a rate that is not positive give a pass-through, and the
//   outcome says why.
namespace iir {

enum class family
{
    bessel,
    butterworth,
    chebyshev1,
    chebyshev2,
    elliptic,
    legendre,
    rbj,
};

enum class type
{
    lowpass,
    highpass,
    bandpass,
    bandpass1,
    bandpass2,
    bandstop,
    lowshelf,
    highshelf,
    bandshelf,
    allpass,
};

// The entries of a parameter block, in the order they are given.
enum class parameter
{
    rate,
    order,
    frequency,
    width,
    gain,
    ripple,
    stop,
    q,
    slope,
};

namespace limits {
inline constexpr int max_order = 50;
inline constexpr double edge_margin = 1e-6;
inline constexpr double min_ripple = 0.001;
inline constexpr double max_ripple = 100.0;
inline constexpr double min_stop = 0.001;
inline constexpr double max_stop = 200.0;
inline constexpr double max_gain = 120.0;
inline constexpr double min_slope = -10.0; // elliptic
inline constexpr double max_slope = 30.0;  // elliptic
inline constexpr double min_shelf_slope = 0.01; // RBJ
inline constexpr double min_q = 0.01;
inline constexpr double max_q = 1000.0;
} // namespace limits

// Whether the family offers the type.
IIR_EXPORT bool offers(family f, type t);

// The parameter block of a design: the sample rate, the order (not for RBJ),
// then the design's own entries.
IIR_EXPORT std::vector<parameter> layout(family f, type t);

// Every parameter of any design; a design reads the ones it uses.
struct design_parameters
{
    double rate = 1.0;
    double order = 1.0;
    double frequency = 0.1;
    double width = 0.01;
    double gain = 0.0;
    double ripple = 1.0;
    double stop = 10.0;
    double q = 1.0;
    double slope = 1.0;
};

enum class outcome
{
    designed,     // the requested design
    pass_through, // a low-pass at or above Nyquist, a high-pass at or below 0
    failed,       // invalid input or an unsound design: pass-through
};

struct result
{
    cascade sections;
    iir::outcome outcome = outcome::designed;
    std::string reason; // why it failed
};

// Designs family f of type t; a type the family does not offer fails.
IIR_EXPORT result design(family f, type t, const design_parameters& s);

// The elliptic stop-band edge over the pass-band edge (analog, prewarped).
IIR_EXPORT double elliptic_transition(double slope);
// The stop-band attenuation in dB of the elliptic design with these
// parameters (clamped as the design clamps them).
IIR_EXPORT double elliptic_stop_db(int order, double ripple_db, double slope);
// The steepest RBJ shelf slope allowed at this gain.
IIR_EXPORT double rbj_max_shelf_slope(double gain_db);

} // namespace iir
