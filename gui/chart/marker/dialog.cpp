/*
 * Hosts a values table in a frameless dialog and keeps the two in step. The table's signals drive
 * dragging, minimising, restoring and visibility. An event filter on the table copies its size
 * limits whenever it is resized. The dialog's height before minimising is kept so that restoring
 * can give it back.
 */
#include "gui/chart/marker/dialog.h"

#include "gui/chart/marker/view/values.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::chart::marker {

dialog::dialog(QWidget* table, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint)
    , _table(qobject_cast<view::values*>(table))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    if (_table) {
        connect(_table, &view::values::mouse_pressed, this, &dialog::view_mouse_pressed);
        connect(_table, &view::values::mouse_moved, this, &dialog::view_mouse_moved);
        connect(_table, &view::values::minimize_changing, this, &dialog::save_height_before_minimizing);
        connect(_table, &view::values::minimize_changed, this, &dialog::restore_height_before_minimizing);
        connect(_table, &view::values::visible_changed, this, &dialog::setVisible);
    }
    setGeometry(0, 0, table->width(), table->height());
    setFixedWidth(table->width());
    setMaximumHeight(table->maximumHeight());
    if (_table)
        setMinimumHeight(_table->horizontalHeader()->height());
    // The size grip is off while the table is minimised.
    setSizeGripEnabled(!_table || !_table->is_minimized());
    _height_before_minimizing = height();
    table->installEventFilter(this);
    installEventFilter(this);
}

dialog::~dialog()
{
    // The QPointer is null if the table is already gone.
    if (_table)
        _table->removeEventFilter(this);
}

void dialog::view_mouse_pressed(QPoint pos)
{
    // Example: with the frame at (100,100) and a press at (130,110), the offset is (30,10). A move
    // to (200,150) then puts the frame at (170,140), keeping the pressed point under the pointer.
    _press_offset = pos - frameGeometry().topLeft();
}

void dialog::view_mouse_moved(QPoint pos)
{
    move(pos - _press_offset);
}

void dialog::save_height_before_minimizing()
{
    // The height is saved only once the table reports it is minimised.
    if (!_table || !_table->is_minimized())
        return;
    setSizeGripEnabled(false);
    _height_before_minimizing = height();
}

void dialog::restore_height_before_minimizing()
{
    // The height is restored only once the table is no longer minimised.
    if (!_table || _table->is_minimized())
        return;
    setMaximumHeight(_table->maximumHeight());
    int h = _height_before_minimizing;
    // Minimised from its smallest height: restored a little taller.
    if (h == minimumHeight()) {
        // Example: with a minimum of 25 and a saved 25, the dialog restores to 125 and stores 125.
        h += 100;
        _height_before_minimizing = h;
    }
    setGeometry(x(), y(), _table->width(), h);
    updateGeometry();
    setSizeGripEnabled(true);
}

bool dialog::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes to zero height are ignored.
    if (_table && watched == _table && event->type() == QEvent::Resize && _table->height() != 0) {
        // One pixel more first, then exactly: the layout settles on the
        // table's new limits.
        setFixedWidth(_table->maximumWidth() + 1);
        setMaximumHeight(_table->maximumHeight() + 1);
        // The zero-delay timer runs after the current events; the QPointer check covers a table
        // destroyed meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (!_table)
                return;
            setFixedWidth(_table->maximumWidth());
            setMaximumHeight(_table->maximumHeight());
        });
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace varn::gui::chart::marker
