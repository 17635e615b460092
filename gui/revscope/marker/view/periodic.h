#pragma once

#include "gui/osc/marker/view/periodic.h"

namespace varn::gui::revscope::marker::view {

// The periodic-marker editor of the revolution-synchronous panel: the oscilloscope's.
class VARN_GUI_EXPORT periodic : public gui::osc::marker::view::periodic
{
    Q_OBJECT

public:
    using gui::osc::marker::view::periodic::periodic;
};

} // namespace varn::gui::revscope::marker::view
