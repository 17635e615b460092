/*
 * Puts a checkable, flat push button into the scene through a graphics proxy owned by the axis.
 * The button's toggled signal is forwarded as show_series_panel. Each time the axis is placed,
 * set_widget_pos shows or hides the button according to _button_visible and moves it to the
 * top-right corner of the axis rectangle.
 */
#include "gui/chart/axis_x.h"

#include "gui/chart/axis_theme.h"

#include <QtGui/QIcon>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QPushButton>

namespace varn::gui::chart {

axis_x::axis_x(QObject*)
    : _proxy(new QGraphicsProxyWidget(this))
    , _button(new QPushButton)
{
    _button->setCheckable(true);
    _button->setFlat(true);
    QIcon icon;
    // The checked (On) and unchecked (Off) states get different pixmaps, so the picture follows
    // the panel state without extra code.
    icon.addPixmap(QPixmap(QStringLiteral(":/chart/right_shift")), QIcon::Normal, QIcon::On);
    icon.addPixmap(QPixmap(QStringLiteral(":/chart/left_shift")), QIcon::Normal, QIcon::Off);
    _button->setIcon(icon);
    const QSize size = icon.actualSize(QSize(16, 16));
    _button->setIconSize(size);
    // Equal minimum and maximum sizes fix the button at the icon size plus 4 pixels, e.g. 20 by 20
    // for a 16 by 16 icon.
    _button->setMinimumSize(size + QSize(4, 4));
    _button->setMaximumSize(size + QSize(4, 4));
    // The background is transparent in both states, so only the icon shows over the plot.
    _button->setStyleSheet(QStringLiteral("QPushButton{background-color: rgba(255, 255, 255, 0);}"
                                          "QPushButton:checked{background-color: rgba(255, 255, 255, 0);}"));
    // The button stays hidden until set_widget_pos first places the axis.
    _button->hide();
    _proxy->setWidget(_button);
    _proxy->hide();
    connect(_button, &QPushButton::toggled, this, &axis_x::show_series_panel);
}

axis_x::~axis_x()
{
    // The proxy is a child of the axis. Deleting it also deletes the button it embeds.
    delete _proxy;
}

bool axis_x::is_series_panel_visible() const
{
    return _button->isChecked();
}

void axis_x::set_series_panel_visible(bool visible)
{
    _button->setChecked(visible);
}

void axis_x::set_series_panel_button_visible(bool visible)
{
    _button_visible = visible;
}

void axis_x::set_theme(bool dark)
{
    prepareGeometryChange();
    apply_axis_theme(*this, _editor_min, _editor_max, dark);
}

void axis_x::set_widget_pos(QWidget* widget, const QRectF& r)
{
    axis_horz::set_widget_pos(widget, r);
    _proxy->setVisible(_button_visible);
    _button->setVisible(_button_visible);
    // 1 pixel in from the right and top edges, e.g. r.right() 500 and a 20-pixel button give x
    // 479.
    _proxy->setPos(r.right() - 1 - _button->width(), r.top() + 1);
}

} // namespace varn::gui::chart
