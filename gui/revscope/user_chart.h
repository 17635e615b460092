#pragma once

#include "gui/chart/chart.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>

#include <utility>
#include <vector>

class QLabel;

namespace varn::gui::revscope {

struct channel_frame;

// The analysis chart: shows lists of channel frames handed to it whole (a
// resampled revolution, a rotation error, an order spectrum), one curve per
// channel id on one x step, a free "User data" curve and a message overlay.
// With preserve view the user's zoom and the curves' visibility survive new
// data; without it every update refits the chart. GUI thread only.
class VARN_GUI_EXPORT user_chart : public gui::chart::chart
{
    Q_OBJECT

public:
    explicit user_chart(QWidget* parent = nullptr);
    ~user_chart() override;

    // Channels are handed over whole; none is dropped onto this chart.
    gui::chart::series* create_series(varn::analog_data* ad) override;

    void set_channels(const QList<channel_frame>& channels, double x_step);
    void set_data(const double* values, int count, double x_step);
    void set_data(const std::vector<double>& values, double x_step);
    void clear_data();
    gui::chart::series* data_series() const { return _data; }
    void set_message(const QString& text);
    void set_preserve_view(bool on) { _preserve_view = on; }

protected:
    void fit_axis(::chart::axis* a) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using range = std::pair<double, double>;
    // The view as the user left it: x range and boundaries, and with a
    // preserved view every y axis's range.
    struct view
    {
        range x;
        range x_bounds;
        QList<std::pair<QPointer<gui::chart::axis_y>, range>> y;
    };
    view remember_view() const;
    void restore_view(const view& v);
    void set_x_bounds(int count, double x_step);
    void remove_curve(int id);
    bool preserving() const { return _preserve_view && _view_initialised; }

    gui::chart::series* _data;
    QLabel* _message;
    QHash<int, gui::chart::series*> _curves;
    std::vector<double> _values;
    bool _preserve_view = false;
    bool _view_initialised = false;
    QHash<int, bool> _visible;
};

} // namespace varn::gui::revscope
