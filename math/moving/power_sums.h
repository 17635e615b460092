#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace varn::math::moving {

// Running sums Σ(x − shift)^k, k = 1..Order, of the values in a sliding
// window. Subtracting what leaves and adding what enters is O(1) per sample
// but lets rounding errors pile up, and one infinite or NaN value would spoil
// the sums for good. So the sums are taken afresh from the window once per
// window length, and as soon as the last non-finite value has left it; each
// fresh start also moves the shift to the window's mean, which keeps the
// higher sums free of cancellation for signals far from zero.
template <int Order>
class power_sums
{
public:
    // `x` has just entered; `window` holds every value now in the window, x
    // included, and `length` is the window length.
    void add(double x, const std::vector<double>& window, size_t length)
    {
        if (!std::isfinite(x)) {
            ++_bad;
            accumulate(x - _shift, 1.0);
        } else if (_bad == 0 && (_stale || ++_since > length)) {
            recompute(window);
        } else if (_leaving_pending) {
            // One update for the pair: the sums see half as many dependent
            // additions.
            const double d = x - _shift;
            double p = 1.0, q = 1.0;
            for (auto& s : _sums) {
                p *= d;
                q *= _leaving;
                s += p - q;
            }
        } else {
            accumulate(x - _shift, 1.0);
        }
        _leaving_pending = false;
    }

    void remove(double x)
    {
        if (!std::isfinite(x)) {
            if (--_bad == 0)
                _stale = true;
            return;
        }
        // Taken off together with the value that enters next.
        _leaving = x - _shift;
        _leaving_pending = true;
    }

    void reset()
    {
        _sums.fill(0.0);
        _shift = 0.0;
        _since = 0;
        _bad = 0;
        _stale = true;
        _leaving_pending = false;
    }

    double shift() const { return _shift; }
    // Σ(x − shift)^k.
    double sum(int k) const { return _sums[size_t(k - 1)]; }

private:
    void accumulate(double d, double sign)
    {
        double p = sign;
        for (auto& s : _sums) {
            p *= d;
            s += p;
        }
    }

    void recompute(const std::vector<double>& window)
    {
        double mean = 0.0;
        for (double v : window)
            mean += v;
        _shift = mean / double(window.size());
        _sums.fill(0.0);
        for (double v : window)
            accumulate(v - _shift, 1.0);
        _since = 0;
        _stale = false;
    }

    std::array<double, Order> _sums{};
    double _shift = 0.0;
    // Values added since the sums were last taken from the window.
    size_t _since = 0;
    // Non-finite values in the window.
    size_t _bad = 0;
    bool _stale = true;
    double _leaving = 0.0;
    bool _leaving_pending = false;
};

} // namespace varn::math::moving
