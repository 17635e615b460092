#pragma once

#include "gui/chart/chart.h"

#include <QtCore/QVariantList>

class QMenu;

namespace varn::gui::orbit {

// The chart of the orbit view: at most one curve (an orbit curve, which
// ranges its own axes), a context menu with the theme switch only, a left
// double click that autoscales the curve, and markers that stand wherever
// they are put. It makes no curves from channels: the panel hands it its
// one curve.
//
// Ownership: the chart owns its axes; a curve removed from it, also by its
// destructor, is handed back and stays its owner's to delete.
class VARN_GUI_EXPORT chart : public varn::gui::chart::chart
{
    Q_OBJECT

public:
    chart(QWidget* parent = nullptr, varn::gui::chart::axis_x* axis_x = nullptr,
          varn::gui::chart::axis_y* axis_y = nullptr);
    ~chart() override;

    using ::chart::widget::add;
    // Replaces the chart's curve by s.
    void add(::chart::series::series* s) override;
    varn::gui::chart::series* create_series(varn::analog_data* ad) override;

    QMenu* context_menu() const { return _context_menu; }

public Q_SLOTS:
    // Leaves x alone: markers are never snapped to the orbit's samples.
    void get_neares_series_x(qreal& x, varn::gui::chart::chart_line::pos_behaviors mode);
    // Appends the curve's y at x in widget pixels and its colour, read from
    // the point list as though it were sorted by x; NaN and black where no
    // neighbouring pairs frame x. Nothing without a curve.
    void get_neares_series_y(double x, bool is_widget_pos, QVariantList& data);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void add_marker();

    QMenu* _context_menu;
};

} // namespace varn::gui::orbit
