/*
 * Presents a chart's series model for picking one curve. It overrides the row colours, hides the
 * check boxes and limits which rows can be used. The chosen row is kept in a persistent index that
 * setData sets.
 */
#include "gui/chart/model/selector.h"

#include "gui/chart/model/series.h"

#include <QtGui/QColor>

namespace varn::gui::chart::model {

namespace {

const model::series* series_model(const QAbstractProxyModel* proxy)
{
    return qobject_cast<const model::series*>(proxy->sourceModel());
}

} // namespace

selector::selector(QObject* parent)
    : QIdentityProxyModel(parent)
{
}

QVariant selector::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::BackgroundRole:
        // Only the chosen row gets the grey background; every other row has none, and every row
        // gets black text.
        if (index.isValid() && index == _chosen)
            return QColor(196, 196, 196, 255);
        return {};
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::CheckStateRole:
        return {};
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

bool selector::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return QIdentityProxyModel::setData(index, value, role);
    // The value itself is ignored; only the index is stored.
    _chosen = index;
    return true;
}

Qt::ItemFlags selector::flags(const QModelIndex& index) const
{
    // Without a model::series source, the flags come from the identity proxy. Axis rows lose every
    // flag, and curve rows are neither editable nor draggable.
    const model::series* source = series_model(this);
    if (!index.isValid() || !source)
        return QIdentityProxyModel::flags(index);
    const QModelIndex at = mapToSource(index);
    if (source->axis_at(at))
        return Qt::NoItemFlags;
    if (source->series_at(at))
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return QIdentityProxyModel::flags(index);
}

} // namespace varn::gui::chart::model
