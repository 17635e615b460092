/*
 * An identity proxy that changes only how rows look. Display names switch between full and short
 * all at once, the marked row gets a light grey background, text is always black, and top-level
 * rows are disabled.
 */
#include "gui/source_selector_model.h"

#include "core/data_model.h"
#include "core/data_model_node.h"

#include <QtGui/QColor>

namespace varn::gui {

source_selector_model::source_selector_model(data_model* model, QObject* parent)
    : QIdentityProxyModel(parent), _source(model)
{
    setSourceModel(model);
}

data_model_node* source_selector_model::node(const QModelIndex& index) const
{
    return _source && index.isValid() ? _source->node(mapToSource(index)) : nullptr;
}

void source_selector_model::set_full_names(bool on)
{
    if (on == _full_names)
        return;
    _full_names = on;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
}

QVariant source_selector_model::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        if (const auto n = node(index))
            return _full_names ? n->full_name() : n->name();
        return {};
    case Qt::BackgroundRole:
        // The persistent index follows the marked row through moves; once that row is gone, no row
        // is grey.
        if (_marked.isValid() && index == QModelIndex(_marked))
            return QColor(240, 240, 240);
        return {};
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

Qt::ItemFlags source_selector_model::flags(const QModelIndex& index) const
{
    auto f = QIdentityProxyModel::flags(index);
    // A valid index with no valid parent is a top-level device row. Clearing ItemIsEnabled keeps
    // it from being chosen.
    if (index.isValid() && !index.parent().isValid())
        f &= ~Qt::ItemIsEnabled;
    return f;
}

} // namespace varn::gui
