#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::chart::marker::view::delegate {

// The remove button of a marker row; the marker model connects its click
// to the marker's deleteLater (connect_kill_editor), and the marker's
// deleting() takes the row away.
class VARN_GUI_EXPORT kill : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit kill(QObject* parent = nullptr);
    ~kill() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

} // namespace varn::gui::chart::marker::view::delegate
