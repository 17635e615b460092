#include "gui/osc/marker/periodic.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/marker/label.h"
#include "gui/chart/marker/line.h"

#include "core/logger.h"

#include <QtCore/QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace varn::gui::osc::marker {

namespace {

constexpr double default_period = 0.1;
constexpr int default_count = 2;

// A count as text or JSON may be any number: only a finite one within the
// int range is a count (its fraction dropped); anything else is refused.
std::optional<int> to_count(double value)
{
    if (!std::isfinite(value) || value < double(std::numeric_limits<int>::min())
        || value > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(value);
}

} // namespace

periodic::periodic(::chart::series::series* marker_series, gui::chart::axis_y* axis, bool dark)
    : single(marker_series, axis, dark)
{
    _lines.push_back(first_line());
    first_line()->set_pos_behavior(gui::chart::chart_line::clamp_to_range);
    add_line(0.0);
}

periodic::~periodic()
{
    emit_deleting();
}

void periodic::add_line(double x)
{
    auto* l = new gui::chart::marker::line(parent_series(), axis(), idx(), true, Qt::Vertical);
    l->set_pos_behavior(gui::chart::chart_line::clamp_to_range);
    add(l, true);
    connect_line(l);
    l->set_pos(x);
    _lines.push_back(l);
}

gui::chart::marker::line* periodic::left_end() const
{
    gui::chart::marker::line* first = _lines.front();
    gui::chart::marker::line* last = _lines.back();
    return first->pos() < last->pos() ? first : last;
}

gui::chart::marker::line* periodic::right_end() const
{
    gui::chart::marker::line* first = _lines.front();
    gui::chart::marker::line* last = _lines.back();
    return first->pos() > last->pos() ? first : last;
}

double periodic::period() const
{
    return (right_end()->pos() - left_end()->pos()) / double(count() - 1);
}

double periodic::pos() const
{
    return left_end()->pos();
}

std::vector<double> periodic::positions() const
{
    std::vector<double> xs;
    for (const gui::chart::marker::line* l : _lines)
        xs.push_back(l->pos());
    return xs;
}

void periodic::spread(double left, double step)
{
    // The ends are told apart before any of them moves: with both at one x
    // the left end is the last line, and element 0 must go along.
    gui::chart::marker::line* l = left_end();
    gui::chart::marker::line* r = l == _lines.back() ? _lines.front() : _lines.back();
    const int n = count();
    l->set_pos(left);
    r->set_pos(left + double(n - 1) * step);
    for (int i = 1; i < n - 1; ++i)
        _lines[size_t(i)]->set_pos(left + double(i) * step);
}

void periodic::set_pos(double x)
{
    if (!std::isfinite(x))
        return;
    // The whole comb goes along; moving the left end alone past the right
    // one would leave the comb where it was.
    spread(x, period());
    single::line_moved();
}

void periodic::set_period(double p)
{
    // A period whose comb would end beyond the finite numbers is refused as
    // well: a marker loaded before it joins its chart is not yet held to
    // the curves' extent.
    const double end = left_end()->pos() + double(count() - 1) * p;
    if (!std::isfinite(p) || std::abs(p) <= 1e-9 || !std::isfinite(end))
        return;
    right_end()->set_pos(end);
    // A negative period turned the comb over: its inner lines now spread
    // from the line just moved, by the period's size, so they stay between
    // the two ends.
    const double left = left_end()->pos();
    const double step = std::abs(p);
    for (int i = 1; i < count() - 1; ++i)
        _lines[size_t(i)]->set_pos(left + double(i) * step);
    single::line_moved();
}

void periodic::set_count(int n)
{
    if (n < 2)
        return;
    n = std::min(n, max_count);
    const double p = period();
    while (count() < n && std::isfinite(right_end()->pos() + p))
        add_line(right_end()->pos() + p);
    // The last line goes, never element 0: that is the marker's own line,
    // which is the right end of a comb turned over.
    while (count() > n) {
        gui::chart::marker::line* l = _lines.back();
        _lines.pop_back();
        disconnect(l, nullptr, this, nullptr);
        remove(l);
        l->deleteLater();
    }
    single::line_moved();
}

void periodic::set_idx(int i)
{
    if (i == idx())
        return;
    for (size_t k = 1; k < _lines.size(); ++k)
        _lines[k]->set_idx(i);
    single::set_idx(i);
}

double periodic::value_at(gui::chart::series* c)
{
    if (!axis() || !axis()->is_containes(c))
        return std::numeric_limits<double>::quiet_NaN();
    return period();
}

void periodic::set_label_pos()
{
    text_label()->set_x(pos());
}

void periodic::line_moved()
{
    single::line_moved();
    const auto at = std::find(_lines.begin(), _lines.end(), sender());
    if (at == _lines.end())
        return;
    const int i = int(at - _lines.begin());
    if (i > 0 && i < count() - 1)
        set_pos((*at)->pos() - double(i) * period());
    else
        set_period(period());
}

void periodic::draw(const QPointF& point)
{
    if (_clicks == 0) {
        _lines.back()->set_pos(point.x());
        _lines.front()->set_pos(point.x());
    } else {
        (_lines.back() != first_line() ? _lines.back() : _lines.front())->set_pos(point.x());
    }
    single::line_moved();
}

void periodic::add_point(const QPointF&)
{
    if (++_clicks == 2)
        complete();
}

void periodic::apply(double p, int n)
{
    // Both ends at the right end's x, then spread from there.
    left_end()->set_pos(right_end()->pos());
    set_period(p);
    set_count(n);
}

void periodic::save(QDomElement& element)
{
    single::save(element);
    element.setAttribute(QStringLiteral("period"), QString::number(period(), 'g', 17));
    element.setAttribute(QStringLiteral("count"), count());
}

void periodic::load(const QDomElement& element)
{
    single::load(element);
    bool ok = false;
    const QString period_text = element.attribute(QStringLiteral("period"), QString::number(default_period));
    double p = period_text.toDouble(&ok);
    if (!ok || !std::isfinite(p)) {
        logger::warning(QStringLiteral("osc"),
                        QStringLiteral("periodic marker: period \"%1\" is not a number, %2 s taken")
                            .arg(period_text)
                            .arg(default_period));
        p = default_period;
    }
    const QString count_text = element.attribute(QStringLiteral("count"), QString::number(default_count));
    std::optional<int> n = to_count(count_text.toDouble(&ok));
    if (!ok || !n) {
        logger::warning(QStringLiteral("osc"),
                        QStringLiteral("periodic marker: count \"%1\" is not a line count, %2 taken")
                            .arg(count_text)
                            .arg(default_count));
        n = default_count;
    }
    apply(p, *n);
    set_label_pos();
}

QJsonObject periodic::to_json()
{
    QJsonObject o = single::to_json();
    o[QStringLiteral("period")] = period();
    o[QStringLiteral("count")] = count();
    return o;
}

void periodic::from_json(const QJsonObject& object)
{
    single::from_json(object);
    const double p = object.value(QStringLiteral("period")).toDouble(default_period);
    apply(std::isfinite(p) ? p : default_period,
          to_count(object.value(QStringLiteral("count")).toDouble(default_count)).value_or(default_count));
}

} // namespace varn::gui::osc::marker
