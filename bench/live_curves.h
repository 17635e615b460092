#pragma once

// The library's live frame: sixteen curves of 100,000 points whose every
// point changes each frame, written point by point as an update thread wrote
// them, then one repaint. The argument switches antialiasing off (0) or on
// (1), as the views paint. Shared by the programs that compare against it.
#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/series/line.h"
#include "chart/widget.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace bench {

struct shown_chart
{
    explicit shown_chart(bool antialiasing)
    {
        view.setRenderHint(QPainter::Antialiasing, antialiasing);
        view.resize(1600, 900);
        view.axis_x()->set_range(0, 1, chart::axis::as_given, true);
        view.axis_y()->set_range(-1.5, 1.5, chart::axis::as_given, true);
        view.show();
        QApplication::processEvents();
    }

    chart::series::xy::line* add_curve(int points, QColor color)
    {
        auto* curve = new chart::series::xy::line(view.axis_x(), view.axis_y(), color);
        std::vector<double> y(static_cast<size_t>(points));
        for (int i = 0; i < points; ++i)
            y[size_t(i)] = std::sin(2 * std::numbers::pi * 7 * i / points) + 0.3 * std::sin(2 * std::numbers::pi * 4801.0 * i / points);
        curve->set_y(y.data(), points, 1.0 / points);
        view.add(curve);
        return curve;
    }

    chart::widget view{nullptr, new chart::axis_horz, new chart::axis_vert};
};

inline void sixteen_live_curves(benchmark::State& state)
{
    shown_chart chart(state.range(0) != 0);
    const int points = 100'000;
    std::vector<chart::series::xy::line*> curves;
    for (int k = 0; k < 16; ++k)
        curves.push_back(chart.add_curve(points, QColor::fromHsv(k * 22, 255, 200)));
    // Blocks as a channel delivers them, ready before the clock runs.
    std::vector<std::vector<double>> blocks(8, std::vector<double>(static_cast<size_t>(points)));
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int i = 0; i < points; ++i)
            blocks[b][size_t(i)] = std::sin(2 * std::numbers::pi * 7 * i / points + 0.7 * double(b)) * 0.9;
    size_t frame = 0;
    for (auto _ : state) {
        // Every curve gets a new block, written point by point as the update
        // threads write it; then one frame.
        ++frame;
        for (size_t k = 0; k < curves.size(); ++k) {
            const std::vector<double>& block = blocks[(frame + k) % blocks.size()];
            for (int i = 0; i < points; ++i)
                curves[k]->set_y(i, block[size_t(i)], false);
            curves[k]->request_paint();
        }
        chart.view.viewport()->repaint();
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * points * 16);
}

// The main of a benchmark program with widgets, offscreen unless a platform
// is set.
inline int run_widget_benchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
