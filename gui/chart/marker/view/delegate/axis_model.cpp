/*
 * Proxies a series model and appends one extra top-level row, "all", after the source's rows. That
 * row has no source index, so index() builds it with createIndex and data() answers it with
 * translated text. Only the display role returns data, and all rows are selectable and enabled but
 * not editable.
 */
#include "gui/chart/marker/view/delegate/axis_model.h"

namespace varn::gui::chart::marker::view::delegate {

axis_model::axis_model(QObject* parent)
    : QIdentityProxyModel(parent)
{
}

axis_model::~axis_model() = default;

int axis_model::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return QIdentityProxyModel::rowCount(parent);
    // A missing or empty source still yields one row, "all".
    return (sourceModel() ? sourceModel()->rowCount() : 0) + 1;
}

QModelIndex axis_model::index(int row, int column, const QModelIndex& parent) const
{
    // Only the last top-level row is made here, and every other row maps through the proxy.
    if (!parent.isValid() && row >= 0 && column >= 0 && row + 1 == rowCount())
        return createIndex(row, column);
    return QIdentityProxyModel::index(row, column, parent);
}

QVariant axis_model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    if (!index.parent().isValid() && index.row() == all_row())
        return tr("all");
    return QIdentityProxyModel::data(index, role);
}

Qt::ItemFlags axis_model::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

} // namespace varn::gui::chart::marker::view::delegate
