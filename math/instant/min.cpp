/*
 * Reuses max's construction but reports the smaller end of window_range instead of the larger.
 */
#include "math/instant/min.h"

namespace varn::math::instant {

min::min(analog_data* source, QJsonObject config)
    : max(source, config)
{
    if (name().isNull())
        set_name(tr("min"));
}

min::~min()
{
    prepare_deleting();
}

void min::calculate()
{
    _value = window_range().first;
}

} // namespace varn::math::instant
