// The live path of sixteen curves of 100,000 points, side by side in one run
// with an outside plotting library: the data update alone (the writes an
// update thread makes for a block) and the whole frame (update, then one
// repaint), both antialiased at 1600 x 900. Our chart writes a block one
// point at a time or as one block; the outside library overwrites the values
// of its points in place.
#include "live_curves.h"

#include <qcustomplot.h>

#include <cmath>
#include <numbers>
#include <memory>
#include <vector>

namespace {

// Each run drives 16 curves × 100,000 points, so every update writes 1,600,000 values and every
// paint draws that many points.
constexpr int curve_count = 16;
constexpr int point_count = 100'000;

// Blocks as channels deliver them, ready before the clock runs.
const std::vector<std::vector<double>>& blocks()
{
    // Built once on the first call as a function-local static; both views' constructors call
    // block_for, so the sine generation finishes before the timing loop starts.
    static const std::vector<std::vector<double>> all = [] {
        // There are eight blocks of point_count doubles, 800,000 values in all; block_for cycles
        // through them.
        std::vector<std::vector<double>> b(8, std::vector<double>(size_t(point_count)));
        // Block k differs from the others only by a phase of 0.7·k radians on the main sine; with
        // amplitudes 0.9 + 0.05 each value stays within ±0.95, inside the ±1.5 y range both views
        // set.
        for (size_t k = 0; k < b.size(); ++k)
            for (int i = 0; i < point_count; ++i)
                b[k][size_t(i)] = 0.9 * std::sin(2 * std::numbers::pi * 7 * i / point_count + 0.7 * double(k)) +
                                  0.05 * std::sin(2 * std::numbers::pi * 4801.0 * i / point_count);
        return b;
    }();
    return all;
}

const std::vector<double>& block_for(size_t frame, size_t curve)
{
    // The block index rotates with the frame: frame 1, curve 3 gives (1+3)%8 = 4, and frame 2
    // gives 5. Each update therefore writes different values than the last one, and curves k and
    // k+8 share a block.
    return blocks()[(frame + curve) % blocks().size()];
}

QColor curve_color(int k)
{
    // Hue steps by 22 degrees, so curve 15 gets 330 and all 16 hues stay distinct below 360.
    return QColor::fromHsv(k * 22, 255, 200);
}

struct varn_view
{
    varn_view()
    {
        view.setRenderHint(QPainter::Antialiasing, true);
        view.resize(1600, 900);
        view.axis_x()->set_range(0, 1, chart::axis::as_given, true);
        view.axis_y()->set_range(-1.5, 1.5, chart::axis::as_given, true);
        for (int k = 0; k < curve_count; ++k) {
            auto* curve = new chart::series::xy::line(view.axis_x(), view.axis_y(), curve_color(k));
            // An x step of 1/point_count spreads the points over [0, 0.99999], matching the 0..1
            // axis and the outside view's keys i/point_count.
            curve->set_y(block_for(0, size_t(k)).data(), point_count, 1.0 / point_count);
            view.add(curve);
            curves.push_back(curve);
        }
        // The widget is shown and events are processed here, so the first timed iteration does not
        // carry layout and first-expose costs.
        view.show();
        QApplication::processEvents();
    }

    void update(size_t frame, bool per_point)
    {
        for (size_t k = 0; k < curves.size(); ++k) {
            const std::vector<double>& block = block_for(frame, k);
            // In per-point mode each curve takes 100,000 single-value calls, 1.6 million per
            // frame. In block mode each curve takes one call.
            if (per_point) {
                for (int i = 0; i < point_count; ++i)
                    curves[k]->set_y(i, block[size_t(i)], false);
            } else {
                curves[k]->set_y(0, block.data(), point_count, false);
            }
            curves[k]->request_paint();
        }
    }

    // repaint() paints synchronously, so the drawing cost falls inside the timed iteration instead
    // of in a later event.
    void paint() { view.viewport()->repaint(); }

