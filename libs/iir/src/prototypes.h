#pragma once

#include "roots.h"

// Analog low-pass prototypes with their cut-off at 1 rad/s (conventions in
// iir/design.h); the arguments are already clamped to the kit's limits.
namespace iir::detail {

analog butterworth(int order);
analog chebyshev1(int order, double ripple_db);
analog chebyshev2(int order, double stop_db);
analog elliptic(int order, double ripple_db, double slope);
double elliptic_stop(int order, double ripple_db, double slope);
analog bessel(int order);
analog legendre(int order);
// A shelf of linear gain G at DC and 1 at infinity from an all-pole
// prototype.
analog shelf(const analog& all_pole, int order, double gain_db);

} // namespace iir::detail
