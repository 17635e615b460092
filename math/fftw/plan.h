#pragma once

#include "math/math_export.h"

#include <complex>
#include <cstddef>

struct fftw_plan_s;

namespace varn::math::fftw {

// One FFTW plan, kept while its length and arrays stay the same: planning
// costs many transforms and runs under FFTW's process-wide planner lock, so
// an engine plans once per layout instead of once per frame. A plan is made
// for exactly the arrays it runs on, so their alignment always matches.
class VARN_MATH_EXPORT plan
{
public:
    plan() = default;
    ~plan();
    plan(const plan&) = delete;
    plan& operator=(const plan&) = delete;

    // Real-to-complex forward transform of n values: n / 2 + 1 values out.
    void r2c(size_t n, double* in, std::complex<double>* out);
    // Complex backward transform of n values, unnormalised.
    void c2c_backward(size_t n, std::complex<double>* in, std::complex<double>* out);
    void reset();

private:
    // Whether the plan for these arguments exists, making it when it does
    // not.
    bool ready(int kind, size_t n, const void* in, const void* out);

    fftw_plan_s* _plan = nullptr;
    int _kind = 0;
    size_t _n = 0;
    const void* _in = nullptr;
    const void* _out = nullptr;
};

} // namespace varn::math::fftw
