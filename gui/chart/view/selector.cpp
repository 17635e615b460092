/*
 * A combo box whose popup is a tree view over the proxy, used to pick a curve row while presses on
 * axis rows keep the popup open. The event filter records which row a mouse press lands on, and
 * hidePopup uses that record to decide whether to close and what to choose. set_current_index
 * keeps the combo's root and row, the tree's current index and _chosen in step. _chosen survives
 * popup openings because showPopup resets the root to the whole tree. Axis and curve tests map
 * proxy indexes down to the series model.
 */
#include "gui/chart/view/selector.h"

#include "gui/chart/model/selector.h"
#include "gui/chart/model/series.h"

#include <QtCore/QAbstractProxyModel>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>

namespace varn::gui::chart::view {

namespace {

// Null when there is no proxy or its source is not a model::series; every query below then answers
// false or null.
const model::series* series_model(const QAbstractProxyModel* proxy)
{
    return proxy ? qobject_cast<const model::series*>(proxy->sourceModel()) : nullptr;
}

} // namespace

selector::selector(QAbstractProxyModel* model, QWidget* parent)
    : QComboBox(parent)
    , _view(new QTreeView(this))
    , _proxy(model)
{
    _view->header()->hide();
    setFrame(false);
    _view->installEventFilter(this);
    _view->viewport()->installEventFilter(this);
    setView(_view);
    setModel(_proxy);
    _view->setModel(_proxy);
    _view->expandAll();
}

bool selector::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // The press position is in the watched object's coordinates, so presses on the view itself
        // are mapped into its viewport, which is where indexAt expects them.
        QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (watched == _view)
            at = _view->viewport()->mapFrom(_view, at);
        _pressed = _view->indexAt(at);
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click clears the pressed row, so the hidePopup that follows neither keeps the
        // popup open for an axis nor picks a curve.
        _pressed = QModelIndex();
    }
    // Events are passed on, so the combo box's own popup handling still runs.
    return QComboBox::eventFilter(watched, event);
}

void selector::showPopup()
{
    // Remembered so hidePopup can put the tree's current row back when an axis press keeps the
    // popup open.
    _chosen = _view->currentIndex();
    // The whole tree, not only the chosen curve's axis.
    setRootModelIndex(QModelIndex());
    _pressed = QModelIndex();
    QComboBox::showPopup();
}

void selector::hidePopup()
{
    // A press on an axis row keeps the popup open and returns the tree's current row to the chosen
    // curve.
    if (is_axis(_pressed)) {
        _pressed = QModelIndex();
        _view->setCurrentIndex(_chosen);
        return;
    }
    QComboBox::hidePopup();
    // The popup closes first and the pressed curve is chosen after; a close with no pressed row
    // leaves the choice unchanged.
    if (is_series(_pressed))
        set_current_index(_pressed);
}

gui::chart::series* selector::current_series() const
{
    const model::series* source = series_model(_proxy);
    // Null without a series model or a chosen row; otherwise the chosen row is mapped back into
    // the series model.
    return source && _chosen.isValid() ? source->series_at(_proxy->mapToSource(_chosen)) : nullptr;
}

void selector::set_current_series(gui::chart::series* s)
{
    const model::series* source = series_model(_proxy);
    // Column 0 of the curve's row in the series model, mapped into the proxy; nothing happens
    // without a series model.
    if (source)
        set_current_index(_proxy->mapFromSource(source->index_of(s, 0)));
}

void selector::set_current_index(const QModelIndex& index)
{
    // Only the chooser model reads an empty edit as "mark chosen"; any other
    // proxy would pass it on and clear the curve's name.
    if (auto* marks = qobject_cast<model::selector*>(_proxy))
        marks->setData(index, QVariant(), Qt::EditRole);
    _chosen = index;
    // A combo box shows the rows of one parent, so its root becomes the index's parent and its
    // current item the row within it; an invalid index gives -1, no current item.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.isValid() ? index.row() : -1);
    _view->setCurrentIndex(index);
}

bool selector::is_axis(const QModelIndex& index) const
{
    const model::series* source = series_model(_proxy);
    return source && index.isValid() && source->axis_at(_proxy->mapToSource(index));
}

bool selector::is_series(const QModelIndex& index) const
{
    const model::series* source = series_model(_proxy);
    return source && index.isValid() && source->series_at(_proxy->mapToSource(index));
}

} // namespace varn::gui::chart::view
