#pragma once

#include "gui/gui_export.h"

#include <QtGui/QImage>
#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::view::delegate {

// Draws a row of icon buttons at the right of a cell, right to left in list
// order, and reports a press on one of them. Subclasses supply the icons and
// what a button does.
class VARN_GUI_EXPORT buttons : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit buttons(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    // Button `button` (counted from 0 in icon order) was pressed in `index`.
    virtual bool button_clicked(QAbstractItemModel* model, const QModelIndex& index, int button) = 0;

    QList<QImage> icons;

private:
    // The square of icon number `n` in the cell `cell`.
    QRect get_image_rect(const QImage& image, const QRect& cell, int& n) const;
};

} // namespace varn::gui::view::delegate
