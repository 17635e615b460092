/*
 * Holds one FFTW plan, reused while the kind, the length and both buffer addresses stay the same
 * and rebuilt when any of them changes. When no plan can be made, the output is zeroed instead.
 */
#include "math/fftw/plan.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>

namespace varn::math::fftw {

namespace {

// Engines plan on the delivering threads of several devices at once.
const bool planner_is_thread_safe = [] {
    // Runs once during static initialization. It makes FFTW's planner serialize its own calls.
    fftw_make_planner_thread_safe();
    return true;
}();

enum kinds
{
    none,
    forward_r2c,
    backward_c2c,
};

} // namespace

plan::~plan()
{
    reset();
}

void plan::reset()
{
    if (_plan)
        fftw_destroy_plan(_plan);
    _plan = nullptr;
    _kind = none;
    _n = 0;
    _in = _out = nullptr;
}

bool plan::ready(int kind, size_t n, const void* in, const void* out)
{
    // A plan is tied to the buffers it was made for, so a different address needs a new plan.
    if (_plan && kind == _kind && n == _n && in == _in && out == _out)
        return true;
    reset();
    // FFTW's 1-D planners take the length as int.
    if (n == 0 || n > size_t(INT_MAX))
        return false;
    // FFTW_ESTIMATE plans without trial transforms, so planning leaves the buffers' contents
    // alone.
    if (kind == forward_r2c)
        _plan = fftw_plan_dft_r2c_1d(int(n), static_cast<double*>(const_cast<void*>(in)),
                                     reinterpret_cast<fftw_complex*>(const_cast<void*>(out)), FFTW_ESTIMATE);
    else
        _plan = fftw_plan_dft_1d(int(n), reinterpret_cast<fftw_complex*>(const_cast<void*>(in)),
                                 reinterpret_cast<fftw_complex*>(const_cast<void*>(out)), FFTW_BACKWARD,
                                 FFTW_ESTIMATE);
    if (!_plan)
        return false;
    _kind = kind;
    _n = n;
    _in = in;
    _out = out;
    return true;
}

void plan::r2c(size_t n, double* in, std::complex<double>* out)
{
    (void)planner_is_thread_safe;
    // An r2c transform of n samples fills n/2 + 1 lines. For n 8, five lines are zeroed on
    // failure.
    if (ready(forward_r2c, n, in, out))
        fftw_execute(_plan);
    else
        std::fill(out, out + n / 2 + 1, std::complex<double>());
}

void plan::c2c_backward(size_t n, std::complex<double>* in, std::complex<double>* out)
{
    // A c2c transform fills n values, and all of them are zeroed when no plan can be made.
    if (ready(backward_c2c, n, in, out))
        fftw_execute(_plan);
    else
        std::fill(out, out + n, std::complex<double>());
}

} // namespace varn::math::fftw
