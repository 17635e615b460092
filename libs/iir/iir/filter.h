#pragma once

#include "iir/design.h"

#include <complex>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace iir {

// A one-channel design object of one family and type, set up through its
// parameter block (see layout()); a new block re-computes the coefficients
// and clears the delay state. Until the first block it passes the signal
// unchanged.
class IIR_EXPORT filter
{
public:
    // A type the family does not offer is taken as its low-pass.
    filter(iir::family f, iir::type t);

    iir::family family() const { return _family; }
    iir::type type() const { return _type; }

    // Entries beyond the layout are ignored; a shorter block fails.
    iir::outcome set_params(std::span<const double> block);
    const std::vector<double>& params() const { return _params; }
    iir::outcome outcome() const { return _outcome; }
    const std::string& reason() const { return _reason; }

    void reset() { _sections.reset(); }
    void process(std::size_t n, double* x) { _sections.process(n, x); }
    double process(double x) { return _sections.process(x); }
    std::complex<double> response(double f) const { return _sections.response(f); }
    const cascade& sections() const { return _sections; }

private:
    iir::family _family;
    iir::type _type;
    std::vector<double> _params;
    cascade _sections;
    iir::outcome _outcome = outcome::pass_through;
    std::string _reason;
};

} // namespace iir
