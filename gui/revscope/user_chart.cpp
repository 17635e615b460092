/*
 * Shows either one user data series or a set of curves keyed by channel id on a shared x axis,
 * with an overlay label for messages. set_channels creates, updates and removes curves to match
 * the given frames, and clear_data and set_data handle the single user series. While preserving(),
 * each update records the axis ranges first and reapplies them afterwards, and fit_axis computes
 * exact ranges itself, so a view the user has zoomed stays where it is. Curve visibility is
 * remembered per id while _preserve_view is set.
 */
#include "gui/revscope/user_chart.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/series.h"
#include "gui/revscope/channel_frame.h"

#include "chart/axis_horz.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::gui::revscope {

namespace {

// The starting value for the extent searches in fit_axis: any finite sample narrows it.
constexpr double infinity = std::numeric_limits<double>::infinity();

// The range exactly as given: the framework's y axis pads a range it is
// given by a few pixels, which would make a kept view creep on every update.
void set_exact(::chart::axis* a, double min, double max)
{
    // The qualified call binds statically to the base axis's set_range, so an override in a
    // derived axis class is not used.
    a->::chart::axis::set_range(min, max, 0, false);
}

} // namespace

// The user data series is on the chart from the start. The message label starts hidden and lets
// mouse events through to the chart.
user_chart::user_chart(QWidget* parent)
    : gui::chart::chart(parent, nullptr, nullptr)
    , _data(new gui::chart::series(nullptr, axis_x(), current_axis_y(), this))
    , _message(new QLabel(this))
{
    _data->set_name(tr("User data"));
    add_series(_data);
    set_series_panel_button_visible(false);

    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setAttribute(Qt::WA_TransparentForMouseEvents);
    _message->setStyleSheet(QStringLiteral("QLabel { color: #d08020; background: rgba(255, 255, 255, 210); border: 1px "
                                           "solid rgba(208, 128, 32, 140); border-radius: 4px; padding: 10px; }"));
    _message->hide();
}

user_chart::~user_chart() = default;

// Makes no series from analog data; curves come only from set_channels and set_data.
gui::chart::series* user_chart::create_series(varn::analog_data*)
{
    return nullptr;
}

// The x range and boundaries are always recorded. The y ranges are recorded only while
// preserving(), so restoring a view taken otherwise changes the x range alone.
user_chart::view user_chart::remember_view() const
{
    view v;
    v.x = {axis_x()->min(), axis_x()->max()};
    v.x_bounds = {axis_x()->lower_boundary(), axis_x()->upper_boundary()};
    if (preserving())
        for (int i = 0; i < axes_y_count(); ++i)
            if (gui::chart::axis_y* a = axis_y_at(i))
                v.y.append({a, {a->min(), a->max()}});
    return v;
}

// Null axis entries are skipped.
void user_chart::restore_view(const view& v)
{
    set_exact(axis_x(), v.x.first, v.x.second);
    for (const auto& [a, r] : v.y)
        if (a)
            set_exact(a, r.first, r.second);
}

// A single sample gets bounds 0 … x_step so the axis keeps a width. Otherwise the bounds span the
// samples: 5 samples at step 0.5 give 0 … 2.
void user_chart::set_x_bounds(int count, double x_step)
{
    axis_x()->set_boundaries(0.0, count == 1 ? x_step : double(count - 1) * x_step, 0);
}

// An unknown id does nothing. While _preserve_view is set, the curve's visibility is stored so
// that a curve returning under the same id gets it back.
void user_chart::remove_curve(int id)
{
    gui::chart::series* s = _curves.take(id);
    if (!s)
        return;
    if (_preserve_view)
        _visible.insert(id, s->isVisible());
    remove_series(s);
    delete s;
}

