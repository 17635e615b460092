#include "gui/chart/marker/model/single.h"

#include "gui/chart/marker/single.h"

namespace varn::gui::chart::marker::model {

namespace {

enum columns { id_column, axis_column, pos_column, color_column, label_column, kill_column, column_count };

Qt::CheckState check(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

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
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case id_column: return m->idx() + 1;
        case axis_column: return qulonglong(quintptr(m->axis()));
        case pos_column: return m->pos();
        case color_column: return m->color();
        case label_column: return m->label();
        default: return {};
        }
    }
    if (role == Qt::CheckStateRole) {
        if (index.column() == id_column)
            return check(m->is_visible());
        if (index.column() == label_column)
            return check(m->label_visible());
    }
    return {};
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
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = settings::flags(index);
    if (index.column() >= axis_column && index.column() <= label_column)
        f |= Qt::ItemIsEditable;
    if (index.column() == id_column || index.column() == label_column)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool single::setData(const QModelIndex& index, const QVariant& value, int role)
{
    gui::chart::marker::single* m = marker(index.row());
    if (!m)
        return false;
    if (role == Qt::EditRole) {
        switch (index.column()) {
        case axis_column:
            if (gui::chart::axis_y* a = chart_axis(m, value))
                m->set_axis(a);
            return false;
        case pos_column: {
            bool ok = false;
            const double x = value.toDouble(&ok);
            if (!ok)
                return false;
            m->set_pos(x);
            Q_EMIT dataChanged(this->index(index.row(), pos_column), this->index(index.row(), label_column),
                               {Qt::DisplayRole});
            return true;
        }
        case color_column:
            m->set_color(value.value<QColor>());
            Q_EMIT dataChanged(index, index, {Qt::DisplayRole});
            return true;
        case label_column:
            m->set_label(value.toString());
            return true;
        default:
            return false;
        }
    }
    if (role == Qt::CheckStateRole) {
        if (index.column() == id_column)
            m->set_visible(value.toBool());
        else if (index.column() == label_column)
            m->set_label_visible(value.toBool());
        return true;
    }
    return false;
}

void single::marker_changed()
{
    const int row = sender_row();
    if (row >= 0)
        Q_EMIT dataChanged(index(row, pos_column), index(row, pos_column));
}

} // namespace varn::gui::chart::marker::model
