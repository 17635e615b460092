#include "math/instant/last_front.h"

#include "core/analog_data.h"
#include "core/tolerance.h"

#include <cmath>

namespace varn::math::instant {

last_front::last_front(analog_data* source, QJsonObject config)
    : value(source, config)
{
}

last_front::~last_front()
{
    prepare_deleting();
}

void last_front::set_freq(double f)
{
    if (!(f > 0.0) || !differs(f, _freq.load()))
        return;
    _freq = f;
    value::set_time(1.1 / f);
    _front = none;
}

void last_front::calculate()
{
    auto src = source();
    if (!src)
        return;
    // Called on the delivering thread, which already holds the source's
    // device lock.
    // The newest N samples up to the end of the source's block, in time
    // order: the block's last N, or the N − B samples before the block and
    // the whole block. The window has just completed, so it is in time order
    // and ends with the block's first `copied` samples; the samples before
    // the block lie in front of those.
    const auto& w = window();
    const size_t n = w.size();
    const size_t block = src->size();
    const size_t copied = size_t(block_position());
    const size_t older = block >= n ? 0 : n - block;
    auto at = [&](size_t i) {
        if (block >= n)
            return (*src)[block - n + i];
        return i < older ? w[block - copied + i] : (*src)[i - older];
    };
    for (size_t i = n - 1; i >= 1; --i) {
        if (at(i) >= 0.0 && at(i - 1) < 0.0) {
            _front = n - i;
            return;
        }
    }
}

} // namespace varn::math::instant
