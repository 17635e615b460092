/*
 * Reuses max with largest false, so the queue keeps the smallest value first.
 */
#include "math/moving/min.h"

namespace varn::math::moving {

min::min(analog_data* source, bool hidden)
    : max(source, hidden, false)
{
    set_name(tr("min"));
}

min::~min()
{
    prepare_deleting();
}

} // namespace varn::math::moving
