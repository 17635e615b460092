#pragma once

#include "roots.h"

#include <vector>

// Jacobi elliptic functions of complex argument through descending Landen
// transformations of the modulus; arguments are in units of the quarter
// period K(k). Each modulus is given with its complement, so that moduli
// close to 1 keep their precision.
namespace iir::detail {

class landen
{
public:
    landen(double k, double k_complement);

    // K(k), the complete elliptic integral of the first kind.
    double quarter_period() const;
    // cd(u K, k) and sn(u K, k).
    cplx cd(cplx u) const;
    cplx sn(cplx u) const;
    // The inverse of sn in units of K: sn(asn(w) K, k) = w.
    cplx asn(cplx w) const;

private:
    cplx ascend(cplx w) const;

    double _k;
    std::vector<double> _v;
};

} // namespace iir::detail
