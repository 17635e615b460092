#pragma once

#include "iir/design.h"

#include <string>
#include <vector>

namespace iir::test {

// One design of a family that scipy.signal also builds, at rate 1.
struct design_case
{
    family f;
    type t;
    int order;
    double lo; // cut-off, or the lower band edge
    double hi; // upper band edge of band types
    double ripple = 0.5;
    double stop = 60.0;
    double slope = 1.0;

    design_parameters parameters() const;
    bool band() const { return t == type::bandpass || t == type::bandstop; }
    // scipy's design call, second-order sections out.
    std::string scipy_call() const;
    std::string name() const;
};

// Every family and type scipy has, orders 1, 2, 5, 12, 25, 50 and cut-offs
// 1e-4, 0.01, 0.2, 0.45 of the rate (band edges 0.7 and 1.1 times those),
// and the elliptic low-passes of the FFT engines and the player.
std::vector<design_case> scipy_grid();

} // namespace iir::test
