/*
 * Drives the revolution panel widget through the panel fixture and checks what it shows: the
 * figures table, the curves each display mode draws, samples-per-revolution changes, rotation
 * nonuniformity, the order spectrum, the clearing that follows pulse settings, threshold picking
 * and the settings action tied to the side panel. Revolutions go in through show or
 * test_access::show_info. The checks then read the data chart's curves and messages, the mode
 * box's tool tip and the figure labels. Each case builds its own panel, so no state carries over
 * between cases.
 */
#include "revpanel_fixtures.h"

#include "support/scripted_modal.h"


#include <QtGui/QAction>
#include <QtGui/QColor>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace revpanel_test;

namespace {

// The text that every cleared figure shows.
const QString dash = QString(QChar(0x2014));

// The seven figures in row order.
QStringList figures(const panel& p)
{
    QStringList out;
    for (const char* name : {"speed", "period", "input_rate", "input_samples", "output_samples", "angular_pulses",
                             "angular_correction"})
        out.append(p.figure(name));
    return out;
}

// Takes the revolution by value and returns a copy with angular pulses on channel 1, leaving the
// caller's frame unchanged.
revolution_frame with_pulses(revolution_frame r, QList<double> pulses, int per_revolution)
{
    r.angular_channel = 1;
    r.angular_pulses = std::move(pulses);
    r.pulses_per_revolution = per_revolution;
    return r;
}

// 2000 samples at 10 kHz last 200 ms, which is 300 rpm. With 1000 tacho samples this becomes 100
// ms and 600 rpm. When tacho_channel 7 names no frame, the longest channel's 2000 samples are used
// instead of the cut 500. A pulse count of 0 drops the "/ n" part. Three of four pulses make the
// correction Active, two make it Unavailable.
TEST(revpanel_figures, what_a_revolution_shows)
{
    struct figure_case
    {
        const char* what;
        revolution_frame revolution;
        bool angular_detection;
        QStringList shown;
    };
    revolution_frame no_tacho = revolution_of(2000, 10000.0);
    no_tacho.tacho_channel = 7;
    no_tacho.channels[0].samples.resize(500);
    revolution_frame empty = revolution_of(2000, 10000.0);
    for (channel_frame& c : empty.channels)
        c.samples.clear();
    revolution_frame tacho_only_short = revolution_of(2000, 10000.0);
    tacho_only_short.channels[0].samples.resize(1000); // the tacho's count rules, not the longest

    // The first five figures for 2000 samples at 10 kHz; 1024 is the panel's output sample count,
    // which no revolution changes.
    const QStringList steady = {"300.0 rpm", "200.00 ms", "10000 Hz", "2000", "1024"};
    // A rate of 0 or an empty revolution clears every figure except the output sample count.
    const QStringList cleared = {dash, dash, dash, dash, "1024", dash, dash};
    const figure_case cases[] = {
        {"2000 samples at 10 kHz", revolution_of(2000, 10000.0), false, steady + QStringList{"0 detected", "Disabled"}},
        {"3 pulses, count not given", with_pulses(revolution_of(2000, 10000.0), {0.25, 0.5, 0.75}, 0), true,
         steady + QStringList{"3 detected", "Active"}},
        {"3 of 4 pulses", with_pulses(revolution_of(2000, 10000.0), {0.25, 0.5, 0.75}, 4), true,
         steady + QStringList{"3 / 4 detected", "Active"}},
        {"2 of 4 pulses: no map", with_pulses(revolution_of(2000, 10000.0), {0.25, 0.5}, 4), true,
         steady + QStringList{"2 / 4 detected", "Unavailable"}},
        {"tacho not among the frames: the longest", no_tacho, false,
         steady + QStringList{"0 detected", "Disabled"}},
        {"the tacho's length", tacho_only_short, false,
         QStringList{"600.0 rpm", "100.00 ms", "10000 Hz", "1000", "1024", "0 detected", "Disabled"}},
        {"rate 0", revolution_of(2000, 0.0), false, cleared},
        {"no samples", empty, false, cleared},
    };
    for (const figure_case& c : cases) {
        panel p;
        p.w->chart()->set_angular_pulse_detection(c.angular_detection);
        test_access::show_info(*p.w, revolution_of(100, 1000.0)); // something to reset
        test_access::show_info(*p.w, c.revolution);
        EXPECT_EQ(figures(p), c.shown) << c.what;
    }
}

// Mode by mode, which channels of a revolution (tacho 0, measured 1 and 2)
// are drawn, on which x step, with which tool tip.
TEST(revpanel_modes, each_mode_draws_its_channels)
{
    // The x step of time modes is 1 / 10 kHz = 1e-4 s; the synchronous mode spreads 360° over its
    // 1024 points.
    struct mode_case
    {
        int mode;
        QStringList curves;
        int points;
        double step;
        QString tool_tip;
    };
    const QString uniform =
        QStringLiteral("Uniform angular resampling is active; no valid angular pulse correction is available.");
    // An empty tool tip means that leaving the synchronous mode removed its uniform-resampling
    // text.
    const mode_case cases[] = {
        {widget::all_channels_time, {"ch0 [V]", "ch1 [V]", "ch2 [V]"}, 2000, 1e-4, {}},
        {widget::synchronous_samples, {"ch0 [V]", "ch1 [V]", "ch2 [V]"}, 1024, 360.0 / 1024, uniform},
        {widget::tachometer_channel, {"ch0 [V]"}, 2000, 1e-4, {}},
        {widget::measurement_channels, {"ch1 [V]", "ch2 [V]"}, 2000, 1e-4, {}},
    };
    for (const mode_case& c : cases) {
        panel p;
        // The tool tip of the synchronous mode goes with the next mode.
        p.box("mode")->setCurrentIndex(widget::synchronous_samples);
        show(*p.w, revolution_of(2000, 10000.0, 2));
        p.box("mode")->setCurrentIndex(c.mode);
        const user_chart& chart = *p.w->data_chart();
        EXPECT_EQ(curve_names(chart), c.curves) << "mode " << c.mode;
        for (gui::chart::series* s : channel_curves(chart)) {
            EXPECT_EQ(s->size(), c.points) << "mode " << c.mode;
            EXPECT_NEAR(s->at_x(1) - s->at_x(0), c.step, 1e-12) << "mode " << c.mode;
        }
        EXPECT_EQ(p.box("mode")->toolTip(), c.tool_tip) << "mode " << c.mode;
    }

    // With tacho_channel 9 no frame is the tacho's, so the tachometer mode draws no channel curve
    // at all.
    panel p;
    p.box("mode")->setCurrentIndex(widget::tachometer_channel);
    revolution_frame r = revolution_of(2000, 10000.0);
    r.tacho_channel = 9;
    show(*p.w, r);
    EXPECT_TRUE(channel_curves(*p.w->data_chart()).isEmpty()) << "no frame is the tacho's";
}

// A new samples-per-revolution value: left alone in the time modes, drawn at
// once where it applies, and the order spectrum waits for the next batch.
TEST(revpanel_modes, samples_per_revolution_by_mode)
{
    // One case per mode: how many points remain after the change, and whether the existing curves
    // got new data.
    struct samples_case
    {
        int mode;
        int points_after; // -1: no channel curve
        bool redrawn;
    };
    const samples_case cases[] = {
        {widget::all_channels_time, 2000, false},
        {widget::synchronous_samples, 512, true},
        {widget::order_spectrum, -1, false},
    };
    for (const samples_case& c : cases) {
        panel p;
        p.box("mode")->setCurrentIndex(c.mode);
        // With one revolution per FFT, a single revolution is enough to complete a spectrum, so
        // every mode has a curve before the change.
        p.choose("revolutions", 1);
        show(*p.w, revolution_of(2000, 10000.0));
        ASSERT_FALSE(channel_curves(*p.w->data_chart()).isEmpty()) << "mode " << c.mode;
        int drawn = 0;
        for (gui::chart::series* s : channel_curves(*p.w->data_chart()))
            QObject::connect(s, &gui::chart::series::data_changed, [&] { ++drawn; });

        // The time mode keeps its 2000 points and is not redrawn. The synchronous mode is redrawn
        // at once on 512 points with a step of 360/512°. The order spectrum drops its curves until
        // the next batch. The figure follows the new value in every mode.
        p.choose("samples", 512);
        const QList<gui::chart::series*> after = channel_curves(*p.w->data_chart());
        if (c.points_after < 0) {
            EXPECT_TRUE(after.isEmpty()) << "mode " << c.mode;
            continue;
        }
        EXPECT_EQ(drawn > 0, c.redrawn) << "mode " << c.mode;
        for (gui::chart::series* s : after) {
            ASSERT_EQ(s->size(), c.points_after) << "mode " << c.mode;
            if (c.mode == widget::synchronous_samples) {
                EXPECT_DOUBLE_EQ(s->at_x(511), 511 * 360.0 / 512);
            }
        }
        EXPECT_EQ(p.figure("output_samples"), QStringLiteral("512"));
    }
}

// Before any revolution, the message tells the user either to wait or to enable detection.
TEST(revpanel_modes, rotation_nonuniformity)
{
    // Before any revolution: the message depends on the detection alone.
    for (bool detection : {true, false}) {
        panel p;
        p.w->chart()->set_angular_pulse_detection(detection);
        p.box("mode")->setCurrentIndex(widget::rotation_nonuniformity);
        EXPECT_EQ(message_of(*p.w->data_chart()),
                  detection ? QStringLiteral("Waiting for a complete revolution with valid angular pulses.")
                            : QStringLiteral("Rotation nonuniformity is unavailable.\nEnable angular pulse detection "
                                             "and configure its channel and thresholds."));
    }

    panel p;
    p.w->chart()->set_angular_pulse_detection(true);
    p.box("mode")->setCurrentIndex(widget::rotation_nonuniformity);
    // The shaft reaches its first quarter early: pulses at 0.2, 0.5, 0.75.
    show(*p.w, with_pulses(revolution_of(2000, 10000.0), {0.2, 0.5, 0.75}, 4));
    const QList<gui::chart::series*> curves = channel_curves(*p.w->data_chart());
    ASSERT_EQ(curves.size(), 1);
    const gui::chart::series* error = curves[0];
    EXPECT_EQ(error->name(), QStringLiteral("Rotation error [°]"));
    EXPECT_EQ(error->color().rgb(), QColor(255, 165, 0).rgb());
    // 1024 points from 0 to 360°. The error is 0 at the tacho edge and peaks near the early first
    // pulse, where uniform rotation would put it at 0.25.
    ASSERT_EQ(error->size(), 1024);
    EXPECT_DOUBLE_EQ(error->at_x(0), 0.0);
    EXPECT_NEAR(error->at_x(1023), 360.0, 1e-9);
    EXPECT_NEAR(error->at_y(0), 0.0, 1e-9);
    double most = 0;
    for (int i = 0; i < error->size(); ++i)
        most = std::max(most, error->at_y(i));
    EXPECT_NEAR(most, 18.0, 0.5) << "(0.25 − 0.2) × 360 degrees ahead at the first pulse";
    EXPECT_EQ(p.box("mode")->toolTip(),
              QStringLiteral("Positive values mean the shaft is ahead of uniform rotation; negative values mean it "
                             "is behind."));
    EXPECT_TRUE(message_of(*p.w->data_chart()).isEmpty());

    // A revolution whose pulses give no map.
    show(*p.w, with_pulses(revolution_of(2000, 10000.0), {0.5}, 4));
    // A single pulse out of four gives no map: the curve goes, and the message also becomes the
    // mode's tool tip.
    EXPECT_TRUE(channel_curves(*p.w->data_chart()).isEmpty());
    EXPECT_EQ(message_of(*p.w->data_chart()),
              QStringLiteral("No valid angular pulses were detected in this revolution.\nCheck the pulse thresholds "
                             "and pulses/revolution setting."));
    EXPECT_EQ(p.box("mode")->toolTip(), message_of(*p.w->data_chart()));
}

// 400 samples at 10 kHz take 40 ms, which is 1500 rpm. The default 4 revolutions per FFT means
// only the fourth show completes a batch.
TEST(revpanel_modes, order_spectrum_of_four_revolutions)
{
    panel p;
    p.box("mode")->setCurrentIndex(widget::order_spectrum);
    // 400 samples at 10 kHz: 1500 rpm; the fourth revolution completes the
    // batch of the default 4 revolutions per FFT.
    for (int i = 0; i < 4; ++i)
        show(*p.w, revolution_of(400, 10000.0));
    const QList<gui::chart::series*> curves = channel_curves(*p.w->data_chart());
    ASSERT_EQ(curves.size(), 1) << "the tacho has no spectrum";
    EXPECT_EQ(curves[0]->name(), QStringLiteral("ch1 [V]"));
    // The x axis is in orders, k / 4 for point k, since 4 revolutions make up one FFT; point 400
    // is therefore order 100.
    EXPECT_EQ(curves[0]->size(), 401);
    EXPECT_DOUBLE_EQ(curves[0]->at_x(1), 0.25);
    EXPECT_DOUBLE_EQ(curves[0]->at_x(400), 100.0);
    EXPECT_EQ(p.box("mode")->toolTip(),
              QStringLiteral("RPM: 1500.0; revolutions per FFT: 4; angular correction: no"));

    // Back from another mode, the last spectrum is drawn again at once.
    p.box("mode")->setCurrentIndex(widget::all_channels_time);
    // The stored spectrum is drawn again without waiting for a new batch.
    p.box("mode")->setCurrentIndex(widget::order_spectrum);
    EXPECT_EQ(channel_curves(*p.w->data_chart()).size(), 1);
}

// Any tachometer or angular setting starts the revolutions over: the analysis
// chart empties and the figures but the output samples show a dash.
TEST(revpanel_modes, a_pulse_setting_empties_chart_and_figures)
{
    using change = std::function<void(rev_chart&)>;
    // Each change alters one tachometer or angular setting of the rev_chart.
    const std::pair<const char*, change> changes[] = {
        {"triggering", [](rev_chart& c) { c.set_triggering(true); }},
        {"triggering channel", [](rev_chart& c) { c.set_triggering_channel(1); }},
        {"tacho minimum", [](rev_chart& c) { c.set_triggering_threshold(0.5); }},
        {"tacho maximum", [](rev_chart& c) { c.set_triggering_threshold_maximum(3.0); }},
        {"edge", [](rev_chart& c) { c.set_triggering_is_front(false); }},
        {"angular detection", [](rev_chart& c) { c.set_angular_pulse_detection(true); }},
        {"angular channel", [](rev_chart& c) { c.set_angular_pulse_channel(1); }},
        {"angular minimum", [](rev_chart& c) { c.set_angular_threshold_minimum(0.2); }},
        {"angular maximum", [](rev_chart& c) { c.set_angular_threshold_maximum(0.4); }},
        {"pulses per revolution", [](rev_chart& c) { c.set_angular_pulses_per_revolution(4); }},
        {"first pulse", [](rev_chart& c) { c.set_first_angular_pulse_degrees(10.0); }},
    };
    for (const auto& [what, apply] : changes) {
        panel p;
        // A non-default 2048 makes it visible that the output sample count survives the clearing.
        p.choose("samples", 2048);
        show(*p.w, revolution_of(2000, 10000.0));
        ASSERT_FALSE(channel_curves(*p.w->data_chart()).isEmpty());
        apply(*p.w->chart());
        EXPECT_TRUE(channel_curves(*p.w->data_chart()).isEmpty()) << what;
        EXPECT_EQ(figures(p), (QStringList{dash, dash, dash, dash, "2048", dash, dash})) << what;
        // Nothing left to draw again.
        p.box("mode")->setCurrentIndex(widget::synchronous_samples);
        // The revolution shown earlier was discarded, not just hidden, so another mode has nothing
        // to draw.
        EXPECT_TRUE(channel_curves(*p.w->data_chart()).isEmpty()) << what;
    }
}

// A picked value reaches both the chart setting and the parameter's line edit, which shows it with
// five decimals.
TEST(revpanel_picking, a_picked_level_reaches_chart_and_table)
{
    panel p;
    p.select(0);
    p.synchronize();
    const auto shown = [&](const char* parameter) {
        for (QLineEdit* e : p.w->findChildren<QLineEdit*>())
            if (e->property("parameter").toString() == QLatin1String(parameter))
                return e->text();
        return QString();
    };
    p.w->apply_picked_threshold(QStringLiteral("triggering_threshold_maximum"), 7.25);
    EXPECT_EQ(p.w->chart()->triggering_threshold_maximum(), 7.25);
    EXPECT_EQ(shown("triggering_threshold_maximum"), QStringLiteral("7.25000"));

    // An unknown parameter name changes nothing: the chart's time keeps its value of 0.01.
    p.w->apply_picked_threshold(QStringLiteral("sweep"), 3.0);
    EXPECT_EQ(p.w->chart()->time(), 0.01) << "not a pickable name";

    // Without a curve at the channel's index nothing can be picked: the
    // user is told which channel to choose.
    struct message_case
    {
        const char* parameter;
        QString text;
    };
    const message_case cases[] = {
        {"triggering_threshold", "Select a tachometer channel and wait until it appears on the chart."},
        {"angular_threshold_maximum", "Select an angular pulse channel and wait until it appears on the chart."},
    };
    // With no tachometer channel there is no curve to pick from.
    p.w->chart()->set_triggering_channel(-1);
    for (const message_case& c : cases) {
        // scripted_modal answers the box with Ok and records each request, so exactly one request
        // per call is expected.
        varn::test::scripted_modal user;
        user.then(gui::modal::answer::pressed(QMessageBox::Ok));
        p.w->begin_threshold_picking(QString::fromLatin1(c.parameter));
        ASSERT_EQ(user.requests().size(), 1u);
        EXPECT_EQ(user.requests()[0].title, QStringLiteral("Pick from chart"));
        EXPECT_EQ(user.requests()[0].text, c.text);
        EXPECT_EQ(user.requests()[0].icon, QMessageBox::Information);
        EXPECT_EQ(user.requests()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // With the curve there, picking starts and no box opens.
    p.w->chart()->set_triggering_channel(0);
    // Channel 0 was selected and synchronized, so its curve exists, picking turns the cursor into
    // a cross and no box is requested.
    varn::test::scripted_modal user;
    p.w->begin_threshold_picking(QStringLiteral("triggering_threshold"));
    EXPECT_TRUE(user.requests().empty());
    EXPECT_EQ(p.w->chart()->cursor().shape(), Qt::CrossCursor);
}

} // namespace

namespace {

// "Settings" follows the side panel: dragged away it unchecks, checked again
// it brings the side back at its starting share.
TEST(revpanel_side, settings_action_follows_the_side)
{
    panel p;
    p.w->resize(1000, 600);
    p.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.w.get()));
    QAction* settings = p.w->settings_action();
    ASSERT_TRUE(varn::test::wait_until([&] { return settings->isChecked(); })) << "after the first layout";

    // Dragging the side to width 0 unchecks the action without restoring any size.
    p.w->setSizes({1000, 0});
    ASSERT_TRUE(varn::test::wait_until([&] { return !settings->isChecked(); }));
    EXPECT_EQ(p.w->sizes().value(1), 0) << "the dragged sizes stay";

    settings->setChecked(true);
    const QList<int> sizes = p.w->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // Checking it again gives the side about a fifth of the width.
    EXPECT_NEAR(double(sizes[1]) / (sizes[0] + sizes[1]), 0.2, 0.02);
}

} // namespace
