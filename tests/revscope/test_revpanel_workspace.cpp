/*
 * Tests how the panel saves itself into a QDomElement and loads from one. There are three tests: a
 * full save loaded into a fresh panel, a table of hand-made or out-of-range attributes with the
 * state each must load to, and a seeded fuzz run. Each test adjusts a panel fixture's boxes and
 * expanding frames, calls save or load, and then reads back the boxes, the order-spectrum
 * configuration reached through test_access, and the frames' expanded flags.
 */
#include "revpanel_fixtures.h"

#include "gui/expanding_frame.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <random>

using namespace revpanel_test;

namespace {

bool expanded(const panel& p, const char* frame)
{
    // The frame is found by its object name among the panel's children.
    return p.w->findChild<gui::expanding_frame*>(QString::fromLatin1(frame))->is_expanded();
}

TEST(revpanel_workspace, a_saved_panel_comes_back)
{
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("tool"));
    {
        // The saving panel lives in this scope and is destroyed before q loads; saved belongs to
        // doc and outlives it.
        panel p(3);
        // Channel 2 is selected before channel 0, and the load must restore that order in the
        // chart's series.
        p.select(2);
        p.select(0);
        p.synchronize();
        p.w->chart()->set_angular_pulse_detection(true);
        p.w->chart()->set_angular_pulse_channel(1);
        p.box("mode")->setCurrentIndex(widget::order_spectrum);
        p.choose("samples", 2048);
        p.choose("revolutions", 8);
        p.choose("averages", 16);
        p.choose("order", 50);
        p.w->findChild<gui::expanding_frame*>(QStringLiteral("revolution"))->set_expanded(false);
        p.w->findChild<gui::expanding_frame*>(QStringLiteral("parameters"))->set_expanded(true);
        p.w->save(saved);
    }
    QStringList children;
    for (QDomElement e = saved.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children.append(e.tagName());
    // Exactly these children, in this order. markers_tools is not written, although load still
    // reads it, as the odd-attribute cases show.
    EXPECT_EQ(children, (QStringList{"selection", "options", "attrs", "user_chart"}));
    EXPECT_FALSE(saved.hasAttribute(QStringLiteral("markers_tools")));
    EXPECT_TRUE(saved.firstChildElement(QStringLiteral("options")).hasAttribute(QStringLiteral("state")));
    // The mode is saved as its box index, 4 for the order-spectrum entry, and the maximum order as
    // plain text.
    EXPECT_EQ(saved.attribute(QStringLiteral("user_chart_mode")), QStringLiteral("4"));
    EXPECT_EQ(saved.attribute(QStringLiteral("spectrum_maximum_order")), QStringLiteral("50"));

    panel q(3);
    q.w->load(saved);
    EXPECT_EQ(q.box("mode")->currentIndex(), widget::order_spectrum);
    EXPECT_EQ(q.box("samples")->currentText(), QStringLiteral("2048"));
    EXPECT_EQ(q.box("revolutions")->currentText(), QStringLiteral("8"));
    EXPECT_EQ(q.box("averages")->currentText(), QStringLiteral("16"));
    EXPECT_EQ(q.box("order")->currentText(), QStringLiteral("50"));
    // The boxes alone are not enough: the accumulator's configuration must have taken the loaded
    // values too.
    const order_spectrum_configuration configured = test_access::configuration(*q.w);
    EXPECT_EQ(configured.samples_per_revolution, 2048);
    EXPECT_EQ(configured.revolutions_per_fft, 8);
    EXPECT_EQ(configured.averages, 16);
    EXPECT_EQ(configured.maximum_order, 50.0);
    EXPECT_FALSE(expanded(q, "revolution"));
    EXPECT_TRUE(expanded(q, "parameters"));
    // The channels in their saved order, with the chart's pulse settings.
    rev_chart* c = q.w->chart();
    ASSERT_EQ(c->series_count(), 2);
    EXPECT_EQ(c->series_at(0)->ad(), q.rig.input(2));
    EXPECT_EQ(c->series_at(1)->ad(), q.rig.input(0));
    // Triggering and its threshold are not set in this test; they are checked as q holds them
    // after the load.
    EXPECT_TRUE(c->is_triggering());
    EXPECT_EQ(c->triggering_threshold_maximum(), 10.0);
    EXPECT_TRUE(c->angular_pulse_detection());
    EXPECT_EQ(c->angular_pulse_channel(), 1);
    // The output figure follows the loaded samples per revolution.
    EXPECT_EQ(q.figure("output_samples"), QStringLiteral("2048"));
}

// Attributes as other versions or hands leave them.
TEST(revpanel_workspace, odd_attributes_load_to_defined_states)
{
    struct attribute_case
    {
        const char* what;
        QList<std::pair<QString, QString>> attributes;
        int mode;
        QString samples;
        QString order;
        bool revolution_expanded;
    };
    // Each case starts from samples 512, order 25 and mode 3. No attributes give mode 0, 1024
    // samples and order 100. Mode 9 gives 5, while -1 or text gives 0. Values no item offers
    // (3000, 75) keep 512 and 25. markers_tools alone sets the revolution frame, and
    // revolution_info_tools overrides it when both appear.
    const attribute_case cases[] = {
        {"nothing", {}, 0, "1024", "100", true},
        {"mode 9", {{"user_chart_mode", "9"}}, 5, "1024", "100", true},
        {"mode -1", {{"user_chart_mode", "-1"}}, 0, "1024", "100", true},
        {"mode text", {{"user_chart_mode", "four"}}, 0, "1024", "100", true},
        {"3000 samples, order 75",
         {{"synchronous_samples_per_revolution", "3000"}, {"spectrum_maximum_order", "75"}}, 0, "512", "25", true},
        {"oscilloscope frame state 0", {{"markers_tools", "0"}}, 0, "1024", "100", false},
        {"own state over the oscilloscope's", {{"markers_tools", "0"}, {"revolution_info_tools", "1"}}, 0, "1024",
         "100", true},
        {"own state 0", {{"revolution_info_tools", "0"}}, 0, "1024", "100", false},
    };
    for (const attribute_case& c : cases) {
        panel p;
        // A missing value loads its default; one that no item carries leaves
        // the box where it was.
        p.choose("samples", 512);
        p.choose("order", 25);
        p.box("mode")->setCurrentIndex(3);
        QDomDocument doc;
        QDomElement e = doc.createElement(QStringLiteral("tool"));
        for (const auto& [name, value] : c.attributes)
            e.setAttribute(name, value);
        p.w->load(e);
        EXPECT_EQ(p.box("mode")->currentIndex(), c.mode) << c.what;
        EXPECT_EQ(p.box("samples")->currentText(), c.samples) << c.what;
        EXPECT_EQ(p.box("order")->currentText(), c.order) << c.what;
        EXPECT_EQ(expanded(p, "revolution"), c.revolution_expanded) << c.what;
        // In none of the cases may the parameters frame come out expanded.
        EXPECT_FALSE(expanded(p, "parameters")) << c.what;
    }
}

// Panel elements whose attributes are drawn from numbers, extremes, junk and
// broken base64, with or without children: each loads into a defined panel
// (a mode of the box, offered box values, an accumulator configured from
// them), which then saves again.
TEST(revpanel_workspace, attributes_fuzz)
{
    // A fixed, printed seed makes each run repeat the same sequence of elements, so a failure can
    // be replayed.
    const unsigned seed = 20261215;
    std::printf("revpanel workspace fuzz seed %u\n", seed);
    std::mt19937 random(seed);
    const std::array<QString, 11> names = {
        "state", "charts_state", "user_chart_mode", "synchronous_samples_per_revolution",
        "spectrum_revolutions_per_transform", "spectrum_averages", "spectrum_maximum_order",
        "revolution_info_tools", "markers_tools", "attrs_tools", "x"};
    const std::array<QString, 18> values = {
        "0", "1", "-1", "4", "5", "6", "2048", "16", "50", "1e300", "nan", "2147483648", "x", "",
        "AAAA", "////", "%%%", "AAAA/wAAAAEAAAACAAAD"};
    panel p(2);
    p.select(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int runs = 0;
    // Stops after 300 runs or 60 seconds, whichever comes first; at least 20 runs are then
    // required.
    for (; runs < 300 && std::chrono::steady_clock::now() < deadline; ++runs) {
        QDomDocument doc;
        QDomElement e = doc.createElement(QStringLiteral("tool"));
        // Each name is set with probability 2/3, so some elements omit attributes and some carry
        // many.
        for (const QString& n : names)
            if (random() % 3 != 0)
                e.setAttribute(n, values[random() % values.size()]);
        // Half the runs add an options child with a random state, the child a saved panel writes.
        if (random() % 2)
            e.appendChild(doc.createElement(QStringLiteral("options")))
                .toElement()
                .setAttribute(QStringLiteral("state"), values[random() % values.size()]);
        // One panel loads every element in turn, so each load starts from whatever the previous
        // one left.
        p.w->load(e);

        const int mode = p.box("mode")->currentIndex();
        EXPECT_TRUE(mode >= 0 && mode < widget::mode_count) << runs;
        const order_spectrum_configuration c = test_access::configuration(*p.w);
        // Whatever the boxes settle on, the configuration must match their current item data
        // exactly.
        EXPECT_EQ(c.samples_per_revolution, p.box("samples")->currentData().toInt()) << runs;
        EXPECT_EQ(c.revolutions_per_fft, p.box("revolutions")->currentData().toInt()) << runs;
        EXPECT_EQ(c.averages, p.box("averages")->currentData().toInt()) << runs;
        EXPECT_EQ(c.maximum_order, p.box("order")->currentData().toDouble()) << runs;
        QDomElement again = doc.createElement(QStringLiteral("again"));
        p.w->save(again);
        // Saving again must write the mode the box shows, closing the round trip.
        EXPECT_EQ(again.attribute(QStringLiteral("user_chart_mode")).toInt(), mode) << runs;
    }
    EXPECT_GE(runs, 20) << "too few runs within the time limit";
}

} // namespace
