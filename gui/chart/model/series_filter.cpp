/*
 * Reshapes a chart's series tree for the series panel. In `all` mode every row passes and keeps
 * its check box. In `visible_only` mode hidden axes and curves are dropped, along with everything
 * under them, and no row has a check box.
 */
#include "gui/chart/model/series_filter.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/model/series.h"
#include "gui/chart/series.h"

namespace varn::gui::chart::model {

series_filter::series_filter(types mode, QObject* parent)
    : QSortFilterProxyModel(parent)
    , _mode(mode)
{
}

QVariant series_filter::data(const QModelIndex& index, int role) const
{
    // Answering no check state is what takes the check box off every row in this mode.
    if (_mode == visible_only && role == Qt::CheckStateRole)
        return {};
    return QSortFilterProxyModel::data(index, role);
}

bool series_filter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const
{
    if (_mode == all)
        return true;
    // Any other source model is not filtered, so all its rows pass.
    auto* source = qobject_cast<model::series*>(sourceModel());
    if (!source)
        return true;
    const QModelIndex index = source->index(source_row, 0, source_parent);
    // Axis rows are tried first, then curve rows; a row that is neither always passes.
    if (gui::chart::axis_y* axis = source->axis_at(index))
        return axis->isVisible();
    if (gui::chart::series* s = source->series_at(index))
        return s->isVisible();
    return true;
}

} // namespace varn::gui::chart::model
