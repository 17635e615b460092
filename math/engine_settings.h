#pragma once

#include "math/fft.h"

namespace varn::math {

// The engine settings a spectrum object passes through to the engine it
// owns unchanged; the engine's own guards apply.
class VARN_MATH_EXPORT engine_settings
{
public:
    double frequency() const { return _engine->frequency(); }
    void set_frequency(double f) { _engine->set_frequency(f); }
    double resolution() const { return _engine->resolution(); }
    void set_resolution(double r) { _engine->set_resolution(r); }
    int lines() const { return _engine->lines(); }
    void set_lines(int n) { _engine->set_lines(n); }
    int overlap() const { return int(_engine->overlap()); }
    void set_overlap(int v) { _engine->set_overlap(v); }
    fft::windows window() const { return _engine->window(); }
    void set_window(fft::windows w) { _engine->set_window(w); }
    size_t samples() const { return _engine->samples(); }

protected:
    fft* _engine = nullptr;
};

} // namespace varn::math
