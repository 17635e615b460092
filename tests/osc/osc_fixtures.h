#pragma once

#include "support/time_limit.h"

#include "gui/chart/update_thread.h"
#include "gui/osc/chart.h"
#include "gui/osc/ring_series.h"

#include "hw/adc.h"
#include "hw/analog_input.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <gtest/gtest.h>

#include <QtCore/QString>

#include <vector>

namespace varn::test {

// An acquisition object whose ring hands its blocks on inside set_ai_data,
// on the calling thread: each feed is exactly one delivery of exactly the
// samples given.
class sync_adc : public hw::adc
{
public:
    sync_adc(int inputs, double rate, const QString& id = QStringLiteral("sync"))
        : adc(nullptr, true)
    {
        _count_ai = inputs;
        start(id, rate);
        // Named after the id, so channels of two devices have distinct paths;
        // inputs pass samples on unscaled.
        varn_device()->set_name(id);
        for (int i = 0; i < inputs; ++i)
            ai(i)->set_sensitivity(1.0);
    }
    ~sync_adc() override { stop(); }

    bool start(QString id, double rate) override
    {
        _id = id;
        _rate = rate;
        set_ai();
        apply_config();
        return true;
    }
    QString type() const override { return QStringLiteral("sync"); }

    // One block: per_input[i] to input i (all equally long).
    void feed(const std::vector<std::vector<double>>& per_input)
    {
        const size_t frames = per_input.empty() ? 0 : per_input[0].size();
        if (frames == 0)
            return;
        set_data_block(double(frames) / _rate);
        std::vector<double> interleaved;
        interleaved.reserve(frames * per_input.size());
        for (size_t f = 0; f < frames; ++f)
            for (const auto& in : per_input)
                interleaved.push_back(in[f]);
        set_ai_data(interleaved.data(), int(interleaved.size()));
    }
    // The same block to input 0 alone (a device of one input).
    void feed(const std::vector<double>& samples) { feed(std::vector<std::vector<double>>{samples}); }
};

// The y values of a curve's points now.
inline std::vector<double> points(const gui::chart::series* s)
{
    std::vector<double> ys;
    for (int i = 0; i < s->size(); ++i)
        ys.push_back(s->at_y(i));
    return ys;
}

// The y values of a curve once its update thread has written the newest
// block handed to it (waits for that, at most `ms`). For a curve that has
// been given a block since its ring was last sized.
inline std::vector<double> picture(gui::chart::series* s, int ms = 20000)
{
    std::vector<double> newest;
    s->updater()->get_data(std::back_inserter(newest));
    const bool written = wait_until([&] { return points(s) == newest; }, ms);
    EXPECT_TRUE(written) << "the update thread did not write the newest block";
    return points(s);
}

inline std::vector<double> zeros(size_t n)
{
    return std::vector<double>(n, 0.0);
}

// first, first + 1, … (n values).
inline std::vector<double> ramp(size_t n, double first = 1.0)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = first + double(i);
    return v;
}

inline std::vector<double> concat(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace varn::test
