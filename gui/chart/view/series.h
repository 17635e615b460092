#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QTreeView>

namespace varn::gui::chart::view {

// The series panel beside a chart: its y axes with their curves below, shown
// through a model::series_filter. Names are edited in place, curves shown or
// hidden by their check boxes and moved between axes, axes reordered, by
// dragging inside the panel. The panel is as wide as its widest row.
class VARN_GUI_EXPORT series : public QTreeView
{
    Q_OBJECT

public:
    // The flags say which rows carry a close icon (delegate::item).
    explicit series(QWidget* parent = nullptr, bool series_closable = false, bool axes_closable = true);

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

public Q_SLOTS:
    virtual void resize_to_content();
    virtual void node_expanded(QModelIndex index);
};

} // namespace varn::gui::chart::view
