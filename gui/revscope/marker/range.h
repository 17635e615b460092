#pragma once

#include "gui/osc/marker/range.h"

namespace varn::gui::revscope::marker {

// A band-statistic marker of the revolution-synchronous chart: the
// oscilloscope's, saved under this class name, its kind names translated in
// its own context.
class VARN_GUI_EXPORT range : public gui::osc::marker::range
{
    Q_OBJECT

public:
    using gui::osc::marker::range::range;
};

} // namespace varn::gui::revscope::marker
