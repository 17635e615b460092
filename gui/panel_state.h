#pragma once

#include "gui/gui_export.h"

#include <functional>

class QDomElement;
class QSplitter;

namespace varn {
class selection_data_model;
}

namespace varn::gui {

// The workspace elements of a panel that checks channels in a tree beside
// its view: "selection" (the checked channels by path), "options" (the
// panel's own values, written and read by the panel) and "splitter" (the
// splitter's state in Base64), appended in this order.
VARN_GUI_EXPORT void save_panel_state(QDomElement& root, varn::selection_data_model& selection,
                                      const std::function<void(QDomElement&)>& save_options,
                                      const QSplitter& splitter);

// Reads the first element of each name: the options first, then the
// selection (whose reset of the view then uses them), then the splitter. A
// missing element reads as an empty one; a missing or undecodable splitter
// state leaves the splitter as it is.
VARN_GUI_EXPORT void load_panel_state(const QDomElement& root, varn::selection_data_model& selection,
                                      const std::function<void(const QDomElement&)>& load_options,
                                      QSplitter& splitter);

} // namespace varn::gui
