/*
 * Tests the chart series on a horizontal and a vertical axis: value lookup by x, colour that
 * follows or overrides its channel, settings rows, XML save and load, and behaviour when the
 * channel is missing or deleted. The fixture struct builds one curve over its own axes, optionally
 * bound to an analog channel. Each test builds a fresh fixture, so no state passes between tests.
 */
#include "gui/chart/series.h"

#include "core/analog_data.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using varn::gui::chart::series;

// x and y are declared before s so they are built before the series receives their addresses and
// destroyed after it.
struct curve_on_axes
{
    explicit curve_on_axes(varn::analog_data* ad = nullptr)
        : s(ad, &x, &y, nullptr)
    {
    }
    void points(const std::vector<QPointF>& p) { s.set_data(p.begin(), p.end(), false); }

    chart::axis_horz x;
    chart::axis_vert y;
    series s;
};

TEST(gui_series, value_at_x_interpolates_the_segment_that_holds_it)
{
    const double nan = std::nan("");
    struct
    {
        const char* what;
        std::vector<QPointF> points;
        double x, y;
    } cases[] = {
        {"no point", {}, 1.0, 0.0},
        {"one point", {{2, 5}}, 2.0, 0.0},
        {"first x", {{0, 1}, {1, 3}, {2, 7}}, 0.0, 1.0},
        {"inside", {{0, 1}, {1, 3}, {2, 7}}, 1.25, 4.0},
        {"last x exactly", {{0, 0.1}, {0.1, 0.7}, {0.2, 0.3}}, 0.2, 0.3},
        {"beyond the last", {{0, 1}, {1, 3}, {2, 7}}, 3.0, 11.0},
        {"before the first", {{0, 1}, {1, 3}, {2, 7}}, -1.0, -1.0},
        // Decades: the second decade is not where an even grid would put it.
        {"log grid", {{1, 0}, {10, 1}, {100, 2}, {1000, 3}}, 55.0, 1.5},
        {"log grid, top decade", {{1, 0}, {10, 1}, {100, 2}, {1000, 3}}, 550.0, 2.5},
        {"equal x: no division by zero", {{0, 1}, {0, 4}, {1, 6}}, 0.0, 4.0},
        {"equal last x", {{0, 1}, {1, 2}, {1, 9}}, 1.0, 9.0},
        {"not a number", {{0, 1}, {1, 3}}, nan, nan},
    };
    for (const auto& k : cases) {
        // A new curve per case keeps earlier points out of the next case.
        curve_on_axes c;
        c.points(k.points);
        const double y = c.s.get_y(k.x);
        // NaN never equals itself, so it is checked with isnan.
        if (std::isnan(k.y))
            EXPECT_TRUE(std::isnan(y)) << k.what;
        else
            EXPECT_DOUBLE_EQ(y, k.y) << k.what;
    }
}

TEST(gui_series, uniform_grid_values_match_the_even_spacing_formula)
{
    curve_on_axes c;
    std::vector<QPointF> p;
    // 101 points from 0 to 1 in steps of 0.01.
    for (int i = 0; i < 101; ++i)
        p.emplace_back(i * 0.01, std::sin(i * 0.1));
    c.points(p);
    // x runs past both ends; clamping the segment to 0..99 makes the expected value extend the
    // first or last segment, e.g. x=-0.05 gives int(-5), clamped to 0.
    for (double x = -0.05; x < 1.06; x += 0.0037) {
        const int i = std::clamp(int((x - 0.0) / 0.01), 0, 99);
        const double expected = p[size_t(i)].y() + (p[size_t(i + 1)].y() - p[size_t(i)].y()) *
                                                       (x - p[size_t(i)].x()) / (p[size_t(i + 1)].x() - p[size_t(i)].x());
        EXPECT_NEAR(c.s.get_y(x), expected, 1e-12) << x;
    }
}

TEST(gui_series, colour_follows_the_channel_in_source_mode_only)
{
    varn::analog_data channel(1000.0);
    channel.set_color(0x112233);
    curve_on_axes c(&channel);
    EXPECT_EQ(c.s.color(), QColor(0x11, 0x22, 0x33));
    // Mode 1 is the channel-following mode, so a later channel colour shows at once.
    EXPECT_EQ(c.s.color_mode(), 1);

    channel.set_color(0x445566);
    EXPECT_EQ(c.s.color(), QColor(0x44, 0x55, 0x66));

    // Own colour: the curve keeps it when the channel changes.
    ASSERT_TRUE(c.s.set_setting_value(QStringLiteral("01_color"), 0));
    // The own colour keeps its alpha of 40.
    ASSERT_TRUE(c.s.set_setting_value(QStringLiteral("02_custom_color"), QColor(10, 20, 30, 40).rgba()));
    EXPECT_EQ(c.s.color(), QColor(10, 20, 30, 40));
    channel.set_color(0x778899);
    EXPECT_EQ(c.s.color(), QColor(10, 20, 30, 40));

    // Back to the channel's colour at once.
    ASSERT_TRUE(c.s.set_setting_value(QStringLiteral("01_color"), 1));
    EXPECT_EQ(c.s.color(), QColor(0x77, 0x88, 0x99));
    // A key outside the shown rows is refused.
    EXPECT_FALSE(c.s.set_setting_value(QStringLiteral("05_width"), 3));
}

