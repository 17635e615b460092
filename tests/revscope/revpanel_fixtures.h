#pragma once

#include "revscope_fixtures.h"

#include "support/device_rig.h"
#include "support/time_limit.h"

#include "gui/chart/series.h"
#include "gui/revscope/chart.h"
#include "gui/revscope/user_chart.h"
#include "gui/revscope/widget.h"
#include "gui/selection_tree.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/device.h"
#include "core/selection_data_model.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace revpanel_test {

using namespace varn;
using namespace varn::gui::revscope;
// Not plain "chart": the chart library's namespace has that name.
using rev_chart = varn::gui::revscope::chart;

// A shaft at 10 kHz, 100 samples per revolution (6000 rpm): input 0 carries
// a 5-sample tacho pulse of 5 V in the middle of each revolution (so the
// signal is low before the first one), input 1 a sine of 3 cycles per
// revolution, amplitude 1, and any further input i the frame number plus i
// million (shows which channel and which frames a revolution holds).
constexpr double rate = 10000.0;
constexpr int samples_per_turn = 100;

inline double shaft(int input, size_t frame)
{
    if (input == 0) {
        const size_t in_turn = frame % samples_per_turn;
        return in_turn >= 50 && in_turn < 55 ? 5.0 : 0.0;
    }
    if (input == 1)
        return std::sin(2 * std::numbers::pi * 3.0 * double(frame) / samples_per_turn);
    return double(input) * 1e6 + double(frame);
}

// A panel over one device of `inputs` inputs named "shaft0", "shaft1", …
// The tacho settings fit `shaft`; the panel is not shown unless asked.
struct panel
{
    explicit panel(int inputs = 2)
        : rig(rate, inputs)
    {
        rig.dev().set_name(QStringLiteral("shaft"));
        for (int i = 0; i < inputs; ++i) {
            rig.input(size_t(i))->set_name(QStringLiteral("shaft%1").arg(i));
            rig.input(size_t(i))->set_unit(QStringLiteral("V"));
        }
        model.add_device(&rig.dev());
        w = std::make_unique<widget>(&model);
    }

    selection_data_model* selection() const
    {
        return qobject_cast<selection_data_model*>(w->findChild<gui::selection_tree*>()->model());
    }
    void select(int input) const { selection()->select(rig.input(size_t(input))); }
    // Tachometer synchronization on input 0's curve, thresholds 2.5 … 10.
    void synchronize() const
    {
        rev_chart* c = w->chart();
        c->set_triggering_threshold_maximum(10.0);
        c->set_triggering_threshold(2.5);
        c->set_triggering_channel(0);
        c->set_triggering(true);
    }
    QString figure(const char* name) const { return w->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QComboBox* box(const char* name) const { return w->findChild<QComboBox*>(QString::fromLatin1(name)); }
    void choose(const char* name, int value) const
    {
        QComboBox* b = box(name);
        b->setCurrentIndex(b->findData(value));
    }

    varn::test::device_rig rig;
    data_model model;
    std::unique_ptr<widget> w;
};

// The analysis chart's channel curves (the free "User data" curve left out).
inline QList<gui::chart::series*> channel_curves(const user_chart& c)
{
    QList<gui::chart::series*> out;
    for (int i = 0; i < c.series_count(); ++i)
        if (gui::chart::series* s = c.series_at(i); s && s != c.data_series())
            out.append(s);
    return out;
}

inline gui::chart::series* curve_named(const user_chart& c, const QString& name)
{
    for (gui::chart::series* s : channel_curves(c))
        if (s->name() == name)
            return s;
    return nullptr;
}

inline QStringList curve_names(const user_chart& c)
{
    QStringList names;
    for (gui::chart::series* s : channel_curves(c))
        names.append(s->name());
    names.sort();
    return names;
}

// The message the analysis chart shows; empty when none.
inline QString message_of(const user_chart& c)
{
    for (QLabel* l : c.findChildren<QLabel*>())
        if (!l->isHidden() && !l->text().isEmpty())
            return l->text();
    return {};
}

inline channel_frame frame_of(int id, QList<double> samples)
{
    channel_frame f;
    f.id = id;
    f.name = QStringLiteral("ch%1").arg(id);
    f.path = QStringLiteral("dev/") + f.name;
    f.unit = QStringLiteral("V");
    f.color = 0x2080c0 + id;
    f.samples = std::move(samples);
    return f;
}

// One revolution of `n` samples at `rate_hz`: a tacho (id 0) and `measured`
// channels (ids 1, 2, …) each a sine of 3 cycles, tacho channel 0.
inline revolution_frame revolution_of(int n, double rate_hz, int measured = 1)
{
    revolution_frame r;
    r.rate = rate_hz;
    r.tacho_channel = 0;
    QList<double> tacho(n, 0.0);
    for (int i = 0; i < std::min(n, 5); ++i)
        tacho[i] = 5.0;
    r.channels.append(frame_of(0, tacho));
    for (int id = 1; id <= measured; ++id) {
        QList<double> s(n);
        for (int i = 0; i < n; ++i)
            s[i] = std::sin(2 * std::numbers::pi * 3.0 * i / n);
        r.channels.append(frame_of(id, s));
    }
    return r;
}

// The revolution through the panel as a delivering device hands it over,
// then drawn as the timer would.
inline void show(widget& w, const revolution_frame& r)
{
    w.queue_revolution(r);
    w.show_pending_revolution();
}

} // namespace revpanel_test
