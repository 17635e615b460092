/*
 * Builds the marker reading table. Rows are the visible curves, in their order in the full curve
 * list. Column 0 holds "y", and marker k owns column 2k+1 (its number) and column 2k+2 (its value
 * on the row's curve). _series keeps every curve added and _visible the shown subset, rebuilt from
 * _series on every change. _markers is kept sorted by position, and sort_markers renumbers the
 * markers after every add, remove or move. Signals from curves and markers drive the row and
 * column inserts, removals and refreshes.
 */
#include "gui/chart/marker/model/values.h"

#include "gui/chart/marker/single.h"
#include "gui/chart/series.h"

#include <QtGui/QBrush>
#include <QtGui/QIcon>

#include <algorithm>
#include <cmath>

namespace varn::gui::chart::marker::model {

values::values(QObject* parent)
    : QAbstractTableModel(parent)
{
}

values::~values() = default;

int values::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_visible.size());
}

int values::columnCount(const QModelIndex& parent) const
{
    // Two markers give 5 columns: 0 for the label, then 1 and 2 for the first marker, and 3 and 4
    // for the second.
    return parent.isValid() ? 0 : 2 * count_markers() + 1;
}

QString values::get_double_text(double x)
{
    // Worked cases: 42.5 is below 100, log10(100) is 2, so 4 decimals give "42.5000"; 0.5 gets 6
    // decimals; 250000 passes every limit and keeps 0 decimals.
    if (std::isnan(x))
        return QStringLiteral("-");
    const double a = std::abs(x);
    int decimals = 0;
    for (double limit : {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0}) {
        if (a < limit) {
            // Six decimals below 1, one fewer per decade.
            decimals = 6 - int(std::lround(std::log10(limit)));
            break;
        }
    }
    return QString::number(x, 'f', decimals);
}

QVariant values::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    // index.row() and index.column() are -1 on an invalid index, so the isValid check is what
    // rejects it.
    if (!index.isValid() || row >= rowCount() || column >= columnCount())
        return {};
    gui::chart::series* curve = _visible[size_t(row)];
    switch (role) {
    case Qt::BackgroundRole: return QBrush(_bgnd_color);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::DisplayRole:
        if (column == 0)
            return QStringLiteral("y");
        // An odd column shows its marker's number: column 3 is marker 1, shown as 2.
        if (column % 2 == 1)
            return QString::number(column / 2 + 1);
        // An even column reads marker column/2-1 on this curve: column 4 is marker 1. A NaN
        // reading shows as "-".
        return get_double_text(_markers[size_t(column / 2 - 1)]->value_at(curve));
    case Qt::ForegroundRole:
        // Number columns take the marker's colour (column 3 takes marker 1's), while column 0 and
        // the value columns take the curve's colour.
        if (column > 0 && column % 2 == 1)
            return QBrush(_markers[size_t(column / 2)]->color());
        return QBrush(curve->color());
    default: return {};
    }
}

QVariant values::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount())
            return {};
        gui::chart::series* curve = _visible[size_t(section)];
        switch (role) {
        case Qt::DisplayRole: return curve->name();
        case Qt::BackgroundRole: return QBrush(_bgnd_color);
        case Qt::ForegroundRole: return QBrush(curve->color());
        default: return {};
        }
    }
    if (section < 0 || section >= columnCount())
        return {};
    if (section == 0)
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("x")) : QVariant();
    if (section % 2 == 1) {
        if (role != Qt::DecorationRole)
            return {};
        // headerData is const, so the pixmap is a mutable member, built once and reused after
        // that.
        if (_close_icon.isNull())
            _close_icon = QIcon(QStringLiteral(":/common/close_red")).pixmap(12, 12, QIcon::Normal, QIcon::Off);
        return _close_icon;
    }
    if (role == Qt::DisplayRole)
        return QString::number(_markers[size_t(section / 2 - 1)]->pos(), 'g', 6);
    return {};
}

