#pragma once

#include "gui/osc/model/attrs.h"

namespace varn::gui::revscope::model {

// The "Parameters" rows of the revolution-synchronous panel: the
// oscilloscope's, with the statistic names translated in this class's
// context.
class VARN_GUI_EXPORT attrs : public gui::osc::model::attrs
{
    Q_OBJECT

public:
    attrs(gui::chart::model::series* source, QObject* parent)
        : gui::osc::model::attrs(source, parent, "varn::gui::revscope::model::attrs")
    {
    }
};

} // namespace varn::gui::revscope::model
