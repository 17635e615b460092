/*
 * Joins QComboBox with a QTreeView popup and the popup state tracker, so that any row below the
 * top level of a model can be picked. The constructor arms the tracker on each expand or collapse
 * and filters the events of the view and its viewport. showPopup records the opening row,
 * hidePopup acts on the tracker's verdict, and the Return path in eventFilter accepts the last
 * selected row. index_chosen is called only when the choice differs from the opening row.
 */
#include "gui/view/combobox/tree.h"

#include "gui/model/combobox/tree.h"

#include <QtCore/QEvent>
#include <QtWidgets/QTreeView>

namespace varn::gui::view::combobox {

// _proxy is null for any other model, and showPopup then skips marking the row.
tree::tree(QAbstractItemModel* model, QWidget* parent)
    : QComboBox(parent), _proxy(qobject_cast<model::combobox::tree*>(model))
{
    setFrame(false);
    _view = new QTreeView(this);
    popup::configure(_view);
    // An expand or collapse arms the tracker to refuse the next close request.
    const auto keep_open = [this] { _popup.ignore_next_hide(); };
    connect(_view, &QTreeView::expanded, this, keep_open);
    connect(_view, &QTreeView::collapsed, this, keep_open);
    setView(_view);
    setModel(model);
    // After the drop-down's own container filter, so this one runs first.
    _view->installEventFilter(this);
    _view->viewport()->installEventFilter(this);
    // Every branch starts expanded.
    _view->expandAll();
    connect(_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &tree::selection_changed);
}

void tree::set_current_index(const QModelIndex& index)
{
    // QComboBox shows only the rows under its root, so the root becomes the row's parent and the
    // row number is taken inside it; for example, row 2 under device 1 sets the root to device 1
    // and the current row to 2.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
    _view->setCurrentIndex(index);
}

void tree::showPopup()
{
    // The popup shows the chosen subtree (_root), not the parent left behind by set_current_index.
    setRootModelIndex(_root);
    // This is read before the tracker stores it as the opening row.
    const QModelIndex current = _view->currentIndex();
    if (_proxy)
        _proxy->set_marked_index(current);
    _popup.opened(current);
    QComboBox::showPopup();
}

void tree::hidePopup()
{
    switch (_popup.hide(_view)) {
    case popup::hide_action::ignore:
    case popup::hide_action::stay:
        return;
    case popup::hide_action::chosen: {
        const QModelIndex chosen = _popup.pressed();
        // The comparison comes first, because the base close and set_current_index below change
        // the root and the current row.
        const bool differs = chosen != _popup.at_opening();
        QComboBox::hidePopup();
        set_current_index(chosen);
        if (differs)
            index_chosen(chosen);
        return;
    }
    case popup::hide_action::cancelled: {
        // This is read from the view, which hide has already set back to the opening row.
        const QModelIndex back = _view->currentIndex();
        QComboBox::hidePopup();
        set_current_index(back);
        return;
    }
    }
}

void tree::selection_changed(QItemSelection selected, QItemSelection)
{
    // Only the first selected index counts.
    if (!selected.indexes().isEmpty())
        _popup.selection_changed(selected.indexes().first());
}

bool tree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _view || watched == _view->viewport()) {
        switch (_popup.filter(_view, watched, event)) {
        case popup::key_action::escape:
            // The event is still passed on below, so the base class goes on to close the popup.
            set_current_index(_popup.at_opening());
            break;
        case popup::key_action::accept: {
            const QModelIndex chosen = _popup.last_selected();
            // Return on the opening row changes nothing and announces nothing.
            if (chosen != _popup.at_opening()) {
                set_current_index(chosen);
                // accepted runs before index_chosen, so the close that follows keeps the new row.
                _popup.accepted(chosen);
                index_chosen(chosen);
            }
            break;
        }
        case popup::key_action::none:
            break;
        }
    }
    // Every event still reaches QComboBox's own filter; none is consumed here.
    return QComboBox::eventFilter(watched, event);
}

} // namespace varn::gui::view::combobox
