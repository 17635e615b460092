#pragma once

#include "gui/chart/marker/view/delegate/persistent.h"

namespace varn::gui::chart::marker::view::delegate {

// The remove button of a marker row; the marker model connects its click
// to the marker's deleteLater (connect_kill_editor), and the marker's
// deleting() takes the row away.
class VARN_GUI_EXPORT kill : public persistent
{
    Q_OBJECT

public:
    explicit kill(QObject* parent = nullptr);
    ~kill() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

} // namespace varn::gui::chart::marker::view::delegate
