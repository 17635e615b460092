#pragma once

#include "gui/osc/marker/model/periodic.h"

namespace varn::gui::revscope::marker::model {

// The periodic-marker table of the revolution-synchronous chart: the
// oscilloscope's, with its own translation context.
class VARN_GUI_EXPORT periodic : public gui::osc::marker::model::periodic
{
    Q_OBJECT

public:
    using gui::osc::marker::model::periodic::periodic;
};

} // namespace varn::gui::revscope::marker::model
