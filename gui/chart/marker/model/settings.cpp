/*
 * Keeps a chart's markers in a flat model, one per row, sorted by their number. add_marker
 * connects each marker's position, colour, number and deletion signals, and the slots find the row
 * again by comparing the sender with the list. Subclasses supply the columns and build data,
 * setData and flags from shared_data, set_shared_data and editor_flags for the ID, axis, colour
 * and label columns. The axis column shows an axis pointer as a number, and chart_axis turns such
 * a number back into an axis only after it matches one of the chart's axes.
 */
#include "gui/chart/marker/model/settings.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/chart.h"
#include "gui/chart/marker/single.h"
#include "gui/color_box.h"

#include <QtWidgets/QAbstractButton>

#include <algorithm>

namespace varn::gui::chart::marker::model {

settings::settings(QObject* parent)
    : QAbstractItemModel(parent)
{
}

settings::~settings() = default;

QModelIndex settings::index(int row, int column, const QModelIndex&) const
{
    // The parent is ignored and no internal pointer is stored, because every index is a top-level
    // cell.
    return createIndex(row, column);
}

QModelIndex settings::parent(const QModelIndex&) const
{
    return {};
}

int settings::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_markers.size());
}

gui::chart::marker::single* settings::marker(int row) const
{
    // Rows out of range, including the -1 from sender_row, give null, and callers treat that as no
    // marker.
    return row >= 0 && row < int(_markers.size()) ? _markers[size_t(row)] : nullptr;
}

void settings::add_marker(gui::chart::marker::single* m)
{
    // Null and already listed markers are ignored, so each marker's signals are connected only
    // once.
    if (!m || std::find(_markers.begin(), _markers.end(), m) != _markers.end())
        return;
    const int row = int(_markers.size());
    beginInsertRows(QModelIndex(), row, row);
    _markers.push_back(m);
    using gui::chart::marker::single;
    connect(m, &single::position_changed, this, &settings::marker_changed);
    connect(m, &single::color_changed, this, &settings::marker_color_changed);
    connect(m, &single::idx_changed, this, &settings::marker_index_changed);
    connect(m, &single::deleting, this, &settings::marker_deleting);
    endInsertRows();
    // The new marker is first appended as the last row, then the whole list is re-sorted by number
    // with a model reset, and changed() is emitted.
    marker_index_changed();
}

void settings::connect_color_editor(QWidget* editor, const QModelIndex& index)
{
    // Editors of any other type, or rows without a marker, get no connection.
    auto* box = qobject_cast<gui::color_box*>(editor);
    gui::chart::marker::single* m = marker(index.row());
    if (box && m)
        connect(box, &gui::color_box::color_changed, m, &gui::chart::marker::single::set_color);
}

void settings::connect_kill_editor(QWidget* editor, const QModelIndex& index)
{
    auto* button = qobject_cast<QAbstractButton*>(editor);
    gui::chart::marker::single* m = marker(index.row());
    // The deletion is deferred to the event loop. The marker's deleting() signal then removes its
    // row through marker_deleting.
    if (button && m)
        connect(button, &QAbstractButton::clicked, m, &QObject::deleteLater);
}

int settings::sender_row() const
{
    // This is a linear search by pointer. It gives -1 when the slot was not called by a signal or
    // the sender is not listed.
    const QObject* s = sender();
    for (size_t i = 0; i < _markers.size(); ++i)
        if (static_cast<QObject*>(_markers[i]) == s)
            return int(i);
    return -1;
}

void settings::marker_color_changed()
{
    const int row = sender_row();
    if (row < 0)
        return;
    // The base class does not know the subclasses' column numbers, so it finds the colour column
    // by matching the translated header text without regard to case. If no header matches, nothing
    // is emitted.
    const QString color = tr("color").toLower();
    for (int c = 0; c < columnCount(); ++c) {
        if (headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toLower() == color) {
            Q_EMIT dataChanged(index(row, c), index(row, c));
            return;
        }
    }
}

