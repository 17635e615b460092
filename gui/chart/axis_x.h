#pragma once

#include "gui/gui_export.h"

#include "chart/axis_horz.h"

class QGraphicsProxyWidget;
class QPushButton;

namespace varn::gui::chart {

// The horizontal axis of a chart: a toggle button at the right end of the
// plot's top edge shows and hides the chart panel's series panel; the axis
// follows the chart's theme.
class VARN_GUI_EXPORT axis_x : public ::chart::axis_horz
{
    Q_OBJECT

public:
    // The parent is not passed on: the chart's library widget owns the axis.
    explicit axis_x(QObject* parent = nullptr);
    ~axis_x() override;

    bool is_series_panel_visible() const;
    void set_series_panel_visible(bool visible);
    // Takes effect when the axis is placed again (the next resize).
    void set_series_panel_button_visible(bool visible);
    void set_theme(bool dark);

    void set_widget_pos(QWidget* widget, const QRectF& r) override;

Q_SIGNALS:
    void show_series_panel(bool visible);

private:
    QGraphicsProxyWidget* _proxy;
    QPushButton* _button;
    bool _button_visible = true;
};

} // namespace varn::gui::chart
