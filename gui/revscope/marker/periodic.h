#pragma once

#include "gui/osc/marker/periodic.h"

namespace varn::gui::revscope::marker {

// A comb marker of the revolution-synchronous chart: the oscilloscope's, saved
// under this class name.
class VARN_GUI_EXPORT periodic : public gui::osc::marker::periodic
{
    Q_OBJECT

public:
    using gui::osc::marker::periodic::periodic;
};

} // namespace varn::gui::revscope::marker
