#include "gui/chart/model/series.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/chart.h"
#include "gui/chart/series.h"

namespace varn::gui::chart::model {

namespace {

QObject* object_of(const QModelIndex& index)
{
    return index.isValid() ? static_cast<QObject*>(index.internalPointer()) : nullptr;
}

} // namespace

series::series(gui::chart::chart* chart)
    : QAbstractItemModel(chart)
    , _chart(chart)
{
}

series::~series() = default;

QModelIndex series::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0)
        return {};
    if (!parent.isValid()) {
        gui::chart::axis_y* axis = _chart->axis_y_at(row);
        return axis ? createIndex(row, column, static_cast<QObject*>(axis)) : QModelIndex();
    }
    gui::chart::axis_y* axis = axis_at(parent);
    gui::chart::series* s = axis ? axis->series_at(row) : nullptr;
    return s ? createIndex(row, column, static_cast<QObject*>(s)) : QModelIndex();
}

QModelIndex series::parent(const QModelIndex& index) const
{
    gui::chart::series* s = series_at(index);
    if (!s)
        return {};
    auto* axis = qobject_cast<gui::chart::axis_y*>(s->axis_y());
    const int row = _chart->index_of(axis);
    return axis && row < _chart->axes_y_count() ? createIndex(row, 0, static_cast<QObject*>(axis)) : QModelIndex();
}

int series::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return _chart->axes_y_count();
    gui::chart::axis_y* axis = axis_at(parent);
    return axis ? axis->series_count() : 0;
}

int series::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant series::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (gui::chart::axis_y* axis = axis_at(index)) {
        const QString title = axis->title();
        return title.isEmpty() ? tr("Axis Y") + QLatin1Char(' ') + QString::number(index.row() + 1) : title;
    }
    if (gui::chart::series* s = series_at(index))
        return s->name();
    return {};
}

gui::chart::axis_y* series::axis_at(const QModelIndex& index) const
{
    return qobject_cast<gui::chart::axis_y*>(object_of(index));
}

gui::chart::series* series::series_at(const QModelIndex& index) const
{
    return qobject_cast<gui::chart::series*>(object_of(index));
}

QModelIndex series::index_of(gui::chart::series* s, int column) const
{
    if (!s)
        return {};
    auto* axis = qobject_cast<gui::chart::axis_y*>(s->axis_y());
    if (!axis)
        return {};
    return index(axis->index_of(s), column, index(_chart->index_of(axis), 0));
}

QModelIndex series::index_of(gui::chart::axis_y* a) const
{
    return index(_chart->index_of(a), 0);
}

void series::set_bgnd_color(QColor color)
{
    _bgnd_color = color;
    const int axes = rowCount();
    if (axes > 0) {
        Q_EMIT dataChanged(index(0, 0), index(axes - 1, 0), {Qt::BackgroundRole});
        for (int row = 0; row < axes; ++row) {
            const QModelIndex parent = index(row, 0);
            const int curves = rowCount(parent);
            if (curves > 0)
                Q_EMIT dataChanged(index(0, 0, parent), index(curves - 1, 0, parent), {Qt::BackgroundRole});
        }
    }
    Q_EMIT bgnd_color_changed();
}

void series::update_axes()
{
    const int axes = rowCount();
    if (axes > 0)
        Q_EMIT dataChanged(index(0, 0), index(axes - 1, 0));
    Q_EMIT content_changed();
}

void series::move_series(gui::chart::series* s, gui::chart::axis_y* a, int row)
{
    if (!s || !a || _chart->index_of(s) < 0 || _chart->index_of(a) >= _chart->axes_y_count())
        return;
    auto* source = qobject_cast<gui::chart::axis_y*>(s->axis_y());
    const QModelIndex to = index_of(a);
    if (row < 0 || row > rowCount(to))
        row = rowCount(to);
    const bool listed = source && _chart->index_of(source) < _chart->axes_y_count();
    const int from = listed ? source->index_of(s) : -1;
    if (source == a && (row == from || row == from + 1))
        return;
    // A curve on no listed axis has no row to move from: it appears.
    if (listed)
        beginMoveRows(index_of(source), from, from, to, row);
    else
        beginResetModel();

    // The curve goes before the one now at the destination place, or before
    // the first curve of a following axis; else to the end.
    gui::chart::series* before = a->series_at(row);
    for (gui::chart::axis_y* next = _chart->next_axis(a); !before && next; next = _chart->next_axis(next))
        for (int i = 0; !before && i < next->series_count(); ++i)
            if (next->series_at(i) != s)
                before = next->series_at(i);
    _chart->move_series_before(s, before);
    s->set_axis_y(a);

    if (listed)
        endMoveRows();
    else
        endResetModel();
}

void series::update_series_name()
{
    const QModelIndex at = index_of(qobject_cast<gui::chart::series*>(sender()));
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
    Q_EMIT content_changed();
}

void series::update_series_color()
{
    const QModelIndex at = index_of(qobject_cast<gui::chart::series*>(sender()));
    Q_EMIT dataChanged(at, at, {Qt::ForegroundRole});
}

void series::update_series_visible()
{
    auto* s = qobject_cast<gui::chart::series*>(sender());
    const QModelIndex at = index_of(s);
    Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
    const QModelIndex axis = at.parent();
    Q_EMIT dataChanged(axis, axis, {Qt::CheckStateRole});
}

void series::update_axis_title()
{
    const QModelIndex at = index_of(qobject_cast<gui::chart::axis_y*>(sender()));
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
    Q_EMIT content_changed();
}

void series::update_axis_visible()
{
    const QModelIndex at = index_of(qobject_cast<gui::chart::axis_y*>(sender()));
    Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
}

void series::endInsertRows()
{
    QAbstractItemModel::endInsertRows();
    Q_EMIT content_changed();
}

void series::endRemoveRows()
{
    QAbstractItemModel::endRemoveRows();
    Q_EMIT content_changed();
}

} // namespace varn::gui::chart::model
