#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QStyledItemDelegate>

namespace varn {
class analog_data;
class data_model;
} // namespace varn

namespace varn::gui::view::delegate {

// Edits a cell that holds a channel address (under `role`) with a channel
// drop-down; choosing a channel commits at once.
class VARN_GUI_EXPORT source : public QStyledItemDelegate
{
    Q_OBJECT

public:
    source(data_model* model, int role, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private Q_SLOTS:
    void source_changed(varn::analog_data* channel);

private:
    data_model* _model;
    int _role;
};

} // namespace varn::gui::view::delegate