    chart::widget view{nullptr, new chart::axis_horz, new chart::axis_vert};
    std::vector<chart::series::xy::line*> curves;
};

struct outside_view
{
    outside_view()
    {
        plot.resize(1600, 900);
        // Only plottables are antialiased, matching the antialiased curves of varn_view.
        plot.setAntialiasedElements(QCP::aePlottables);
        QVector<double> keys(point_count);
        for (int i = 0; i < point_count; ++i)
            keys[i] = double(i) / point_count;
        for (int k = 0; k < curve_count; ++k) {
            QCPGraph* graph = plot.addGraph();
            graph->setPen(QPen(curve_color(k)));
            const std::vector<double>& block = block_for(0, size_t(k));
            // The keys are already ascending, so passing true lets setData skip sorting.
            graph->setData(keys, QVector<double>(block.begin(), block.end()), true);
        }
        plot.xAxis->setRange(0, 1);
        plot.yAxis->setRange(-1.5, 1.5);
        plot.show();
        QApplication::processEvents();
    }

    void update(size_t frame)
    {
        for (int k = 0; k < curve_count; ++k) {
            const std::vector<double>& block = block_for(frame, size_t(k));
            // The graph's data container is reached through its shared pointer, and only each
            // point's value is written through the iterator. Keys and container size stay as set
            // in the constructor.
            auto data = plot.graph(k)->data();
            auto point = data->begin();
            for (int i = 0; i < point_count; ++i, ++point)
                point->value = block[size_t(i)];
        }
    }

    // rpImmediateRefresh repaints at once, mirroring varn_view::paint's synchronous repaint.
    void paint() { plot.replot(QCustomPlot::rpImmediateRefresh); }

    QCustomPlot plot;
};

enum class road
{
    varn_per_point,
    varn_block,
    outside,
};

// Runs step(view, frame) once per iteration on the view the road draws with.
template <class Step>
void run(benchmark::State& state, road r, Step step)
{
    std::unique_ptr<varn_view> ours;
    std::unique_ptr<outside_view> theirs;
    if (r == road::outside)
        theirs = std::make_unique<outside_view>();
    else
        ours = std::make_unique<varn_view>();
    size_t frame = 0;
    for (auto _ : state) {
        // Frame starts at 1 in the first iteration while the constructors loaded frame 0, so the
        // first timed update already changes every value.
        ++frame;
        if (ours)
            step(*ours, frame, r == road::varn_per_point);
        else
            step(*theirs, frame, false);
    }
    // Items count every point of every curve per iteration, 1,600,000, even for paint_only, where
    // nothing is written.
    state.SetItemsProcessed(state.iterations() * point_count * curve_count);
}

struct update_only
{
    void operator()(varn_view& v, size_t frame, bool per_point) const { v.update(frame, per_point); }
    void operator()(outside_view& v, size_t frame, bool) const { v.update(frame); }
};

struct whole_frame
{
    template <class View>
    void operator()(View& v, size_t frame, bool per_point) const
    {
        update_only()(v, frame, per_point);
        v.paint();
    }
};

struct paint_only
{
    template <class View>
    void operator()(View& v, size_t, bool) const
    {
        // No update happens here, so every iteration redraws the data the constructor loaded.
        v.paint();
    }
};

void bm_update(benchmark::State& state, road r)
{
    run(state, r, update_only());
}
// Wall time is reported, since painting and widget work need not show up as CPU time of the
// benchmark thread.
BENCHMARK_CAPTURE(bm_update, varn_per_point, road::varn_per_point)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bm_update, varn_block, road::varn_block)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bm_update, outside_in_place, road::outside)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_frame(benchmark::State& state, road r)
{
    run(state, r, whole_frame());
}
BENCHMARK_CAPTURE(bm_frame, varn_per_point, road::varn_per_point)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bm_frame, varn_block, road::varn_block)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bm_frame, outside, road::outside)->Unit(benchmark::kMillisecond)->UseRealTime();

void bm_paint(benchmark::State& state, road r)
{
    run(state, r, paint_only());
}
// paint_only ignores per_point, so varn_block and varn_per_point would measure the same thing
// here.
BENCHMARK_CAPTURE(bm_paint, varn, road::varn_block)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bm_paint, outside, road::outside)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
