/*
 * Serves a chart's single markers to a table view. It answers the position column itself and hands
 * the ID, axis, colour and label columns to the shared helpers of settings. Rows come from
 * settings, and a change to a marker's position refreshes only its position cell.
 */
#include "gui/chart/marker/model/single.h"

#include "gui/chart/marker/single.h"

namespace varn::gui::chart::marker::model {

namespace {

enum columns { id_column, axis_column, pos_column, color_column, label_column, kill_column, column_count };

} // namespace

single::single(QObject* parent)
    : settings(parent)
{
}

single::~single() = default;

int single::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : column_count;
}

QVariant single::data(const QModelIndex& index, int role) const
{
    const gui::chart::marker::single* m = marker(index.row());
    if (!m)
        return {};
    // The position column shows the marker's x as a plain number.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.column() == pos_column)
        return m->pos();
    return shared_data(m, index.column(), role, {axis_column, color_column, label_column});
}

QVariant single::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case id_column: return tr("ID");
    case axis_column: return tr("axis");
    case pos_column: return tr("pos");
    case color_column: return tr("color");
    case label_column: return tr("label");
    case kill_column: return tr("kill");
    default: return {};
    }
}

Qt::ItemFlags single::flags(const QModelIndex& index) const
{
    // The axis, position, colour and label columns are editable, and the ID and label columns are
    // checkable.
    return editor_flags(index, axis_column, label_column, label_column);
}

bool single::setData(const QModelIndex& index, const QVariant& value, int role)
{
    gui::chart::marker::single* m = marker(index.row());
    if (!m)
        return false;
    if (const std::optional<bool> shared = set_shared_data(m, index, value, role, {axis_column, color_column, label_column}))
        return *shared;
    // A check state on a column that is neither ID nor label is accepted and ignored.
    if (role == Qt::CheckStateRole)
        return true;
    if (index.column() != pos_column)
        return false;
    bool ok = false;
    const double x = value.toDouble(&ok);
    if (!ok)
        return false;
    m->set_pos(x);
    // Setting the position refreshes every cell from position through label.
    Q_EMIT dataChanged(this->index(index.row(), pos_column), this->index(index.row(), label_column), {Qt::DisplayRole});
    return true;
}

// Only the sender's position cell is refreshed. An unlisted sender gives -1 and is ignored.
void single::marker_changed()
{
    const int row = sender_row();
    if (row >= 0)
        Q_EMIT dataChanged(index(row, pos_column), index(row, pos_column));
}

} // namespace varn::gui::chart::marker::model
