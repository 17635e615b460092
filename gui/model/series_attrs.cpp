/*
 * Table model of parameters, each row holding a chart curve, a type index into _names and a value
 * shown in column 2. Rows are held through unique_ptr, so the row addresses that indexes carry for
 * the type and value cells stay fixed while other rows are inserted or erased. Curves come in
 * through set_curve, by address, or through load, by axis and series positions. connect_series
 * watches each distinct curve once, and a signal from that curve refreshes every row holding it.
 * save writes one "parameter" element per row.
 */
#include "gui/model/series_attrs.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/model/series.h"
#include "gui/chart/series.h"
#include "gui/view/settings.h"

#include <QtGui/QColor>
#include <QtXml/QDomDocument>

#include <algorithm>

namespace varn::gui::model {

namespace {

constexpr int columns = 3;

// Returns fallback when the attribute is missing or not an integer; for example, type="abc" loads
// as type 0.
int int_attribute(const QDomElement& e, const QString& name, int fallback)
{
    bool ok = false;
    const int v = e.attribute(name).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

series_attrs::series_attrs(gui::chart::model::series* series_model, QObject* parent)
    : QAbstractItemModel(parent), _series_model(series_model)
{
}

series_attrs::~series_attrs() = default;

gui::chart::model::series* series_attrs::series_model() const
{
    return _series_model.data();
}

QModelIndex series_attrs::index(int r, int column, const QModelIndex& parent) const
{
    // A valid parent, row or column out of range answers an invalid index, which keeps the model
    // flat.
    if (parent.isValid() || r < 0 || r >= rowCount() || column < 0 || column >= columns)
        return {};
    row& x = *_rows[size_t(r)];
    switch (column) {
    case 0: return createIndex(r, column, static_cast<void*>(x.curve));
    case 1: return createIndex(r, column, static_cast<void*>(&x.type));
    default: return createIndex(r, column, static_cast<void*>(&x.value));
    }
}

QModelIndex series_attrs::parent(const QModelIndex&) const
{
    return {};
}

int series_attrs::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int series_attrs::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant series_attrs::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const row& x = *_rows[size_t(index.row())];
    switch (index.column()) {
    case 0:
        // Column 0 shows the curve's name, or "-" when the row has none, and its text is painted
        // black.
        if (role == Qt::DisplayRole)
            return x.curve ? x.curve->name() : QStringLiteral("-");
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return {};
    case 1:
        // A type outside _names shows nothing rather than reaching past the list.
        if (role == Qt::DisplayRole && x.type >= 0 && x.type < _names.size())
            return _names.at(x.type);
        return {};
    case 2:
        if (role == Qt::DisplayRole)
            return view::settings::get_double_text(QJsonValue(x.value), QJsonValue());
        return {};
    default: return {};
    }
}

bool series_attrs::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    switch (index.column()) {
    // The edit value is a curve's address as an unsigned 64-bit number. It returns true even when
    // no curve matches and the row is left empty.
    case 0: set_curve(index.row(), value.toULongLong()); return true;
    case 1:
        // Setting a type only announces column 2 as changed; nothing here recomputes the stored
        // value.
        _rows[size_t(index.row())]->type = value.toInt();
        update_value(index.row());
        return true;
    default: return false;
    }
}

Qt::ItemFlags series_attrs::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Curve and type cells can be edited from a view; the value cell is written only through
    // set_value.
    if (index.column() != 2)
        f |= Qt::ItemIsEditable;
    return f;
}

void series_attrs::set_curve(int r, quint64 address)
{
    // The address is looked up among the chart's curves, never followed:
    // one that names none of them leaves the row without a curve.
    gui::chart::series* found = nullptr;
    // Walks every axis row of the series model and every series on each axis, stopping at the
    // first whose address matches. An address of 0 or a missing model skips the search.
    if (_series_model && address != 0) {
        for (int a = 0; a < _series_model->rowCount() && !found; ++a) {
            const auto* axis = _series_model->axis_at(_series_model->index(a, 0));
            for (int i = 0; axis && i < axis->series_count() && !found; ++i)
                if (quint64(quintptr(axis->series_at(i))) == address)
                    found = axis->series_at(i);
        }
    }
    row& x = *_rows[size_t(r)];
    gui::chart::series* previous = std::exchange(x.curve, found);
    // holders counts after the exchange, so this row no longer counts. For example, with two rows
    // on curve A and one switched to B, holders(A) is 1 and A stays connected.
    if (previous && previous != found && holders(previous) == 0) {
        disconnect(previous, nullptr, this, nullptr);
        std::erase(_watched, previous);
    }
    const QModelIndex cell = index(r, 0);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    if (!found)
        return;
    connect_series(found);
    update_value(r);
}

int series_attrs::holders(const gui::chart::series* s) const
{
    // Rows are matched by pointer comparison only.
    return int(std::count_if(_rows.begin(), _rows.end(), [s](const auto& x) { return x->curve == s; }));
}

