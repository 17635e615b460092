#pragma once

#include "gui/chart/axis_y.h"
#include "gui/chart/chart.h"
#include "gui/chart/series.h"
#include "gui/chart/update_thread.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace varn::test {

// A curve of the scope chart: its points hold the newest samples of its
// channel, kept in a ring that the delivering thread fills.
class scope_series : public gui::chart::series
{
public:
    scope_series(analog_data* ad, ::chart::axis_horz* x, ::chart::axis_vert* y, int points)
        : series(ad, x, y, nullptr)
        , ring(static_cast<size_t>(points), 0.0)
    {
        std::vector<QPointF> grid(static_cast<size_t>(points));
        const double rate = ad && ad->get_rate() > 0 ? ad->get_rate() : 1.0;
        for (int i = 0; i < points; ++i)
            grid[size_t(i)] = QPointF(i / rate, 0.0);
        set_data(grid.begin(), grid.end(), false);
    }
    ~scope_series() override { prepare_for_deletion(); }

    // The delivering thread's own, under the device lock: the newest
    // samples, the oldest at `next`.
    std::vector<double> ring;
    size_t next = 0;

    // A block in: the ring moves on by it (a block longer than the ring
    // leaves its newest samples), and the update thread gets the window.
    void take(const std::vector<double>& block)
    {
        const size_t n = std::min(block.size(), ring.size());
        for (size_t i = block.size() - n; i < block.size(); ++i) {
            ring[next] = block[i];
            next = next + 1 == ring.size() ? 0 : next + 1;
        }
        updater()->set_data(ring.data() + next, ring.size() - next, ring.data(), next);
    }
};

// A miniature oscilloscope: each curve shows the newest `points` samples of
// its channel (the channel's block when points is 0), handed to the curve's
// update thread from the delivering thread.
class scope_chart : public gui::chart::chart
{
public:
    explicit scope_chart(int points = 0, QWidget* parent = nullptr)
        : chart(parent)
        , _points(points)
    {
    }
    ~scope_chart() override { emit_deleting(); }

    gui::chart::series* create_series(analog_data* ad) override
    {
        int points = _points;
        if (points <= 0) {
            device* d = ad->root();
            const double block = d ? d->data_block() : 0.0;
            points = std::max(int(std::lround(block * ad->get_rate())), 1);
        }
        return new scope_series(ad, axis_x(), current_axis_y(), points);
    }

    // Called first in every delivery, in the delivering thread (set before
    // channels are added).
    std::function<void(device*)> on_block;

    // What views reach of the chart, for the tests.
    using chart::add_marker;
    using chart::current_axis_y;
    using chart::get_neares_series_x;
    using chart::own_axis_y;
    using chart::remove_series;
    using chart::set_bounds_x;

protected:
    void device_recieved_data(device* sender) override
    {
        if (on_block)
            on_block(sender);
        if (!is_updating())
            return;
        _received.fetch_add(1);
        for (gui::chart::series* s : device_series(sender)) {
            auto* curve = static_cast<scope_series*>(s);
            analog_data* ad = curve->ad();
            if (ad && curve->is_updating())
                curve->take(*ad);
        }
    }

private:
    const int _points;
};

} // namespace varn::test
