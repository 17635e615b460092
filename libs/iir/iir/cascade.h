#pragma once

#include "iir/iir_export.h"

#include <complex>
#include <cstddef>
#include <vector>

namespace iir {

// One second-order section with a0 normalised to 1:
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
// A first-order section has b2 = a2 = 0.
struct biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// A cascade of second-order sections with its delay state, run in the
// transposed Direct Form II. An empty cascade passes the signal unchanged.
class IIR_EXPORT cascade
{
public:
    cascade() = default;
    explicit cascade(const std::vector<biquad>& sections);

    std::vector<biquad> sections() const;
    std::size_t size() const { return _stages.size(); }
    bool empty() const { return _stages.empty(); }

    // Clears the delay state; the coefficients stay.
    void reset();

    // Filters n samples in place; the state carries over to the next call.
    void process(std::size_t n, double* x);

    // Filters one sample.
    double process(double x)
    {
        for (auto& s : _stages) {
            const double y = s.c.b0 * x + s.s1;
            s.s1 = s.c.b1 * x - s.c.a1 * y + s.s2;
            s.s2 = s.c.b2 * x - s.c.a2 * y;
            x = y;
        }
        return x;
    }

    // Complex gain at the normalised frequency f (cycles per sample, 0 to
    // 0.5) of the coefficients as stored, evaluated around the nearer of
    // z = 1 and z = -1 so that sections with poles close to either keep
    // their precision.
    std::complex<double> response(double f) const;

    // The poles of every section, each conjugate pair listed twice.
    std::vector<std::complex<double>> poles() const;

    // Every coefficient finite and every pole strictly inside the unit
    // circle: the stability triangle of each section on the stored
    // coefficients, and each pole's radius below 1 as computed.
    bool is_stable() const;

private:
    struct stage
    {
        biquad c;
        double s1 = 0.0;
        double s2 = 0.0;
    };
    std::vector<stage> _stages;
};

} // namespace iir
