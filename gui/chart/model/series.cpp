/*
 * Presents a chart's y axes as top-level rows, with each axis's curves as its children, all in one
 * column. Each index carries its axis or curve object as its internal pointer. Edits go straight
 * to those objects, and the update_* slots turn the objects' own change signals back into
 * dataChanged. Drag and drop moves curves between axes and reorders the axes: mimeData writes
 * object addresses, and dropMimeData matches them against the chart's own lists. The matching
 * moves then go through move_series or move_axis, which wrap the chart's reordering in move or
 * reset notifications.
 */
#include "gui/chart/model/series.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/chart.h"
#include "gui/chart/series.h"

#include "core/logger.h"

#include <QtCore/QDataStream>
#include <QtCore/QMimeData>
#include <QtGui/QBrush>

#include <optional>
#include <vector>

namespace varn::gui::chart::model {

namespace {

// Curve payloads and axis payloads travel under separate formats, so one drag can carry both
// kinds.
const QString series_format = QStringLiteral("application/x-varnguichartseries");
const QString axes_format = QStringLiteral("application/x-varnguichartaxesy");

QObject* object_of(const QModelIndex& index)
{
    return index.isValid() ? static_cast<QObject*>(index.internalPointer()) : nullptr;
}

qint64 address_of(const QObject* o)
{
    // The pointer is turned into a number, which serves both to write payloads and to compare
    // dropped values with live objects.
    return qint64(reinterpret_cast<quintptr>(o));
}

// The 64-bit addresses of a payload; none when it ends inside a value.
std::optional<std::vector<qint64>> read_addresses(const QByteArray& bytes)
{
    // Each qint64 takes 8 bytes, so a 12-byte payload reads one address, then fails on the second
    // and returns nothing.
    QDataStream stream(bytes);
    std::vector<qint64> addresses;
    while (!stream.atEnd()) {
        qint64 address = 0;
        stream >> address;
        if (stream.status() != QDataStream::Ok)
            return std::nullopt;
        addresses.push_back(address);
    }
    return addresses;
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
        // Top-level rows are axes, and a row with no axis gives an invalid index.
        gui::chart::axis_y* axis = _chart->axis_y_at(row);
        return axis ? createIndex(row, column, static_cast<QObject*>(axis)) : QModelIndex();
    }
    // Children exist only under axis rows, so a curve index never has children of its own.
    gui::chart::axis_y* axis = axis_at(parent);
    gui::chart::series* s = axis ? axis->series_at(row) : nullptr;
    return s ? createIndex(row, column, static_cast<QObject*>(s)) : QModelIndex();
}

QModelIndex series::parent(const QModelIndex& index) const
{
    gui::chart::series* s = series_at(index);
    if (!s)
        return {};
    // The parent is the curve's axis row, rebuilt at column 0.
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
    gui::chart::axis_y* axis = axis_at(index);
    // An axis index is never read as a curve, so s is set only for curve rows.
    gui::chart::series* s = axis ? nullptr : series_at(index);
    if (!axis && !s)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (s)
            return s->name();
        if (const QString title = axis->title(); !title.isEmpty())
            return title;
        // Untitled axes show a 1-based number, so row 0 reads as Axis Y 1.
        return tr("Axis Y") + QLatin1Char(' ') + QString::number(index.row() + 1);
    case Qt::CheckStateRole:
        if (s)
            return s->isVisible() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (s)
            return s->color();
        // Axis text takes the inverse of the background colour, so a background of (240, 240, 240)
        // gives (15, 15, 15).
        return QColor(255 - _bgnd_color.red(), 255 - _bgnd_color.green(), 255 - _bgnd_color.blue(), 255);
    case Qt::BackgroundRole:
        return QBrush(_bgnd_color);
    default:
        return {};
    }
}

bool series::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The axis or curve announces the change itself, through the update
    // slots the chart connected.
    if (gui::chart::series* s = series_at(index)) {
        if (role == Qt::CheckStateRole) {
            s->set_visible(value.toBool());
            return true;
        }
        if (role == Qt::EditRole) {
            s->set_name(value.toString());
            return true;
        }
    } else if (gui::chart::axis_y* axis = axis_at(index); axis && role == Qt::EditRole) {
        axis->set_title(value.toString());
        return true;
    }
    return false;
}

Qt::ItemFlags series::flags(const QModelIndex& index) const
{
    // The root takes axes dropped between the top-level rows; it is no row
    // of its own, so it is neither selectable nor draggable.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = QAbstractItemModel::flags(index) | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                      Qt::ItemIsEnabled;
    if (series_at(index)) {
        f |= Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
        // One curve per axis: moving curves would break the pairing.
        if (_chart->is_individual_axes_y_mode())
            f &= ~Qt::ItemIsDragEnabled;
    } else if (axis_at(index)) {
        // Axis rows accept drops, which are the curves dropped onto them.
        f |= Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    }
    return f;
}

QStringList series::mimeTypes() const
{
    return {axes_format, series_format};
}

QMimeData* series::mimeData(const QModelIndexList& indexes) const
{
    // A mixed selection fills both streams.
    QByteArray curves, axes;
    QDataStream curve_stream(&curves, QIODevice::WriteOnly);
    QDataStream axis_stream(&axes, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes) {
        if (gui::chart::series* s = series_at(index))
            curve_stream << address_of(s);
        else if (gui::chart::axis_y* axis = axis_at(index))
            axis_stream << address_of(axis);
    }
    auto* data = new QMimeData;
    if (!curves.isEmpty())
        data->setData(series_format, curves);
    if (!axes.isEmpty())
        data->setData(axes_format, axes);
    return data;
}

