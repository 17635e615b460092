/*
 * Keeps a marker table's persistent editors in step with one chart and its marker model. bind()
 * first undoes any earlier binding by queueing the delegates for deletion and dropping the model
 * and signal links. It then installs one delegate per configured column from that column's
 * factory, sets the model and opens an editor in every delegate cell. Inserted rows and the
 * model's changed() signal open editors again. The chart's deleting() signal leads through
 * reset_chart() back to an unbound table.
 */
#include "gui/chart/marker/view/editor.h"

#include "gui/chart/marker/view/delegate/axis.h"
#include "gui/chart/marker/view/delegate/color.h"
#include "gui/chart/marker/view/delegate/kill.h"

#include "gui/chart/chart.h"
#include "gui/chart/marker/model/settings.h"
#include "gui/chart/marker/series.h"
#include "gui/chart/model/series.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::chart::marker::view {

editor::editor(std::vector<delegate_column> columns, int kill_column, QWidget* parent)
    : QTreeView(parent)
    , _columns(std::move(columns))
    , _kill_column(kill_column)
{
    // The remove column keeps its button's width.
    header()->setStretchLastSection(false);
}

editor::~editor() = default;

editor::delegate_column editor::axis_column(int column)
{
    // Unlike the other two factories, this one reads the chart, so it may run only after bind()
    // has checked that the chart is not null.
    return {column, [](gui::chart::chart* c, QObject* parent) -> QStyledItemDelegate* {
                return new delegate::axis(c->series_model(), c->marker_series(), parent);
            }};
}

editor::delegate_column editor::color_column(int column)
{
    return {column, [](gui::chart::chart*, QObject* parent) -> QStyledItemDelegate* { return new delegate::color(parent); }};
}

editor::delegate_column editor::kill_column(int column)
{
    return {column, [](gui::chart::chart*, QObject* parent) -> QStyledItemDelegate* { return new delegate::kill(parent); }};
}

void editor::bind(gui::chart::chart* chart, marker::model::settings* markers)
{
    // _markers is a QPointer, so this teardown runs only while the previously bound model is still
    // alive.
    if (_markers) {
        for (const delegate_column& c : _columns) {
            if (QAbstractItemDelegate* d = itemDelegateForColumn(c.first))
                d->deleteLater();
            setItemDelegateForColumn(c.first, nullptr);
        }
        disconnect(_markers, &QAbstractItemModel::rowsInserted, this, &editor::markers_row_inserted);
        disconnect(_markers, &marker::model::settings::changed, this, &editor::open_persistent_editors);
    }
    _markers = nullptr;
    setModel(nullptr);
    if (_chart)
        disconnect(_chart, &gui::chart::chart::deleting, this, &editor::reset_chart);
    _chart = nullptr;
    // Either argument missing leaves the table unbound, which is exactly what reset_chart asks
    // for.
    if (!chart || !markers)
        return;

    _chart = chart;
    _markers = markers;
    setModel(markers);
    // The delegates are installed after setModel, one per entry and in the order of _columns, each
    // with the table as parent.
    for (const delegate_column& c : _columns)
        setItemDelegateForColumn(c.first, c.second(chart, this));
    setColumnWidth(_kill_column, 30);

    connect(chart, &gui::chart::chart::deleting, this, &editor::reset_chart);
    connect(markers, &QAbstractItemModel::rowsInserted, this, &editor::markers_row_inserted);
    connect(markers, &marker::model::settings::changed, this, &editor::open_persistent_editors);
    // This opens editors for the rows that exist already, since rowsInserted only reports rows
    // added later.
    open_persistent_editors();
}

void editor::reset_chart()
{
    bind(nullptr, nullptr);
}

void editor::open_persistent_editors()
{
    // On an empty model the last row is -1, so open_editors runs its loop zero times.
    if (_markers)
        open_editors(QModelIndex(), 0, _markers->rowCount() - 1);
}

void editor::markers_row_inserted(const QModelIndex& parent, int first, int last)
{
    open_editors(parent, first, last);
}

void editor::open_editors(const QModelIndex& parent, int first, int last)
{
    if (!_markers)
        return;
    for (int row = first; row <= last; ++row)
        for (const delegate_column& c : _columns)
            // Opening an editor that is open already changes nothing.
            if (const QModelIndex index = _markers->index(row, c.first, parent); !isPersistentEditorOpen(index))
                openPersistentEditor(index);
}

} // namespace varn::gui::chart::marker::view