void user_chart::set_channels(const QList<channel_frame>& channels, double x_step)
{
    // A step that is zero, negative or NaN becomes 1.
    if (!(x_step > 0.0))
        x_step = 1.0;
    // Taken before any curve changes, so the ranges the user had are the ones restored.
    const view before = remember_view();

    int largest = 0;
    QList<int> shown;
    for (const channel_frame& frame : channels) {
        // Negative ids and empty frames are skipped; because they never enter `shown`, any
        // existing curve of theirs is removed below.
        if (frame.id < 0 || frame.samples.isEmpty())
            continue;
        gui::chart::series* s = _curves.value(frame.id);
        if (!s) {
            s = new gui::chart::series(nullptr, axis_x(), current_axis_y(), this);
            _curves.insert(frame.id, s);
            add_series(s);
            if (_preserve_view)
                s->set_visible(_visible.value(frame.id, true));
        }
        // Example: an unnamed frame with id 3 and unit "V" is labelled "Channel 3 [V]".
        QString label = frame.name.isEmpty() ? tr("Channel %1").arg(frame.id) : frame.name;
        if (!frame.unit.isEmpty())
            label += QStringLiteral(" [%1]").arg(frame.unit);
        s->set_name(label);
        const QColor color = QColor::fromRgb(QRgb(frame.color));
        if (s->color() != color)
            s->set_color(color);
        s->set_y(frame.samples.constData(), int(frame.samples.size()), x_step);
        Q_EMIT s->data_changed();
        largest = std::max(largest, int(frame.samples.size()));
        shown.append(frame.id);
    }

    // The ids are copied first, because remove_curve takes entries out of _curves.
    const QList<int> ids = _curves.keys();
    for (int id : ids)
        if (!shown.contains(id))
            remove_curve(id);
    // The user data series is emptied whenever channels are set.
    _data->clear(true);

    // Bounds follow the longest frame. With nothing shown, they keep their previous values while
    // preserving() and otherwise fall back to 0 … 1.
    if (largest > 0) {
        set_message(QString());
        set_x_bounds(largest, x_step);
    } else if (preserving()) {
        axis_x()->set_boundaries(before.x_bounds.first, before.x_bounds.second, 0);
    } else {
        axis_x()->set_boundaries(0.0, 1.0, 0);
    }

    // Without preservation, the chart is fitted only when something is shown.
    if (preserving()) {
        restore_view(before);
    } else if (largest > 0) {
        fit_all();
        _view_initialised = true;
    }
}

// Removes every curve and the user data. It restores the previous view and bounds while
// preserving(); otherwise it resets to 0 … 1 and fits.
void user_chart::clear_data()
{
    const view before = remember_view();
    _values.clear();
    _data->clear(true);
    const QList<int> ids = _curves.keys();
    for (int id : ids)
        remove_curve(id);
    if (preserving()) {
        axis_x()->set_boundaries(before.x_bounds.first, before.x_bounds.second, 0);
        restore_view(before);
    } else {
        axis_x()->set_boundaries(0.0, 1.0, 0);
        fit_all();
    }
    set_message(QString());
    Q_EMIT _data->data_changed();
}

void user_chart::set_data(const double* values, int count, double x_step)
{
    // A null pointer or a count of zero or less clears everything instead.
    if (!values || count <= 0) {
        clear_data();
        return;
    }
    if (!(x_step > 0.0))
        x_step = 1.0;
    // The values are copied into _values, and the series reads from that copy; the view is always
    // refitted.
    _values.assign(values, values + count);
    _data->set_y(_values.data(), count, x_step);
    set_x_bounds(count, x_step);
    fit_all();
    set_message(QString());
    Q_EMIT _data->data_changed();
}

// The size is narrowed to int for the pointer overload.
void user_chart::set_data(const std::vector<double>& values, double x_step)
{
    set_data(values.data(), int(values.size()), x_step);
}

// An empty text hides the label; raise keeps it above the curves.
void user_chart::set_message(const QString& text)
{
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
    _message->raise();
}

// Without _preserve_view, the base fit is used. Otherwise only visible curves count: for the x
// axis, the full extents of all of them; for a y axis, only the curves on that axis, within the
// current x range. With nothing counted or a non-finite extent, the axis keeps its range. Y gets a
// 5 % margin with a floor of 1e-9; x gets none. Example: y from 2 to 4 becomes 1.9 … 4.1.
void user_chart::fit_axis(::chart::axis* a)
{
    if (!_preserve_view) {
        gui::chart::chart::fit_axis(a);
        return;
    }
    const bool vertical = a->orient() == ::chart::axis::vertical;
    double x0 = infinity, x1 = -infinity, y0 = infinity, y1 = -infinity;
    bool counted = false;
    for (::chart::series::series* c : curves()) {
        if (!c->isVisible())
            continue;
        if (!vertical)
            counted |= c->get_ranges(x0, x1, y0, y1);
        else if (c->axis_y() == a)
            counted |= c->get_range_y(axis_x()->min(), axis_x()->max(), y0, y1);
    }
    double lo = vertical ? y0 : x0;
    double hi = vertical ? y1 : x1;
    if (!counted || !std::isfinite(lo) || !std::isfinite(hi))
        return;
    const double margin = vertical ? std::max(1e-9, 0.05 * (hi - lo)) : 0.0;
    // A flat extent is widened by 0.5 on each side. The margin was computed from the zero span, so
    // a constant 3 fits to about 2.5 … 3.5.
    if (hi - lo < 1e-15) {
        lo -= 0.5;
        hi += 0.5;
    }
    set_exact(a, lo - margin, hi + margin);
}

void user_chart::resizeEvent(QResizeEvent* event)
{
    gui::chart::chart::resizeEvent(event);
    // The label is the width minus 40, kept within 200 … 520, centred horizontally and 90 tall,
    // with its top at no less than 20. Example: a 400-pixel-wide chart gives a 360-wide label at x
    // = 20.
    const int w = std::clamp(width() - 40, 200, 520);
    _message->setGeometry((width() - w) / 2, std::max(20, height() / 2 - 45), w, 90);
}

} // namespace varn::gui::revscope
