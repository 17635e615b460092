#include "gui/chart/view/series.h"

#include "gui/chart/view/delegate/item.h"

#include <QtGui/QPainter>
#include <QtGui/QPolygon>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace varn::gui::chart::view {

series::series(QWidget* parent, bool series_closable, bool axes_closable)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropMode(QAbstractItemView::InternalMove);
    setItemDelegateForColumn(0, new delegate::item(this, series_closable, axes_closable));
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFocusPolicy(Qt::NoFocus);
    setRootIsDecorated(true);
    setUniformRowHeights(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWidth(0);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    // Queued: the tree announces expansions from inside its own layout
    // (expandAll does), and measuring the rows there would lay the tree out
    // again under it, leaving rows drawn as open that are closed, or the
    // reverse.
    connect(this, &QTreeView::expanded, this, &series::node_expanded, Qt::QueuedConnection);
    connect(this, &QTreeView::collapsed, this, &series::node_expanded, Qt::QueuedConnection);
}

void series::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    QTreeView::drawBranches(painter, rect, index);
    if (!model() || !model()->hasChildren(index))
        return;
    // A grey triangle: down when open, right when closed.
    const QPolygon mark = isExpanded(index) ? QPolygon({{6, 6}, {13, 6}, {10, 9}})
                                            : QPolygon({{8, 4}, {11, 7}, {8, 10}});
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(160, 160, 160));
    painter->drawPolygon(mark.translated(rect.topLeft()), Qt::OddEvenFill);
    painter->restore();
}

void series::resize_to_content()
{
    setMinimumSize(20, 0);
    setMaximumSize(20, 1000000);
    resizeColumnToContents(0);
    int w = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    if (model() && model()->rowCount() > 0)
        w += 2 * frameWidth();
    w += sizeHintForColumn(0);
    setMinimumSize(std::max(w, 0), 0);
    setMaximumSize(std::max(w, 0), 1000000);
}

void series::node_expanded(QModelIndex)
{
    resize_to_content();
}

} // namespace varn::gui::chart::view
