/*
 * Paints each values-table cell in one pass between save and restore, so the pens set here do not
 * carry over to the next cell.
 */
#include "gui/chart/marker/view/delegate/item.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

namespace varn::gui::chart::marker::view::delegate {

namespace {

QColor color_of(const QVariant& v)
{
    // A colour role may hold a QBrush or a QColor, and both reduce to a colour.
    return v.userType() == QMetaType::QBrush ? v.value<QBrush>().color() : v.value<QColor>();
}

} // namespace

item::item(QObject* parent)
    : QItemDelegate(parent)
{
}

item::~item() = default;

void item::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    painter->save();
    // A cell without background data gives an invalid colour, so nothing is filled.
    if (const QColor background = color_of(index.data(Qt::BackgroundRole)); background.isValid())
        painter->fillRect(cell, background);
    painter->setPen(color_of(index.data(Qt::ForegroundRole)));
    painter->drawText(cell, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.isValid()) {
        const QPixmap pixmap = decoration.value<QPixmap>();
        if (!pixmap.isNull())
            painter->drawPixmap(QRect(cell.left() + cell.width() / 2 - 8, cell.top() + cell.height() / 2 - 8, 16, 16),
                                pixmap);
    }
    painter->setPen(Qt::darkGray);
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    const int column = index.column();
    // Right borders after columns 0, 2 and 4, together with column 0's left border, box the
    // columns as [0], [1 2], [3 4].
    if (column % 2 == 0)
        painter->drawLine(cell.topRight(), cell.bottomRight());
    if (column == 0)
        painter->drawLine(cell.topLeft(), cell.bottomLeft());
    painter->restore();
}

} // namespace varn::gui::chart::marker::view::delegate
