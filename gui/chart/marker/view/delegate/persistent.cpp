/*
 * Base for the marker table's delegates whose editors cover their cells. It paints nothing, and it
 * sizes cells from the model's Qt::SizeHintRole when given, otherwise from the default.
 */
#include "gui/chart/marker/view/delegate/persistent.h"

namespace varn::gui::chart::marker::view::delegate {

persistent::persistent(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

persistent::~persistent() = default;

void persistent::paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const
{
}

QSize persistent::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant hint = index.data(Qt::SizeHintRole);
    return hint.isValid() ? hint.toSize() : QStyledItemDelegate::sizeHint(option, index);
}

// The axis and value-type combo boxes use this stylesheet: white and borderless, with a 15-pixel
// drop-down on the right. It is the same text as the free chooser_style function.
QString persistent::chooser_style()
{
    return QStringLiteral(
        "QComboBox {border: 0px; background: white;} QComboBox::drop-down {subcontrol-origin: padding; "
        "subcontrol-position: top right;width: 15px;border-left-width: 0px;} QComboBox::down-arrow {image: "
        "url(:/common/down-arrow); }QComboBox QAbstractItemView {background-color: white; selection-color: "
        "black;}");
}

} // namespace varn::gui::chart::marker::view::delegate
