#pragma once

#include "gui_fixtures.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/model/series.h"
#include "gui/model/series_attrs.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

namespace varn::test {

// Three quantities of a curve's y values.
class stats_attrs : public varn::gui::model::series_attrs
{
public:
    explicit stats_attrs(varn::gui::chart::model::series* curves)
        : series_attrs(curves, nullptr)
    {
        _names = {QStringLiteral("mean"), QStringLiteral("max"), QStringLiteral("min")};
    }

    void update_value(int row) override
    {
        ++updates[row];
        std::vector<double> y;
        if (gui::chart::series* s = curve(row))
            s->get_y(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     std::back_inserter(y));
        double v = 0;
        if (!y.empty())
            v = type(row) == 1 ? *std::max_element(y.begin(), y.end())
                : type(row) == 2 ? *std::min_element(y.begin(), y.end())
                                 : std::accumulate(y.begin(), y.end(), 0.0) / double(y.size());
        set_value(row, v);
        series_attrs::update_value(row);
    }

    using series_attrs::set_value;

    // Points a row at a curve as the chooser does: by address.
    bool choose(int row, const void* curve)
    {
        return setData(index(row, 0), QVariant::fromValue(quint64(quintptr(curve))), Qt::EditRole);
    }
    QString shown(int row, int column) const { return data(index(row, column)).toString(); }

    std::map<int, int> updates;
};

// A shown chart of three curves: "a" and "b" on the first axis, "c" on a
// second one.
struct attrs_chart : varn::test::shown_scope
{
    attrs_chart()
        : shown_scope(4)
    {
        a = add({1, 2, 3, 6}, QStringLiteral("a"));
        b = add({-1, -2, -3, -4}, QStringLiteral("b"));
        c = add({10, 20, 30, 40}, QStringLiteral("c"));
        chart.add_new_axis_y();
        chart.series_model()->move_series(c, chart.axis_y_at(1), -1);
    }

    gui::chart::series* a;
    gui::chart::series* b;
    gui::chart::series* c;
};

} // namespace varn::test
