/*
 * Paints a right-aligned strip of square icons over each cell's default rendering and turns a
 * press on one of them into a button_clicked call. Both paint and editorEvent work out each square
 * through get_image_rect, so the drawn area and the hit area are the same.
 */
#include "gui/view/delegate/buttons.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace varn::gui::view::delegate {

buttons::buttons(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QRect buttons::get_image_rect(const QImage& image, const QRect& cell, int& n) const
{
    QRect r = cell;
    // m is the margin above and below that centres the image vertically; the square's side is the
    // cell height less both margins.
    const int m = (r.height() - image.height()) / 2;
    r.setTop(r.top() + m);
    r.setBottom(r.bottom() - m);
    const int h = r.height();
    // Icon n sits n+1 steps of (m + h) left of the right edge; for example, a 22-high cell whose
    // right edge is at 99, with 16-high icons, gives m = 3 and h = 16, so icon 0 starts at x = 80
    // and icon 1 at x = 61.
    return QRect(r.right() - (n + 1) * (m + h), r.top(), h, h);
}

void buttons::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    for (int n = 0; n < icons.size(); ++n)
        painter->drawImage(get_image_rect(icons.at(n), option.rect, n), icons.at(n));
}

bool buttons::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                          const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The first icon hit decides, and its answer is the event's result; a press on no icon
        // gets the default handling.
        for (int n = 0; n < icons.size(); ++n)
            if (get_image_rect(icons.at(n), option.rect, n).contains(pos))
                return button_clicked(model, index, n);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace varn::gui::view::delegate
