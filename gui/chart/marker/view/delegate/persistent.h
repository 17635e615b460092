#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::chart::marker::view::delegate {

// The base of the marker rows' editor delegates: the editor stays open over
// the cell, so the cell paints nothing, and its size is the one the marker
// model gives (Qt::SizeHintRole), else the default.
class VARN_GUI_EXPORT persistent : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ~persistent() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    explicit persistent(QObject* parent);

    // The combo box style of the axis and value-type choosers.
    static QString chooser_style();
};

} // namespace varn::gui::chart::marker::view::delegate