bool series::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const
{
    if (!data)
        return false;
    // Curves may be dropped onto an axis row, while axes may be dropped only between top-level
    // rows, where row is not -1.
    if (axis_at(parent) && data->hasFormat(series_format))
        return true;
    return !parent.isValid() && row >= 0 && data->hasFormat(axes_format);
}

bool series::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    if (!data)
        return true;
    const bool curves = data->hasFormat(series_format);
    if (!curves && !data->hasFormat(axes_format))
        return true;
    // When a payload carries both formats, only the curves are read and moved.
    const auto addresses = read_addresses(data->data(curves ? series_format : axes_format));
    if (!addresses) {
        varn::logger::warning(QStringLiteral("chart"),
                              QStringLiteral("series panel: a dropped payload ends inside an address; ignored"));
        return true;
    }
    // An address names an object only when it is one of this chart's own,
    // looked up anew before each move: a payload never becomes a pointer.
    for (const qint64 address : *addresses) {
        if (curves) {
            gui::chart::axis_y* axis = axis_at(parent);
            // A curve drop outside any axis moves nothing, because the loop ends at the first
            // address.
            if (!axis)
                break;
            // Each address is compared with every curve of the chart, and an address that matches
            // none is skipped.
            for (int i = 0; i < _chart->series_count(); ++i)
                if (gui::chart::series* s = _chart->series_at(i); s && address_of(s) == address) {
                    move_series(s, axis, row);
                    break;
                }
        } else {
            for (gui::chart::axis_y* axis : std::as_const(_chart->_axes_y))
                if (address_of(axis) == address) {
                    move_axis(axis, row);
                    break;
                }
        }
    }
    return true;
}

Qt::DropActions series::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions series::supportedDragActions() const
{
    return Qt::MoveAction;
}

gui::chart::series* series::at(int i) const
{
    return _chart->series_at(i);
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

int series::index_of_(gui::chart::series* s) const
{
    const int i = _chart->index_of(s);
    // A curve the chart does not hold maps to series_count, one past the last position.
    return i < 0 ? _chart->series_count() : i;
}

void series::set_bgnd_behaviour(bool follow)
{
    _bgnd_behaviour = follow;
}

void series::set_bgnd_color(QColor color)
{
    // The colour is stored only while following is on, but the background role is refreshed on
    // every call.
    if (_bgnd_behaviour)
        _bgnd_color = color;
    const int axes = rowCount();
    if (axes > 0) {
        // Axis rows are refreshed first and then the curves under each axis, because one
        // dataChanged covers only one parent.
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
    // With no role list, views refresh every role of the axis rows.
    if (axes > 0)
        Q_EMIT dataChanged(index(0, 0), index(axes - 1, 0));
    Q_EMIT content_changed();
}

void series::move_axis(gui::chart::axis_y* a, int row)
{
    const int from = int(_chart->_axes_y.indexOf(a));
    if (from < 0)
        return;
    // An out-of-range row means the end of the list.
    const int count = _chart->axes_y_count();
    if (row < 0 || row > count)
        row = count;
    // Onto itself, or just below itself: the order stays.
    if (row == from || row == from + 1)
        return;
    // With axes A, B, C and A dropped at row 2, before is C. A is removed and inserted again at
    // C's new position 1, giving B, A, C. Row 2 is also the destination beginMoveRows expects,
    // counted before the removal.
    gui::chart::axis_y* before = _chart->axis_y_at(row);
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), row);
    _chart->_axes_y.removeAt(from);
    _chart->_axes_y.insert(before ? _chart->_axes_y.indexOf(before) : _chart->_axes_y.size(), a);
    // The chart is updated before endMoveRows, so views that query the model at the end signal see
    // the new order.
    _chart->set_axes_y();
    endMoveRows();
}

void series::move_series(gui::chart::series* s, gui::chart::axis_y* a, int row)
{
    // Both objects must belong to the chart, and the axis must be one of the listed ones.
    if (!s || !a || _chart->index_of(s) < 0 || _chart->index_of(a) >= _chart->axes_y_count())
        return;
    auto* source = qobject_cast<gui::chart::axis_y*>(s->axis_y());
    const QModelIndex to = index_of(a);
    if (row < 0 || row > rowCount(to))
        row = rowCount(to);
    const bool listed = source && _chart->index_of(source) < _chart->axes_y_count();
    const int from = listed ? source->index_of(s) : -1;
    // A curve dropped on its own axis onto itself or just below itself changes nothing; for
    // example, from 2 with row 3.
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
    // Later axes are searched for a first curve other than s, so s lands in the chart's flat order
    // just ahead of those axes' curves.
    for (gui::chart::axis_y* next = _chart->next_axis(a); !before && next; next = _chart->next_axis(next))
        for (int i = 0; !before && i < next->series_count(); ++i)
            if (next->series_at(i) != s)
                before = next->series_at(i);
    _chart->move_series_before(s, before);
    // The curve's axis is set after the reordering, while the move or reset notification is still
    // open.
    s->set_axis_y(a);

    if (listed)
        endMoveRows();
    else
        endResetModel();
}

void series::update_series_name()
{
    // sender() is the curve whose name changed, and every name or title change also emits
    // content_changed.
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
    // The axis row is refreshed as well, because the visibility of one of its curves changed.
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
    // content_changed follows every completed row insert or removal made through this model's own
    // members.
    QAbstractItemModel::endInsertRows();
    Q_EMIT content_changed();
}

void series::endRemoveRows()
{
    QAbstractItemModel::endRemoveRows();
    Q_EMIT content_changed();
}

} // namespace varn::gui::chart::model