template <class F>
void series_attrs::for_rows_of(const gui::chart::series* s, F f)
{
    for (size_t r = 0; r < _rows.size(); ++r)
        if (_rows[r]->curve == s)
            f(int(r));
}

void series_attrs::connect_series(gui::chart::series* s)
{
    // Connects each curve once, however many rows hold it; the handlers then reach every holding
    // row through for_rows_of.
    if (std::find(_watched.begin(), _watched.end(), s) != _watched.end())
        return;
    _watched.push_back(s);
    const auto update = [this, s] { for_rows_of(s, [this](int r) { update_value(r); }); };
    connect(s, &gui::chart::series::data_changed, this, update);
    connect(s, &gui::chart::series::range_x_changed, this, update);
    connect(s, &gui::chart::series::name_changed, this, [this, s] {
        for_rows_of(s, [this](int r) { Q_EMIT dataChanged(index(r, 0), index(r, 0), {Qt::DisplayRole}); });
    });
    connect(s, &gui::chart::series::deleting, this, [this, s] { series_deleting(s); });
    // A curve destroyed without announcing it must not be left behind
    // either; only its address is compared.
    connect(s, &QObject::destroyed, this, [this, s] { series_deleting(s); });
}

void series_attrs::series_deleting(gui::chart::series* s)
{
    // Runs on deleting and again on destroyed. The second run finds s neither watched nor held by
    // any row, so it changes nothing.
    std::erase(_watched, s);
    for_rows_of(s, [this](int r) {
        _rows[size_t(r)]->curve = nullptr;
        Q_EMIT dataChanged(index(r, 0), index(r, 0), {Qt::DisplayRole});
    });
}

void series_attrs::update_value(int r)
{
    // index answers invalid for a row out of range, so a stale row number emits nothing.
    const QModelIndex cell = index(r, 2);
    if (cell.isValid())
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

void series_attrs::add_row()
{
    const int r = rowCount();
    beginInsertRows({}, r, r);
    _rows.push_back(std::make_unique<row>());
    endInsertRows();
}

void series_attrs::remove_row(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    beginRemoveRows({}, r, r);
    _rows.erase(_rows.begin() + r);
    endRemoveRows();
}

gui::chart::series* series_attrs::curve(int r) const
{
    // Out-of-range rows answer null here, 0 from type and 0.0 from value instead of failing.
    return r >= 0 && r < rowCount() ? _rows[size_t(r)]->curve : nullptr;
}

int series_attrs::type(int r) const
{
    return r >= 0 && r < rowCount() ? _rows[size_t(r)]->type : 0;
}

double series_attrs::value(int r) const
{
    return r >= 0 && r < rowCount() ? _rows[size_t(r)]->value : 0.0;
}

void series_attrs::set_value(int r, double v)
{
    // Emits no dataChanged; a view sees the new value on the next refresh of column 2, such as one
    // triggered by the curve's data_changed.
    if (r >= 0 && r < rowCount())
        _rows[size_t(r)]->value = v;
}

void series_attrs::save(QDomElement& element)
{
    auto document = element.ownerDocument();
    for (const auto& x : _rows) {
        auto e = document.createElement(QStringLiteral("parameter"));
        element.appendChild(e);
        if (x->curve) {
            // Saves the axis's row in the series model and the curve's position on that axis, with
            // -1 where either is not found. A row without a curve writes only its type.
            auto* axis = qobject_cast<gui::chart::axis_y*>(x->curve->axis_y());
            const QModelIndex axis_row = axis && _series_model ? _series_model->index_of(axis) : QModelIndex();
            e.setAttribute(QStringLiteral("axis_idx"), axis_row.isValid() ? axis_row.row() : -1);
            e.setAttribute(QStringLiteral("series_idx"), axis ? axis->index_of(x->curve) : -1);
        }
        e.setAttribute(QStringLiteral("type"), x->type);
    }
}

void series_attrs::load(const QDomElement& element)
{
    for (auto e = element.firstChildElement(QStringLiteral("parameter")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("parameter"))) {
        // Appends after any rows already present; load does not clear first.
        auto x = std::make_unique<row>();
        x->type = int_attribute(e, QStringLiteral("type"), 0);
        // A curve that is no longer there (axis or position out of range)
        // leaves the row without one.
        const auto* axis = _series_model
                               ? _series_model->axis_at(_series_model->index(int_attribute(e, QStringLiteral("axis_idx"), -1), 0))
                               : nullptr;
        if (axis)
            x->curve = axis->series_at(int_attribute(e, QStringLiteral("series_idx"), -1));
        // The curve is read before x is moved into _rows, because x is empty after the move.
        gui::chart::series* s = x->curve;
        const int r = rowCount();
        beginInsertRows({}, r, r);
        _rows.push_back(std::move(x));
        endInsertRows();
        if (s)
            connect_series(s);
    }
}

} // namespace varn::gui::model