void values::add_series(gui::chart::series* s)
{
    insert_series(s, int(_series.size()));
}

void values::insert_series(gui::chart::series* s, int i)
{
    if (!s)
        return;
    // An out-of-range place is clamped, so a place of 10 with 3 curves appends the curve.
    i = std::clamp(i, 0, int(_series.size()));
    _series.insert(_series.begin() + i, s);
    connect(s, &gui::chart::series::data_changed, this, &values::series_data_changed);
    connect(s, &gui::chart::series::visible_changed, this, &values::series_visibility_changed);
    connect(s, &gui::chart::series::color_changed, this, &values::series_attr_changed);
    connect(s, &gui::chart::series::name_changed, this, &values::series_attr_changed);
    // A hidden curve gets no row until its visible_changed signal shows it.
    if (s->isVisible())
        show_row(s);
    // Markers snap to the first curve shown. A marker that moves re-sorts
    // the list: walk a copy.
    if (_visible.size() == 1) {
        const std::vector<gui::chart::marker::single*> markers = _markers;
        for (gui::chart::marker::single* m : markers)
            m->update_pos();
    }
}

void values::remove_series(gui::chart::series* s)
{
    if (!s)
        return;
    // The signals are cut before the membership check, so an unknown curve is still disconnected.
    disconnect(s, &gui::chart::series::data_changed, this, &values::series_data_changed);
    disconnect(s, &gui::chart::series::visible_changed, this, &values::series_visibility_changed);
    disconnect(s, &gui::chart::series::color_changed, this, &values::series_attr_changed);
    disconnect(s, &gui::chart::series::name_changed, this, &values::series_attr_changed);
    const auto at = std::find(_series.begin(), _series.end(), s);
    if (at == _series.end())
        return;
    _series.erase(at);
    // This runs after the erase but before _visible is rebuilt, so visible_row still finds the old
    // row, and the rebuild then drops it.
    hide_row(s);
}

void values::add_marker(gui::chart::marker::single* m)
{
    if (!m)
        return;
    const int n = count_markers();
    // The two new columns are appended at the end, and sort_markers then moves the marker to its
    // place and renumbers every marker.
    beginInsertColumns(QModelIndex(), 2 * n + 1, 2 * n + 2);
    _markers.push_back(m);
    endInsertColumns();
    connect(m, &gui::chart::marker::single::position_changed, this, &values::marker_position_changed);
    connect(m, &gui::chart::marker::single::idx_changed, this, &values::marker_position_changed);
    sort_markers();
}

void values::remove_marker(gui::chart::marker::single* m)
{
    const auto at = std::find(_markers.begin(), _markers.end(), m);
    if (at == _markers.end())
        return;
    const int k = int(at - _markers.begin());
    // Every signal from this marker to this model is disconnected, both position and number.
    disconnect(m, nullptr, this, nullptr);
    beginRemoveColumns(QModelIndex(), 2 * k + 1, 2 * k + 2);
    _markers.erase(at);
    endRemoveColumns();
    sort_markers();
}

gui::chart::marker::single* values::marker(int i) const
{
    return i >= 0 && i < count_markers() ? _markers[size_t(i)] : nullptr;
}

gui::chart::marker::single* values::marker_at(const QPointF& p) const
{
    // The first marker in position order that contains p wins.
    for (gui::chart::marker::single* m : _markers)
        if (m->contains(p))
            return m;
    return nullptr;
}

void values::replace_axis(gui::chart::axis_y* from, gui::chart::axis_y* to)
{
    for (gui::chart::marker::single* m : _markers)
        if (m->axis() == from)
            m->set_axis(to);
}

