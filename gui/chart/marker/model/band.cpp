/*
 * Serves a chart's band markers to a table view. It handles the left, right, width and value-type
 * columns itself and leaves the ID, axis, colour and label columns to the shared helpers of
 * settings. Rows, their order and row removal come from settings. A row whose marker is not a band
 * marker reads as empty and refuses every edit.
 */
#include "gui/chart/marker/model/band.h"

#include "gui/chart/chart.h"
#include "gui/chart/marker/band/marker.h"

namespace varn::gui::chart::marker::model {

namespace {

enum columns
{
    id_column,
    axis_column,
    left_column,
    right_column,
    width_column,
    type_column,
    color_column,
    label_column,
    kill_column,
    column_count
};

// qobject_cast gives null for a marker that is not a band marker, so data and setData treat that
// row as having no marker.
gui::chart::marker::band::marker* as_band(gui::chart::marker::single* m)
{
    return qobject_cast<gui::chart::marker::band::marker*>(m);
}

} // namespace

band::band(gui::chart::chart* chart)
    : settings(chart)
{
}

band::~band() = default;

int band::columnCount(const QModelIndex& parent) const
{
    // The table is flat, so only the root has columns.
    return parent.isValid() ? 0 : column_count;
}

QVariant band::data(const QModelIndex& index, int role) const
{
    const gui::chart::marker::band::marker* m = as_band(marker(index.row()));
    if (!m)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case left_column: return m->left();
        case right_column: return m->right();
        case width_column: return m->band_width();
        case type_column: return m->value_type();
        default: break;
        }
    }
    // Any column or role not answered above, including the kill column, goes to shared_data with
    // this table's axis, colour and label columns, and comes back empty when it is none of them.
    return shared_data(m, index.column(), role, {axis_column, color_column, label_column});
}

QVariant band::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case id_column: return tr("ID");
    case axis_column: return tr("axis");
    case left_column: return tr("left");
    case right_column: return tr("right");
    case width_column: return tr("width");
    case type_column: return tr("type");
    case color_column: return tr("color");
    case label_column: return tr("label");
    case kill_column: return tr("kill");
    default: return {};
    }
}

Qt::ItemFlags band::flags(const QModelIndex& index) const
{
    // The axis column is not editable here, though setData takes it.
    return editor_flags(index, left_column, label_column, label_column);
}

bool band::setData(const QModelIndex& index, const QVariant& value, int role)
{
    gui::chart::marker::band::marker* m = as_band(marker(index.row()));
    if (!m)
        return false;
    // A result means the shared helper handled the edit. Any role other than the edit and
    // check-state roles is refused there. Only an edit of this model's own columns, or a check
    // state on a column that is neither ID nor label, gets past this point.
    if (const std::optional<bool> shared = set_shared_data(m, index, value, role, {axis_column, color_column, label_column}))
        return *shared;
    const int row = index.row();
    // A check state that reaches here maps to -1 and so falls to default, which refuses it.
    switch (role == Qt::EditRole ? index.column() : -1) {
    case left_column:
    case right_column:
    case width_column: {
        bool ok = false;
        const double x = value.toDouble(&ok);
        if (!ok)
            return false;
        if (index.column() == left_column)
            m->set_left(x);
        else if (index.column() == right_column)
            m->set_right(x);
        else
            m->set_band_width(x);
        // The whole left-to-width span is reported, so views refresh all three values after any
        // one of them is set.
        Q_EMIT dataChanged(this->index(row, left_column), this->index(row, width_column), {Qt::DisplayRole});
        return true;
    }
    case type_column: {
        bool ok = false;
        const int type = value.toInt(&ok);
        if (!ok)
            return false;
        m->set_type(type);
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole});
        return true;
    }
    default:
        return false;
    }
}

// The sender is the marker whose position changed. A sender that is not listed gives -1, and
// nothing is emitted.
void band::marker_changed()
{
    const int row = sender_row();
    if (row >= 0)
        Q_EMIT dataChanged(index(row, left_column), index(row, width_column));
}

} // namespace varn::gui::chart::marker::model
