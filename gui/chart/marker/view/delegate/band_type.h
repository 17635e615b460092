#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::chart::marker::view::delegate {

// The value-type chooser of a band-marker row: the quantities the row's
// marker computes; a choice goes straight to the marker.
class VARN_GUI_EXPORT band_type : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit band_type(QObject* parent = nullptr);
    ~band_type() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

} // namespace varn::gui::chart::marker::view::delegate
