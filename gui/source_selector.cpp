/*
 * A combo box whose popup is a tree. The proxy model supplies the names and disables device rows,
 * the tree view is the popup, and the popup helper decides for each key, press and close whether
 * to stay open, choose or cancel. Every choice goes through set_current_index. changed is emitted
 * only when the node differs from the one recorded by showPopup, so showPopup must run before any
 * close.
 */
#include "gui/source_selector.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "gui/source_selector_model.h"
#include "gui/source_selector_view.h"

#include <QtCore/QEvent>

namespace varn::gui {

source_selector::source_selector(data_model* model, QWidget* parent)
    : QComboBox(parent), _proxy(new source_selector_model(model, this))
{
    // Registers the pointer type with the meta-type system, so it can travel through queued
    // signals and variants.
    qRegisterMetaType<varn::analog_data*>();
    _proxy->set_full_names(true);
    setFrame(false);
    _view = new source_selector_view(this);
    connect(_view, &QTreeView::expanded, this, &source_selector::expanded_collapsed);
    connect(_view, &QTreeView::collapsed, this, &source_selector::expanded_collapsed);
    setView(_view);
    setModel(_proxy);
    // Installed after the drop-down's own container filter, so that this
    // one sees every press and key first.
    _view->installEventFilter(this);
    _view->viewport()->installEventFilter(this);
    _view->expandAll();
    connect(_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &source_selector::selectionChanged);
    setToolTipDuration(0);
    // A chosen node that leaves the tree leaves no choice behind, rather
    // than the neighbour the view would move to.
    connect(_proxy, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (_has_choice && !_chosen.isValid())
            set_source(nullptr);
    });
    // A reset leaves every index stale, so the choice is dropped rather than kept at a row number.
    connect(_proxy, &QAbstractItemModel::modelReset, this, [this] { set_source(nullptr); });
}

QObject* source_selector::source() const
{
    return _proxy->node(_view->currentIndex());
}

void source_selector::set_source(data_model_node* node)
{
    QModelIndex index;
    if (node && _proxy->source())
        index = _proxy->mapFromSource(_proxy->source()->index(node));
    // No source model, or a node the proxy cannot map, gives an invalid index. That clears the
    // root, the current row, the tool tip and the choice.
    if (!index.isValid()) {
        setRootModelIndex(QModelIndex());
        setCurrentIndex(-1);
        _view->setCurrentIndex(QModelIndex());
        setToolTip(QString());
        _chosen = QModelIndex();
        _has_choice = false;
        return;
    }
    set_current_index(index);
}

void source_selector::set_current_index(const QModelIndex& index)
{
    // Rooting the combo box at the parent makes index.row() name the right item, so the closed box
    // can show a channel nested under a device.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
    _view->setCurrentIndex(index);
    _chosen = index;
    _has_choice = index.isValid();
    update_tool_tip();
}

void source_selector::update_tool_tip()
{
    QStringList lines;
    // Walks up from the current node, prepending each name so the top-level device comes first.
    // Each deeper line gets four more spaces, so a channel under a device gives two lines, the
    // second indented by four.
    for (auto n = _proxy->node(_view->currentIndex()); n; n = n->parent_node())
        lines.prepend(n->name());
    for (int d = 0; d < lines.size(); ++d)
        lines[d].prepend(QString(4 * d, QLatin1Char(' ')));
    setToolTip(lines.join(QLatin1Char('\n')));
}

void source_selector::announce_if_changed()
{
    const auto now = source();
    // Also true when both are null, so reopening and closing on the same node emits nothing.
    if (now == _node_at_opening)
        return;
    update_tool_tip();
    Q_EMIT changed(qobject_cast<analog_data*>(now));
}

void source_selector::showPopup()
{
    // The open popup must show the whole tree, not only the siblings the closed box is rooted at.
    setRootModelIndex(QModelIndex());
    const QModelIndex current = _view->currentIndex();
    _node_at_opening = source();
    _proxy->set_marked_index(current);
    _popup.opened(current);
    QComboBox::showPopup();
}

void source_selector::hidePopup()
{
    // ignore and stay return without Qt's own hide, so the popup stays open.
    switch (_popup.hide(_view)) {
    case view::combobox::popup::hide_action::ignore:
    case view::combobox::popup::hide_action::stay:
        return;
    case view::combobox::popup::hide_action::chosen: {
        const QModelIndex chosen = _view->currentIndex();
        QComboBox::hidePopup();
        set_current_index(chosen);
        announce_if_changed();
        return;
    }
    case view::combobox::popup::hide_action::cancelled: {
        const QModelIndex back = _view->currentIndex();
        QComboBox::hidePopup();
        set_current_index(back);
        return;
    }
    }
}

void source_selector::expanded_collapsed(QModelIndex index)
{
    // Devices are top-level rows: pressing one keeps the popup open anyway.
    if (index.parent().isValid())
        _popup.ignore_next_hide();
}

void source_selector::selectionChanged(QItemSelection selected, QItemSelection)
{
    if (!selected.indexes().isEmpty())
        _popup.selection_changed(selected.indexes().first());
}

bool source_selector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _view || watched == _view->viewport()) {
        // Only the view's own show and hide switch the names: short while the tree is open, full
        // while it is closed.
        if (event->type() == QEvent::Show && watched == _view)
            _proxy->set_full_names(false);
        else if (event->type() == QEvent::Hide && watched == _view)
            _proxy->set_full_names(true);
        switch (_popup.filter(_view, watched, event)) {
        case view::combobox::popup::key_action::escape:
            set_current_index(_popup.at_opening());
            break;
        case view::combobox::popup::key_action::accept:
            set_current_index(_popup.last_selected());
            announce_if_changed();
            // The close that follows must keep this choice.
            _popup.accepted(_popup.last_selected());
            // Recording the new node keeps the close that follows from announcing the same choice
            // a second time.
            _node_at_opening = source();
            break;
        case view::combobox::popup::key_action::none:
            break;
        }
    }
    // Nothing is consumed here; the combo box's own filter still sees every event.
    return QComboBox::eventFilter(watched, event);
}

} // namespace varn::gui
