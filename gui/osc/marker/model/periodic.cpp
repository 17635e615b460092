/*
 * Serves a chart's periodic markers as rows of an editor table model. data and setData handle the
 * pos, period and count columns themselves and pass the axis, colour and label columns to the
 * base's shared helpers. Period and count are read and written through the marker cast to the
 * oscilloscope's periodic class, so a row holding another marker kind shows those cells empty and
 * refuses edits to them.
 */
#include "gui/osc/marker/model/periodic.h"

#include "gui/osc/marker/periodic.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <limits>

namespace varn::gui::osc::marker::model {

namespace {

// The order is the table's layout: the view's editor passes 1, 5 and 7 for axis, colour and remove
// button, so these indices must stay in step with it, and column_count sizes the header table.
enum columns
{
    id_column,
    axis_column,
    pos_column,
    period_column,
    count_column,
    color_column,
    label_column,
    kill_column,
    column_count
};

constexpr const char* headers[column_count] = {
    QT_TRANSLATE_NOOP("varn::gui::osc::marker::model::periodic", "ID"),
    QT_TRANSLATE_NOOP("varn::gui::osc::marker::model::periodic", "axis"),
    QT_TRANSLATE_NOOP("varn::gui::osc::marker::model::periodic", "pos"),
    QT_TRANSLATE_NOOP("varn::gui::osc::marker::model::periodic", "period"),
    QT_TRANSLATE_NOOP("varn::gui::osc::marker::model::periodic", "count"),
    QT_TRANSLATE_NOOP("varn::gui::osc::marker::model::periodic", "color"),
    QT_TRANSLATE_NOOP("varn::gui::osc::marker::model::periodic", "label"),
    QT_TRANSLATE_NOOP("varn::gui::osc::marker::model::periodic", "kill"),
};

// Null when the row's marker is not an oscilloscope periodic marker; callers then leave period and
// count empty or refuse them.
osc::marker::periodic* comb(gui::chart::marker::single* m)
{
    return qobject_cast<osc::marker::periodic*>(m);
}

} // namespace

periodic::periodic(QObject* parent)
    : settings(parent)
{
}

periodic::~periodic() = default;

int periodic::columnCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has columns.
    return parent.isValid() ? 0 : column_count;
}

QVariant periodic::data(const QModelIndex& index, int role) const
{
    gui::chart::marker::single* m = marker(index.row());
    if (!m)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case pos_column: return m->pos();
        case period_column: return comb(m) ? QVariant(comb(m)->period()) : QVariant();
        case count_column: return comb(m) ? QVariant(comb(m)->count()) : QVariant();
        default: break;
        }
    }
    // Other roles and columns are left to shared_data, which is told which columns are the shared
    // axis, colour and label ones.
    return shared_data(m, index.column(), role, {axis_column, color_column, label_column});
}

QVariant periodic::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= column_count)
        return {};
    // Translated in the context of the runtime class name, so a subclass with its own class name
    // gets its own header texts.
    return QCoreApplication::translate(metaObject()->className(), headers[section]);
}

Qt::ItemFlags periodic::flags(const QModelIndex& index) const
{
    return editor_flags(index, axis_column, label_column, label_column);
}

bool periodic::setData(const QModelIndex& index, const QVariant& value, int role)
{
    gui::chart::marker::single* m = marker(index.row());
    if (!m)
        return false;
    // An answer means the base handled one of the shared columns and its result is final; no
    // answer passes the edit on to the code below.
    if (const std::optional<bool> answer = set_shared_data(m, index, value, role, {axis_column, color_column, label_column}))
        return *answer;
    if (role != Qt::EditRole)
        return false;
    const int column = index.column();
    if (column != pos_column && column != period_column && column != count_column)
        return false;
    bool ok = false;
    const double x = value.toDouble(&ok);
    // Text such as "abc", an infinity or a NaN is refused without touching the marker.
    if (!ok || !std::isfinite(x))
        return false;
    osc::marker::periodic* c = comb(m);
    if (column == pos_column) {
        // pos works for any marker kind; period and count need the periodic cast.
        m->set_pos(x);
    } else if (!c) {
        return false;
    } else if (column == period_column) {
        c->set_period(x);
    } else {
        // Converting a double outside the int range is undefined.
        if (x < double(std::numeric_limits<int>::min()) || x > double(std::numeric_limits<int>::max()))
            return false;
        // int(x) truncates toward zero, so 3.9 becomes 3; set_count still ignores values below 2
        // and cuts to max_count, yet the edit answers true.
        c->set_count(int(x));
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

void periodic::marker_changed()
{
    const int row = sender_row();
    // sender_row is negative when the sender is not a row's marker; the range covers the pos and
    // period cells, and count sits after them.
    if (row >= 0)
        Q_EMIT dataChanged(index(row, pos_column), index(row, period_column));
}

} // namespace varn::gui::osc::marker::model
