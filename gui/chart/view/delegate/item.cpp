/*
 * A delegate for the series panel that draws a close icon at the right edge of axis and curve rows
 * and deletes the row's object when the icon is pressed. Each index is first traced back through
 * any proxies to the series model. There closable decides whether the row is an axis or a curve
 * and whether it gets the icon. icon picks a white or black image from the model's background
 * colour. paint, sizeHint and editorEvent all use the same icon rectangle.
 */
#include "gui/chart/view/delegate/item.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/chart.h"
#include "gui/chart/model/series.h"
#include "gui/chart/series.h"

#include <QtCore/QAbstractProxyModel>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <utility>

namespace varn::gui::chart::view::delegate {

namespace {

// The series model behind `index` and the index's row in it, through the
// proxies in between.
std::pair<const model::series*, QModelIndex> source_of(QModelIndex index)
{
    // Each step unwraps one proxy; a model that is neither a proxy nor the series model ends the
    // search with no source.
    while (index.isValid()) {
        if (auto* source = qobject_cast<const model::series*>(index.model()))
            return {source, index};
        auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
        if (!proxy)
            break;
        index = proxy->mapToSource(index);
    }
    return {nullptr, {}};
}

const QImage& close_image(bool white)
{
    // Both images are loaded once, on first use, and shared by every delegate.
    static const QImage black_icon(QStringLiteral(":/common/close"));
    static const QImage white_icon(QStringLiteral(":/common/close_white"));
    return white ? white_icon : black_icon;
}

} // namespace

item::item(QObject* parent, bool series_closable, bool axes_closable)
    : QStyledItemDelegate(parent)
    , _series_closable(series_closable)
    , _axes_closable(axes_closable)
{
}

QRect item::icon_rect(const QRect& cell, const QSize& image)
{
    // Example: a cell with left 0, width 100 and height 20, and a 12x12 image, give a rectangle at
    // x = 86, y = 4, 2 pixels in from the right edge.
    return {cell.left() + cell.width() - image.width() - 2, cell.top() + (cell.height() - image.height()) / 2,
            image.width(), image.height()};
}

QObject* item::closable(const QModelIndex& index) const
{
    const auto [source, at] = source_of(index);
    if (!source)
        return nullptr;
    if (gui::chart::axis_y* axis = source->axis_at(at)) {
        const gui::chart::chart* owner = axis->parent_chart();
        // An axis gets the icon only while more than one top-level row remains, so the last axis
        // can never be closed.
        const bool shows = _axes_closable && owner && !owner->is_individual_axes_y_mode() && source->rowCount() > 1;
        return shows ? axis : nullptr;
    }
    gui::chart::series* s = source->series_at(at);
    // Curve rows get the icon only when this delegate allows curves to close.
    return _series_closable ? s : nullptr;
}

QImage item::icon(const QModelIndex& index) const
{
    const model::series* source = source_of(index).first;
    // The white icon is used only on an exactly black background.
    return close_image(source && source->bgnd_color() == QColor(Qt::black));
}

void item::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!closable(index))
        return;
    const QImage image = icon(index);
    painter->drawImage(icon_rect(option.rect, image.size()), image);
}

QSize item::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Adds 16 pixels of width to make room for the icon.
    if (closable(index))
        size.rwidth() += 16;
    return size;
}

bool item::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                       const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress)
        if (QObject* target = closable(index)) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The chart removes the row when the object goes.
            if (icon_rect(option.rect, icon(index).size()).contains(at))
                target->deleteLater();
        }
    // The event always goes on to the base handling, also after a close was requested.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace varn::gui::chart::view::delegate