void values::set_color(QColor color)
{
    _color = color;
    Q_EMIT color_changed();
    // The refresh is emitted only when rows exist, because an empty table has no valid corner
    // index.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void values::set_bgnd_color(QColor color)
{
    _bgnd_color = color;
    Q_EMIT color_changed();
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        // The vertical header paints its background too, so it is refreshed as well.
        Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
}

void values::set_theme(bool dark)
{
    // The background is set before the text colour, and color_changed is emitted once for each.
    set_bgnd_color(dark ? Qt::black : Qt::white);
    set_color(dark ? Qt::white : Qt::black);
    for (gui::chart::marker::single* m : _markers)
        m->set_theme(dark);
}

void values::series_data_changed()
{
    // A sender that is not a visible curve gives -1, and nothing is emitted.
    const int row = visible_row(qobject_cast<gui::chart::series*>(sender()));
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
}

void values::series_visibility_changed()
{
    auto* s = qobject_cast<gui::chart::series*>(sender());
    if (!s)
        return;
    // A curve that is shown and already has a row is not inserted again.
    if (!s->isVisible())
        hide_row(s);
    else if (visible_row(s) < 0)
        show_row(s);
}

void values::set_boundaries(double min, double max)
{
    // set_pos makes a marker re-sort _markers through its signals, so the loop walks a copy. With
    // min 0 and max 10, a marker at -3 goes to 0, one at 12 goes to 10, and one at 5 stays.
    const std::vector<gui::chart::marker::single*> markers = _markers;
    for (gui::chart::marker::single* m : markers) {
        if (m->pos() < min)
            m->set_pos(min);
        else if (m->pos() > max)
            m->set_pos(max);
    }
}

void values::series_attr_changed()
{
    const int row = visible_row(qobject_cast<gui::chart::series*>(sender()));
    if (row >= 0)
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

void values::marker_position_changed()
{
    // The markers are sorted first, so the column below is the sender's new place.
    sort_markers();
    auto* m = qobject_cast<gui::chart::marker::single*>(sender());
    const auto at = std::find(_markers.begin(), _markers.end(), m);
    if (at == _markers.end())
        return;
    // A marker now at index 1 has its value in column 4 and its number in column 3.
    const int column = 2 * int(at - _markers.begin()) + 2;
    // The number column too: after a swap it carries the other colour.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column - 1), index(rowCount() - 1, column));
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void values::sort_markers()
{
    // Markers are ordered by position, and ties keep their order. Each marker's number is then set
    // to its place, 0 to n-1.
    std::stable_sort(_markers.begin(), _markers.end(), [](gui::chart::marker::single* a, gui::chart::marker::single* b) { return a->pos() < b->pos(); });
    for (size_t i = 0; i < _markers.size(); ++i)
        _markers[i]->set_idx(int(i));
}

void values::show_row(gui::chart::series* s)
{
    // Its place among the visible curves before it.
    const auto at = std::find(_series.begin(), _series.end(), s);
    // The row is the number of visible curves before s in the full list. With A shown, B hidden
    // and C shown, showing B gives row 1. s must already report itself visible, so the rebuild
    // between begin and end includes it.
    const int row = int(std::count_if(_series.begin(), at, [](gui::chart::series* c) { return c->isVisible(); }));
    beginInsertRows(QModelIndex(), row, row);
    rebuild_visible();
    endInsertRows();
}

void values::hide_row(gui::chart::series* s)
{
    // The row is read from _visible before the rebuild, while the curve is still listed there.
    const int row = visible_row(s);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rebuild_visible();
    endRemoveRows();
}

void values::rebuild_visible()
{
    // _visible is rebuilt from _series rather than edited in place, so its order always follows
    // the full curve list.
    _visible.clear();
    for (gui::chart::series* s : _series)
        if (s->isVisible())
            _visible.push_back(s);
}

int values::visible_row(gui::chart::series* s) const
{
    const auto at = std::find(_visible.begin(), _visible.end(), s);
    return at == _visible.end() ? -1 : int(at - _visible.begin());
}

} // namespace varn::gui::chart::marker::model
