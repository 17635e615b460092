#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

namespace varn::gui::chart::marker {

namespace view {
class values;
}

// The frameless window a detached marker values table floats in. It is
// dragged by the table (its cells, headers and corner panel), follows the
// table's size, and keeps its height while the table is minimised to its
// header, giving it back when the table is restored.
class VARN_GUI_EXPORT dialog : public QDialog
{
    Q_OBJECT

public:
    // table: a marker::view::values; it becomes the dialog's child.
    dialog(QWidget* table, QWidget* parent);
    ~dialog() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void view_mouse_pressed(QPoint pos);
    void view_mouse_moved(QPoint pos);
    void save_height_before_minimizing();
    void restore_height_before_minimizing();

private:
    QPoint _press_offset;
    QPointer<view::values> _table;
    int _height_before_minimizing;
};

} // namespace varn::gui::chart::marker
