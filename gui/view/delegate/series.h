#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::chart::model {
class selector;
}

namespace varn::gui::view::delegate {

// Edits the curve cell of a series attribute table with the chart's curve
// chooser (the tree of its axes and curves as a drop-down); choosing a curve
// commits at once. The model receives the curve's address and takes it only
// when it is a curve of its chart.
class VARN_GUI_EXPORT series : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `series_model` is the chart's model of axes and curves.
    series(QAbstractItemModel* series_model, QObject* parent);
    ~series() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    gui::chart::model::selector* _selector;
};

} // namespace varn::gui::view::delegate
