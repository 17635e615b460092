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

Qt::CheckState check(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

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
    return parent.isValid() ? 0 : column_count;
}

QVariant band::data(const QModelIndex& index, int role) const
{
    const gui::chart::marker::band::marker* m = as_band(marker(index.row()));
    if (!m)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case id_column: return m->idx() + 1;
        case axis_column: return qulonglong(quintptr(m->axis()));
        case left_column: return m->left();
        case right_column: return m->right();
        case width_column: return m->band_width();
        case type_column: return m->value_type();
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
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = settings::flags(index);
    if (index.column() >= left_column && index.column() <= label_column)
        f |= Qt::ItemIsEditable;
    if (index.column() == id_column || index.column() == label_column)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool band::setData(const QModelIndex& index, const QVariant& value, int role)
{
    gui::chart::marker::band::marker* m = as_band(marker(index.row()));
    if (!m)
        return false;
    const int row = index.row();
    if (role == Qt::EditRole) {
        switch (index.column()) {
        case axis_column:
            if (gui::chart::axis_y* a = chart_axis(m, value))
                m->set_axis(a);
            return false;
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
        else
            return false;
        return true;
    }
    return false;
}

void band::marker_changed()
{
    const int row = sender_row();
    if (row >= 0)
        Q_EMIT dataChanged(index(row, left_column), index(row, width_column));
}

} // namespace varn::gui::chart::marker::model