void settings::marker_index_changed()
{
    // A reset is used rather than row moves because the sort may reorder many rows at once.
    // Markers with equal numbers keep their relative order.
    beginResetModel();
    std::stable_sort(_markers.begin(), _markers.end(),
                     [](const gui::chart::marker::single* a, const gui::chart::marker::single* b) { return a->idx() < b->idx(); });
    endResetModel();
    Q_EMIT changed();
}

void settings::marker_deleting()
{
    const int row = sender_row();
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // Only the row is removed. The marker itself is never deleted here.
    _markers.erase(_markers.begin() + row);
    endRemoveRows();
}

QVariant settings::shared_data(const gui::chart::marker::single* m, int column, int role, shared_columns c) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Column 0 is always the ID, shown one above the marker's number: number 0 shows as 1.
        if (column == 0)
            return m->idx() + 1;
        // The axis is shown as its pointer value, which is the number chart_axis compares against.
        if (column == c.axis)
            return qulonglong(quintptr(m->axis()));
        if (column == c.color)
            return m->color();
        if (column == c.label)
            return m->label();
    } else if (role == Qt::CheckStateRole) {
        if (column == 0)
            return m->is_visible() ? Qt::Checked : Qt::Unchecked;
        if (column == c.label)
            return m->label_visible() ? Qt::Checked : Qt::Unchecked;
    }
    return {};
}

std::optional<bool> settings::set_shared_data(gui::chart::marker::single* m, const QModelIndex& index,
                                              const QVariant& value, int role, shared_columns c)
{
    const int column = index.column();
    // Column 0 toggles visibility and the label column toggles the label. A check state on any
    // other column returns nothing, so the subclass decides.
    if (role == Qt::CheckStateRole) {
        if (column == 0)
            m->set_visible(value.toBool());
        else if (column == c.label)
            m->set_label_visible(value.toBool());
        else
            return std::nullopt;
        return true;
    }
    // Roles other than check state and edit are refused for every column.
    if (role != Qt::EditRole)
        return false;
    if (column == c.axis) {
        // Moves the marker, yet answers false.
        if (gui::chart::axis_y* a = chart_axis(m, value))
            m->set_axis(a);
        return false;
    }
    if (column == c.color) {
        m->set_color(value.value<QColor>());
        // Only the colour edit reports a change here. A label edit returns true without emitting
        // dataChanged.
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole});
        return true;
    }
    if (column == c.label) {
        m->set_label(value.toString());
        return true;
    }
    return std::nullopt;
}

Qt::ItemFlags settings::editor_flags(const QModelIndex& index, int first_editable, int last_editable, int label) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The base flags are kept, and the editable and checkable flags are added on top.
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (index.column() >= first_editable && index.column() <= last_editable)
        f |= Qt::ItemIsEditable;
    if (index.column() == 0 || index.column() == label)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

gui::chart::axis_y* settings::chart_axis(const gui::chart::marker::single* m, const QVariant& address)
{
    bool ok = false;
    const qulonglong wanted = address.toULongLong(&ok);
    // Fails when the value is not a number, or when the marker, its axis or that axis's chart is
    // missing.
    if (!ok || !m || !m->axis() || !m->axis()->parent_chart())
        return nullptr;
    const gui::chart::chart* owner = m->axis()->parent_chart();
    // Compared as numbers: nothing is cast before it is known to be an axis.
    for (int i = 0; i < owner->axes_y_count(); ++i)
        if (qulonglong(quintptr(owner->axis_y_at(i))) == wanted)
            return owner->axis_y_at(i);
    // After the listed y axes, the chart's own axis_y() is also accepted, but only if it casts to
    // an axis_y.
    auto* own = qobject_cast<gui::chart::axis_y*>(owner->axis_y());
    return own && qulonglong(quintptr(own)) == wanted ? own : nullptr;
}

} // namespace varn::gui::chart::marker::model
