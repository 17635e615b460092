#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::chart::marker::view::delegate {

// The cell size the marker models give (Qt::SizeHintRole), else the
// delegate's default.
inline QSize model_size_hint(const QStyledItemDelegate& delegate, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    const QVariant hint = index.data(Qt::SizeHintRole);
    return hint.isValid() ? hint.toSize() : delegate.QStyledItemDelegate::sizeHint(option, index);
}

// The combo box style of the axis and value-type choosers.
inline const char* chooser_style()
{
    return "QComboBox {border: 0px; background: white;} QComboBox::drop-down {subcontrol-origin: padding; "
           "subcontrol-position: top right;width: 15px;border-left-width: 0px;} QComboBox::down-arrow {image: "
           "url(:/common/down-arrow); }QComboBox QAbstractItemView {background-color: white; selection-color: "
           "black;}";
}

} // namespace varn::gui::chart::marker::view::delegate
