#pragma once

#include "gui/chart/marker/view/delegate/persistent.h"

namespace varn::gui::chart {
class series;
}

namespace varn::gui::chart::marker::view::delegate {

class axis_model;

// The y-axis chooser of a marker row: a combo box of the chart's y axes and
// "all" (the marker series' axis, on which a marker reads every curve).
// Child rows are left to the default delegate.
class VARN_GUI_EXPORT axis : public persistent
{
    Q_OBJECT

public:
    // series_model: the chart's series model; marker_series: the chart's.
    axis(QAbstractItemModel* series_model, gui::chart::series* marker_series, QObject* parent);
    ~axis() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    axis_model* choices() const { return _model; }

private Q_SLOTS:
    // A choice is committed at once.
    void series_chagned(int index);

private:
    axis_model* _model;
    gui::chart::series* _marker_series;
};

} // namespace varn::gui::chart::marker::view::delegate
