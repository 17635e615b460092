#pragma once

#include "gui/chart/marker/view/delegate/persistent.h"

namespace varn::gui::chart::marker::view::delegate {

// The colour box of a marker row; the marker model connects the box to
// its marker (connect_color_editor).
class VARN_GUI_EXPORT color : public persistent
{
    Q_OBJECT

public:
    explicit color(QObject* parent = nullptr);
    ~color() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

} // namespace varn::gui::chart::marker::view::delegate
