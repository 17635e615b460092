#pragma once

#include "gui/gui_export.h"

#include <QtCore/QByteArray>

class QAction;
class QDomElement;
class QObject;
class QString;
class QWidget;

namespace varn::gui {
class expanding_frame;
}

namespace varn::gui::chart {
class chart;
}

namespace varn::gui::view {
class series_attrs;
}

// Parts that the oscilloscope panels share. Texts come from the caller, so
// they are translated in the panel's own context.
namespace varn::gui::osc {

// The "Parameters" frame (object name "parameters") around a statistics
// table, with the table's "Add" and "Remove" as small buttons in its title.
VARN_GUI_EXPORT gui::expanding_frame* parameters_frame(const QString& title, gui::view::series_attrs* attrs,
                                                       QWidget* parent);

// Checkable tool-bar actions that follow and drive the chart's cycling and
// updating switches.
VARN_GUI_EXPORT QAction* cycling_action(const QString& text, gui::chart::chart* chart, QObject* parent);
VARN_GUI_EXPORT QAction* updating_action(const QString& text, gui::chart::chart* chart, QObject* parent);
// The checkable action that shows or folds away a panel's side, unchecked.
VARN_GUI_EXPORT QAction* settings_action(const QString& text, QObject* parent);

// A new child element `name` of `parent`, appended after its children.
VARN_GUI_EXPORT QDomElement append_element(QDomElement& parent, const QString& name);

// The bytes of a base64 attribute (a splitter's saved state); empty when it
// is missing.
VARN_GUI_EXPORT QByteArray base64_attribute(const QDomElement& element, const QString& name);

} // namespace varn::gui::osc
