#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QDockWidget>

class dock_title;

namespace varn::gui {

// The dock window of every view: a custom title bar whose pin docks the view
// (pinned) or floats it, and whose maximise button shows it maximised and
// later restores it to where it was, docked or floating.
class VARN_GUI_EXPORT dock : public QDockWidget
{
    Q_OBJECT

public:
    explicit dock(QWidget* parent = nullptr);

    // Text of the title bar's label; the window title stays as it is.
    void set_title(const QString& title);

public Q_SLOTS:
    virtual void pin(bool pinned);

protected:
    // Derived docks put their own buttons and widgets into the title row.
    dock_title* title_bar() const { return _title_bar; }

protected Q_SLOTS:
    void floating_changed(bool top_level);
    void maximize(bool maximized);

private:
    dock_title* _title_bar;
    QByteArray _saved_geometry;
    bool _floating_before_maximizing = false;
};

} // namespace varn::gui