TEST(gui_series, settings_show_the_own_colour_only_in_custom_mode)
{
    varn::analog_data channel(1000.0);
    channel.set_name(QStringLiteral("vibration"));
    curve_on_axes c(&channel);
    QJsonObject rows = c.s.settings();
    // While the curve follows its channel, the custom colour row is absent.
    EXPECT_EQ(rows.keys(), QStringList({QStringLiteral("00_name"), QStringLiteral("01_color")}));
    EXPECT_EQ(rows[QStringLiteral("00_name")].toObject()[QStringLiteral("value")].toString(), QStringLiteral("vibration"));
    EXPECT_EQ(rows[QStringLiteral("01_color")].toObject()[QStringLiteral("items")].toArray().size(), 2);

    c.s.set_setting_value(QStringLiteral("01_color"), 0);
    c.s.set_setting_value(QStringLiteral("02_custom_color"), QColor(1, 2, 3, 4).rgba());
    rows = c.s.settings();
    ASSERT_TRUE(rows.contains(QStringLiteral("02_custom_color")));
    // The int value is cast back through uint to restore the rgba bits.
    EXPECT_EQ(QColor::fromRgba(uint(rows[QStringLiteral("02_custom_color")].toObject()[QStringLiteral("value")].toInt())),
              QColor(1, 2, 3, 4));

    // An empty own name shows the channel's again.
    c.s.set_setting_value(QStringLiteral("00_name"), QStringLiteral("own"));
    EXPECT_EQ(c.s.name(), QStringLiteral("own"));
    c.s.set_name(QString());
    EXPECT_EQ(c.s.name(), QStringLiteral("vibration"));
}

TEST(gui_series, xml_round_trip_and_the_meaning_of_is_color_custom)
{
    varn::analog_data channel(1000.0);
    channel.set_color(0x00ff00);
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("series"));
    QUuid id;
    {
        curve_on_axes c(&channel);
        c.s.set_name(QStringLiteral("speed"));
        c.s.set_visible(false);
        id = c.s.id();
        c.s.save(saved);
        // 1 means the curve follows its channel.
        EXPECT_EQ(saved.attribute(QStringLiteral("is_color_custom")), QStringLiteral("1"));
    }
    curve_on_axes back(&channel);
    back.s.load(saved);
    EXPECT_EQ(back.s.id(), id);
    EXPECT_EQ(back.s.name(), QStringLiteral("speed"));
    EXPECT_FALSE(back.s.isVisible());

    struct
    {
        const char* is_color_custom;
        QColor expected;
    } cases[] = {
        // Follows the channel whatever "color" says.
        {"1", QColor(0, 255, 0)},
        // Its own colour, alpha dropped.
        {"0", QColor(0x12, 0x34, 0x56)},
    };
    for (const auto& k : cases) {
        QDomElement e = doc.createElement(QStringLiteral("series"));
        // The alpha of 0x80 is set so the test can show it is dropped on load.
        e.setAttribute(QStringLiteral("color"), QString::number(qRgba(0x12, 0x34, 0x56, 0x80)));
        e.setAttribute(QStringLiteral("is_color_custom"), QString::fromLatin1(k.is_color_custom));
        // An unparsable id loads as a null id, and with no visibility attribute the curve loads
        // visible.
        e.setAttribute(QStringLiteral("id"), QStringLiteral("not an id"));
        curve_on_axes c(&channel);
        c.s.load(e);
        EXPECT_EQ(c.s.color(), k.expected) << k.is_color_custom;
        EXPECT_TRUE(c.s.id().isNull());
        EXPECT_TRUE(c.s.isVisible());
    }
}

TEST(gui_series, a_curve_without_channel_has_only_its_own_name_and_colour)
{
    curve_on_axes c;
    EXPECT_EQ(c.s.name(), QString());
    EXPECT_EQ(c.s.ad_unit(), QString());
    c.s.set_color(Qt::blue);
    // With no channel, choosing the channel mode leaves the own colour in place.
    c.s.set_setting_value(QStringLiteral("01_color"), 1);
    EXPECT_EQ(c.s.color(), QColor(Qt::blue));
}

TEST(gui_series, a_deleted_channel_leaves_the_curve_without_one)
{
    auto* channel = new varn::analog_data(1000.0);
    channel->set_name(QStringLiteral("gone"));
    curve_on_axes c(channel);
    // After its channel is deleted, the series holds no channel and reports an empty name.
    delete channel;
    EXPECT_EQ(c.s.ad(), nullptr);
    EXPECT_EQ(c.s.name(), QString());
}

} // namespace
