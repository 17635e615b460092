#include "core/selection_list.h"

#include "core/analog_data.h"

#include <algorithm>

namespace varn {

selection_list::selection_list(QObject* parent)
    : QAbstractListModel(parent)
{
}

int selection_list::rowCount(const QModelIndex&) const
{
    return int(_channels.size());
}

QVariant selection_list::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || index.row() < 0 || size_t(index.row()) >= _channels.size())
        return {};
    return _channels[size_t(index.row())]->name();
}

namespace {

// Compared as tree nodes, so that a node whose channel part is not built
// yet (the item model reads rows while a node joins its parent) is found
// without a cast.
template <class Channels>
auto find(Channels& channels, const data_model_node* node)
{
    return std::find_if(channels.begin(), channels.end(),
                        [node](const analog_data* c) { return static_cast<const data_model_node*>(c) == node; });
}

} // namespace

bool selection_list::contains(const data_model_node* node) const
{
    return find(_channels, node) != _channels.end();
}

void selection_list::append(analog_data* channel)
{
    const int n = int(_channels.size());
    beginInsertRows(QModelIndex(), n, n);
    _channels.push_back(channel);
    endInsertRows();
}

bool selection_list::remove(const data_model_node* node)
{
    const auto it = find(_channels, node);
    if (it == _channels.end())
        return false;
    const int row = int(it - _channels.begin());
    beginRemoveRows(QModelIndex(), row, row);
    _channels.erase(it);
    endRemoveRows();
    return true;
}

void selection_list::clear()
{
    beginResetModel();
    _channels.clear();
    endResetModel();
}

} // namespace varn
