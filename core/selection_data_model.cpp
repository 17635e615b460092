/*
 * Wraps a data_model in an identity proxy that adds a check state to child rows and keeps the
 * ticked channels in a selection_list. A tick arrives through setData, either from a view or from
 * select/deselect via tick. It then goes through add_selection or take, which update the list,
 * connect or disconnect the channel's deleting signal and emit selected or deselected.
 * check_state_changed then repaints the tree row. A channel being destroyed leaves the list
 * through deleting_node. save and load carry the selection as item elements holding channel paths,
 * which are resolved back through the data model.
 */
#include "core/selection_data_model.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/selection_list.h"

#include <QtXml/QDomDocument>

#include <algorithm>

namespace varn {

selection_data_model::selection_data_model(QObject* parent, int max)
    : QIdentityProxyModel(parent)
    , _list(new selection_list(this))
    , _max(max)
{
}

QAbstractListModel* selection_data_model::selection() const
{
    return _list;
}

void selection_data_model::get_selections(std::back_insert_iterator<std::vector<analog_data*>> out) const
{
    std::copy(_list->channels().begin(), _list->channels().end(), out);
}

void selection_data_model::select(analog_data* channel)
{
    tick(channel, true);
}

void selection_data_model::deselect(analog_data* channel)
{
    tick(channel, false);
}

void selection_data_model::tick(analog_data* channel, bool checked)
{
    if (!channel)
        return;
    // setData emits no dataChanged for the check role itself, so the row is refreshed afterwards.
    setData(proxy_index(channel), checked, Qt::CheckStateRole);
    check_state_changed(channel);
}

void selection_data_model::clear()
{
    // A copy: a receiver may change the selection while it is told.
    const auto channels = _list->channels();
    for (auto c : channels)
        Q_EMIT deselected(c);
    for (auto c : channels)
        disconnect(c, &data_model_node::deleting, this, &selection_data_model::deleting_node);
    _list->clear();
}

QVariant selection_data_model::data(const QModelIndex& index, int role) const
{
    // Devices (top-level rows) show no check box.
    if (role != Qt::CheckStateRole || !index.parent().isValid())
        return QIdentityProxyModel::data(index, role);
    // The check state comes from the list, not from the source model.
    return _list->contains(node(index)) ? Qt::Checked : Qt::Unchecked;
}

Qt::ItemFlags selection_data_model::flags(const QModelIndex& index) const
{
    const auto result = QIdentityProxyModel::flags(index);
    // Every valid index gets the flag, top-level rows included, although data() gives them no
    // check state.
    return index.isValid() ? result | Qt::ItemIsUserCheckable : result;
}

bool selection_data_model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole)
        return QIdentityProxyModel::setData(index, value, role);
    const auto n = node(index);
    // Rows that cannot be ticked, or are not analog channels, report success and change nothing.
    if (!n || !n->is_checkable())
        return true;
    const auto channel = qobject_cast<analog_data*>(n);
    if (!channel)
        return true;
    if (value.toBool())
        add_selection(channel);
    else if (quint64(_list->rowCount()) > quint64(_max))
        // With a maximum, a selection changes only by replacement.
        take(channel);
    return true;
}

void selection_data_model::add_selection(analog_data* channel)
{
    if (_list->contains(channel))
        return;
    _list->append(channel);
    connect(channel, &data_model_node::deleting, this, &selection_data_model::deleting_node);
    Q_EMIT selected(channel);
    // The oldest entries go directly, not through their rows: a channel
    // whose device has left the data model has no row, and would otherwise
    // never leave.
    while (_max != 0 && quint64(_list->rowCount()) > quint64(_max)) {
        const auto oldest = _list->channels().front();
        take(oldest);
        check_state_changed(oldest);
    }
}

void selection_data_model::take(analog_data* channel)
{
    // A channel not in the list returns quietly, with no deselected().
    if (!_list->remove(channel))
        return;
    disconnect(channel, &data_model_node::deleting, this, &selection_data_model::deleting_node);
    Q_EMIT deselected(channel);
}

void selection_data_model::deleting_node()
{
    // The sender is being destroyed: compare addresses only. It leaves
    // without a deselected().
    const auto s = sender();
    const auto& channels = _list->channels();
    const auto it = std::find_if(channels.begin(), channels.end(),
                                 [s](analog_data* c) { return static_cast<QObject*>(c) == s; });
    if (it != channels.end())
        _list->remove(*it);
}

void selection_data_model::save(QDomElement& element)
{
    auto document = element.ownerDocument();
    // Written oldest first, so load re-adds the channels in the same order and any trimming drops
    // the same oldest ones.
    for (auto c : _list->channels()) {
        auto item = document.createElement(QStringLiteral("item"));
        element.appendChild(item);
        item.setAttribute(QStringLiteral("path"), c->path());
    }
}

void selection_data_model::load(const QDomElement& element)
{
    // Previous channels are deselected even when no model is set and nothing can be loaded.
    clear();
    const auto model = source();
    if (!model)
        return;
    // The first element counts whatever its name; the rest must be items.
    for (auto e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("item"))) {
        const auto n = model->node(e.attribute(QStringLiteral("path")));
        // Paths that no longer resolve, nodes that cannot be ticked and nodes that are not
        // channels are skipped.
        const auto channel = n && n->is_checkable() ? qobject_cast<analog_data*>(n) : nullptr;
        if (!channel)
            continue;
        add_selection(channel);
        // add_selection repaints only the channels it trims, so the loaded channel's own row is
        // refreshed here.
        check_state_changed(channel);
    }
}

data_model* selection_data_model::source() const
{
    return qobject_cast<data_model*>(sourceModel());
}

data_model_node* selection_data_model::node(const QModelIndex& index) const
{
    const auto model = source();
    // Null when the source is not a data_model.
    return model ? model->node(mapToSource(index)) : nullptr;
}

QModelIndex selection_data_model::proxy_index(data_model_node* node) const
{
    const auto model = source();
    return model ? mapFromSource(model->index(node)) : QModelIndex();
}

void selection_data_model::check_state_changed(data_model_node* node)
{
    const auto i = proxy_index(node);
    // No signal when the node has no row, e.g. its device has left the data model.
    if (i.isValid())
        Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

} // namespace varn
