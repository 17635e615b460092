#include "gui/chart/marker/model/single.h"

#include "gui/chart/marker/single.h"

#include <algorithm>

namespace varn::gui::chart::marker::model {

namespace {

// ID, axis, pos, color, label, kill.
constexpr int column_count = 6;

} // namespace

single::single(QObject* parent)
    : QAbstractTableModel(parent)
{
}

single::~single() = default;

int single::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_markers.size());
}

int single::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : column_count;
}

QVariant single::data(const QModelIndex&, int) const
{
    return {};
}

void single::add_marker(gui::chart::marker::single* m)
{
    if (!m || std::find(_markers.begin(), _markers.end(), m) != _markers.end())
        return;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    _markers.push_back(m);
    connect(m, &gui::chart::marker::single::deleting, this, &single::marker_deleting);
    endInsertRows();
}

gui::chart::marker::single* single::marker(int row) const
{
    return row >= 0 && row < rowCount() ? _markers[size_t(row)] : nullptr;
}

void single::marker_deleting()
{
    const auto at = std::find(_markers.begin(), _markers.end(), sender());
    if (at == _markers.end())
        return;
    const int row = int(at - _markers.begin());
    beginRemoveRows(QModelIndex(), row, row);
    _markers.erase(at);
    endRemoveRows();
}

} // namespace varn::gui::chart::marker::model
