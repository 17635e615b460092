/*
 * Tests single and band markers on a chart. They cover saving and loading through XML and JSON,
 * including the defaults used for missing or mistyped input, and reading curve values at a
 * marker's x. They also cover snapping to samples, theme colours, label weight and visibility,
 * captions, how band lines move, placing a band with the mouse, and deletion. Each test makes a
 * shown_scope, adds curves and markers through the fixture helpers, and checks the marker's
 * getters or its graphics primitives. The primitives are reached by index in the order line,
 * label, second line, body.
 */
#include "marker_fixtures.h"

#include "support/time_limit.h"

#include "gui/chart/marker/band/body.h"
#include "gui/chart/marker/label.h"
#include "gui/chart/marker/model/band.h"

#include <QtCore/QJsonDocument>
#include <QtGui/QTextDocument>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using varn::gui::chart::marker::single;
using varn::test::add_marker;
using varn::test::shown_scope;
using varn::test::test_band;

QString json_text(const QJsonObject& o)
{
    // Compact text of an object. A QJsonObject keeps its keys sorted, so two objects with equal
    // content give equal text.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A marker changed from every default: half-transparent colour, hidden,
// label hidden, width 3, label "a".
void make_unusual(single& m)
{
    m.set_color(QColor(10, 200, 30, 128));
    m.set_width(3);
    m.set_label(QStringLiteral("a"));
    m.set_label_visible(false);
    m.set_visible(false);
}

void expect_unusual(const single& m, double pos)
{
    // Checks everything make_unusual set, except the colour's alpha, which does not survive
    // loading.
    EXPECT_EQ(m.color(), QColor(10, 200, 30)) << "opaque, same red, green and blue";
    EXPECT_FALSE(m.is_visible());
    EXPECT_FALSE(m.label_visible());
    EXPECT_EQ(m.width(), 3);
    EXPECT_EQ(m.label(), QStringLiteral("a"));
    EXPECT_EQ(m.pos(), pos);
}

TEST(gui_markers, xml_and_json_keep_a_marker_and_its_colour_comes_back_opaque)
{
    shown_scope view;
    view.add({0, 1, 2, 3, 4, 5, 6, 7});
    single* m = add_marker(view.chart, 3);
    make_unusual(*m);

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("marker"));
    m->save(e);
    // The type attribute holds the marker's full class name.
    EXPECT_EQ(e.attribute(QStringLiteral("type")), QStringLiteral("varn::gui::chart::marker::single"));
    // The colour attribute is the colour's rgba value, alpha included, as an unsigned decimal.
    // Even so, loading gives the colour back opaque.
    EXPECT_EQ(e.attribute(QStringLiteral("color")).toUInt(), QColor(10, 200, 30, 128).rgba());
    single from_xml(view.chart.marker_series(), view.chart.own_axis_y(), false);
    from_xml.load(e);
    expect_unusual(from_xml, 3);

    const QJsonObject o = m->to_json();
    single from_json(view.chart.marker_series(), view.chart.own_axis_y(), false);
    from_json.from_json(o);
    expect_unusual(from_json, 3);

    // The script tabs compare digests of this text: the key set and types.
    EXPECT_EQ(json_text(o), QStringLiteral("{\"axis\":1,\"color\":2148190238,\"label\":\"a\",\"label_visible\":false,"
                                           "\"pos\":3,\"type\":\"varn::gui::chart::marker::single\",\"visible\":false,"
                                           "\"width\":3}"));
    // Coming back opaque, the colour differs; everything else reads back the same.
    QJsonObject again = from_json.to_json();
    again[QStringLiteral("color")] = o[QStringLiteral("color")];
    EXPECT_EQ(json_text(again), json_text(o));
    // A second round trip, starting from the already opaque marker, changes nothing more.
    single opaque(view.chart.marker_series(), view.chart.own_axis_y(), false);
    opaque.from_json(from_json.to_json());
    EXPECT_EQ(json_text(opaque.to_json()), json_text(from_json.to_json())) << "from_json(to_json()) is a fixed point";
}

TEST(gui_markers, json_numbers_missing_keys_and_wrong_types_take_the_defaults)
{
    shown_scope view;
    const struct
    {
        const char* json;
        bool visible, label_visible;
        QColor color;
        double width, pos;
    } cases[] = {
        {"{}", true, true, Qt::black, 1, 0},
        {R"({"visible":0,"label_visible":0})", false, false, Qt::black, 1, 0},
        {R"({"visible":1,"label_visible":1,"width":2,"pos":0})", true, true, Qt::black, 2, 0},
        {R"({"visible":"no","label_visible":2})", true, false, Qt::black, 1, 0},
        {R"({"color":"red","width":"4","pos":"abc"})", true, true, Qt::black, 1, 0},
        {R"({"color":-16776961})", true, true, Qt::blue, 1, 0},
    };
    // Each marker is made for the dark theme, which starts white. Yet every case without a usable
    // colour reads black, so from_json sets the colour even when the key is missing or is not a
    // number. In these rows, visible and label_visible count only as numbers: 0 is false, 1 is
    // true, 2 reads false, and the string "no" leaves the default true. A string width or pos is
    // ignored, and a negative integer colour is accepted, giving blue.
    for (const auto& c : cases) {
        single m(view.chart.marker_series(), view.chart.own_axis_y(), true);
        m.from_json(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(m.is_visible(), c.visible) << c.json;
        EXPECT_EQ(m.label_visible(), c.label_visible) << c.json;
        EXPECT_EQ(m.color(), c.color) << c.json;
        EXPECT_EQ(m.width(), c.width) << c.json;
        EXPECT_EQ(m.pos(), c.pos) << c.json;
    }
}

// In these rows, label_visible "yes" reads false and visible "0" reads false. A colour name is
// ignored, leaving black, while a decimal number gives green. The width "2.5" reads as 0, not the
// default 1, so a width text that is not an integer counts as zero.
TEST(gui_markers, xml_attributes_missing_or_not_numbers_read_as_the_defaults_or_zero)
{
    shown_scope view;
    const struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        bool visible, label_visible;
        QColor color;
        double width;
    } cases[] = {
        {{}, true, true, Qt::black, 1},
        {{{"visible", "0"}, {"label_visible", "yes"}}, false, false, Qt::black, 1},
        {{{"color", "blue"}, {"width", "2.5"}, {"pos", "abc"}}, true, true, Qt::black, 0},
        {{{"color", "4278255360"}, {"width", "4"}}, true, true, Qt::green, 4},
    };
    QDomDocument doc;
    for (const auto& c : cases) {
        QDomElement e = doc.createElement(QStringLiteral("marker"));
        for (const auto& [name, value] : c.attributes)
            e.setAttribute(QString::fromLatin1(name), QString::fromLatin1(value));
        single m(view.chart.marker_series(), view.chart.own_axis_y(), true);
        m.load(e);
        EXPECT_EQ(m.is_visible(), c.visible);
        EXPECT_EQ(m.label_visible(), c.label_visible);
        EXPECT_EQ(m.color(), c.color);
        EXPECT_EQ(m.width(), c.width);
        // Every case expects position 0, including "abc", which therefore also reads as 0.
        EXPECT_EQ(m.pos(), 0);
    }
}

TEST(gui_markers, a_band_marker_keeps_its_second_line_and_value_type)
{
    shown_scope view(11);
    view.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    test_band* b = add_marker<test_band>(view.chart, 2);
    b->set_right(7);
    b->set_type(1);

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("marker"));
    b->save(e);
    // The second line is saved under pos1 and the value type under value_type, in both XML and
    // JSON.
    EXPECT_EQ(e.attribute(QStringLiteral("pos1")), QStringLiteral("7"));
    EXPECT_EQ(e.attribute(QStringLiteral("value_type")), QStringLiteral("1"));
    test_band from_xml(view.chart.marker_series(), view.chart.own_axis_y(), false);
    from_xml.load(e);
    // After loading, left and right are the lower and higher of pos (2) and pos1 (7).
    EXPECT_EQ(from_xml.left(), 2);
    EXPECT_EQ(from_xml.right(), 7);
    EXPECT_EQ(from_xml.value_type(), 1);

    const QJsonObject o = b->to_json();
    EXPECT_EQ(o.value(QStringLiteral("pos1")).toDouble(), 7);
    EXPECT_EQ(o.value(QStringLiteral("value_type")).toInt(), 1);
    test_band from_json(view.chart.marker_series(), view.chart.own_axis_y(), false);
    from_json.from_json(o);
    EXPECT_EQ(json_text(from_json.to_json()), json_text(o));

    // Missing: 0.
    test_band bare(view.chart.marker_series(), view.chart.own_axis_y(), false);
    // With only pos given, pos1 and value_type read 0, so the band runs from 0 to 4.
    bare.from_json(QJsonObject{{QStringLiteral("pos"), 4}});
    EXPECT_EQ(bare.value_type(), 0);
    EXPECT_EQ(bare.left(), 0);
    EXPECT_EQ(bare.right(), 4);
}

TEST(gui_markers, value_at_reads_the_curves_of_the_marker_axis_between_their_ends)
{
    shown_scope view(8);
    // Curve a has samples at x 0 to 7 on the first axis.
    auto* a = view.add({10, 11, 12, 13, 14, 15, 16, 17});
    view.chart.add_new_axis_y();
    auto* second = view.chart.axis_y_at(1);
    // One sample longer than a, on the second axis.
    auto* b = varn::test::add_curve(view.chart, {{0, 20}, {1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}, {6, 26}, {7, 27}, {8, 28}}, second);
    // Log-spaced x on the first axis.
    auto* g = varn::test::add_curve(view.chart, {{0.5, 5}, {1, 10}, {2, 20}, {4, 40}, {8, 80}}, view.chart.axis_y_at(0));
    // NaN is the expected reading where a marker reads no value.
    const double nan = std::nan("");

    // A marker with a null axis reads the curves of every axis; the other two read only the curves
    // of their own axis.
    single* all = add_marker(view.chart, 0, nullptr);
    single* on_first = add_marker(view.chart, 0, view.chart.axis_y_at(0));
    single* on_second = add_marker(view.chart, 0, second);
    const struct
    {
        double x;
        double all_a, all_b, all_g;
    } cases[] = {
        {0, 10, 20, nan},  // the first sample of a and b, left of g
        {3, 13, 23, 30},   // g between its samples at 2 and 4
        {7, 17, 27, 70},   // the last sample of a
        {8, nan, 28, 80},  // one beyond a, the last of b and g
    };
    for (const auto& c : cases) {
        for (single* m : {all, on_first, on_second})
            m->set_pos(c.x);
        // NaN never equals itself, so an expected NaN is matched with isnan.
        auto same = [](double v, double expected) { return std::isnan(expected) ? std::isnan(v) : v == expected; };
        EXPECT_TRUE(same(all->value_at(a), c.all_a)) << c.x << ": " << all->value_at(a);
        EXPECT_TRUE(same(all->value_at(b), c.all_b)) << c.x << ": " << all->value_at(b);
        EXPECT_TRUE(same(all->value_at(g), c.all_g)) << c.x << ": " << all->value_at(g);
        EXPECT_TRUE(same(on_first->value_at(a), c.all_a)) << c.x;
        EXPECT_TRUE(same(on_first->value_at(g), c.all_g)) << c.x;
        EXPECT_TRUE(std::isnan(on_first->value_at(b))) << "b is not on the first axis";
        EXPECT_TRUE(same(on_second->value_at(b), c.all_b)) << c.x;
        EXPECT_TRUE(std::isnan(on_second->value_at(a)) && std::isnan(on_second->value_at(g)));
    }
    // A hidden curve reads nothing.
    a->set_visible(false);
    all->set_pos(3);
    EXPECT_TRUE(std::isnan(all->value_at(a)));
}

TEST(gui_markers, a_marker_snaps_to_the_samples_of_the_curves_it_reads)
{
    shown_scope view(8);
    view.add({0, 1, 2, 3, 4, 5, 6, 7});
    view.chart.add_new_axis_y();
    varn::test::add_curve(view.chart, {{0.25, 0}, {2.75, 0}}, view.chart.axis_y_at(1));
    single* all = add_marker(view.chart, 2.6);
    single* on_first = add_marker(view.chart, 2.6, view.chart.axis_y_at(0));
    // The first marker reads both curves. At 2.6, g's sample at 2.75 is 0.15 away, while a's
    // sample at 3 is 0.4 away, so it snaps to 2.75. The second marker reads only a, so it snaps to
    // 3.
    EXPECT_EQ(all->pos(), 2.75);
    EXPECT_EQ(on_first->pos(), 3);
    // Set from code, a move is told like a drag.
    QSignalSpy moved(on_first, &single::position_changed);
    on_first->set_pos(5.2);
    // 5.2 snaps to 5, and one position_changed is emitted. Then 4.9 also snaps to 5, which is no
    // move, so no second signal is sent.
    EXPECT_EQ(on_first->pos(), 5);
    EXPECT_EQ(moved.count(), 1);
    on_first->set_pos(4.9);
    EXPECT_EQ(moved.count(), 1) << "no move, no signal";
}

TEST(gui_markers, theme_turns_only_default_coloured_markers)
{
    shown_scope view;
    single* plain = add_marker(view.chart, 1);
    single* user = add_marker(view.chart, 2);
    view.chart.set_theme(false);
    ASSERT_EQ(plain->color(), QColor(Qt::black));
    user->set_color(Qt::red);
    // The spy starts after the first set_theme(false). It counts exactly the two switches that
    // recolour the default-coloured marker, and none for the user's red.
    QSignalSpy recoloured(plain, &single::color_changed);
    view.chart.set_theme(true);
    EXPECT_EQ(plain->color(), QColor(Qt::white));
    EXPECT_EQ(user->color(), QColor(Qt::red));
    view.chart.set_theme(false);
    EXPECT_EQ(plain->color(), QColor(Qt::black));
    EXPECT_EQ(user->color(), QColor(Qt::red));
    EXPECT_EQ(recoloured.count(), 2);
    // A marker made in the dark theme starts white.
    single dark(view.chart.marker_series(), view.chart.own_axis_y(), true);
    EXPECT_EQ(dark.color(), QColor(Qt::white));
}

TEST(gui_markers, the_label_weight_follows_the_line_width_within_qfont_range)
{
    shown_scope view;
    single m(view.chart.marker_series(), view.chart.own_axis_y(), false);
    // Index 1 of the primitives is the label.
    auto* text = qobject_cast<varn::gui::chart::marker::label*>(m.primitives().value(1));
    ASSERT_NE(text, nullptr);
    // Widths of 1 or less give weight 500; each further unit adds 100, so 2 gives 600 and 3 gives
    // 700. A width of 9 is held at 1000, the top of QFont's weight range.
    for (auto [w, weight] : {std::pair{0.5, 500}, {1.0, 500}, {2.0, 600}, {3.0, 700}, {9.0, 1000}}) {
        text->set_width(w);
        EXPECT_EQ(text->document()->defaultFont().weight(), weight) << w;
    }
    EXPECT_EQ(text->shape().isEmpty(), true) << "the label never takes a press";
}

TEST(gui_markers, a_hidden_marker_keeps_a_hidden_label_hidden)
{
    shown_scope view;
    single* m = add_marker(view.chart, 1);
    QGraphicsItem* text = m->primitives().value(1);
    m->set_label_visible(false);
    m->set_visible(false);
    m->set_visible(true);
    // Showing the marker again leaves a label the user hid still hidden, while the line comes
    // back.
    EXPECT_FALSE(text->isVisible());
    EXPECT_TRUE(varn::test::first_line(m)->isVisible());
    // Switched on while the marker is hidden, it shows with the marker.
    m->set_visible(false);
    m->set_label_visible(true);
    EXPECT_FALSE(text->isVisible());
    EXPECT_TRUE(m->label_visible());
    m->set_visible(true);
    EXPECT_TRUE(text->isVisible());
}

TEST(gui_markers, captions_show_the_number_from_the_left_plus_one)
{
    shown_scope view(10);
    view.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    single lone(view.chart.marker_series(), view.chart.own_axis_y(), false);
    // Paints the marker's line into a device that records text, and returns the first text drawn,
    // or an empty string if none.
    auto caption = [](single* m) {
        varn::test::text_recorder device;
        QPainter painter(&device);
        varn::test::first_line(m)->paint(&painter, nullptr, nullptr);
        painter.end();
        return device.texts.empty() ? QString() : device.texts.front().text;
    };
    // A marker in no values model has the caption "0".
    EXPECT_EQ(caption(&lone), QStringLiteral("0")) << "in no values model";
    single* five = add_marker(view.chart, 5);
    single* two = add_marker(view.chart, 2);
    single* eight = add_marker(view.chart, 8);
    // The numbers follow x order, not the order of adding: the markers at 2, 5 and 8 are captioned
    // 1, 2 and 3.
    EXPECT_EQ(caption(five), QStringLiteral("2"));
    EXPECT_EQ(caption(two), QStringLiteral("1"));
    EXPECT_EQ(caption(eight), QStringLiteral("3"));
    // A caption set on the line replaces the number.
    varn::test::first_line(two)->set_caption(QStringLiteral("start"));
    EXPECT_EQ(caption(two), QStringLiteral("start"));
}

TEST(gui_markers, band_lines_move_by_their_order)
{
    shown_scope view(21);
    std::vector<double> ys(21, 1.0);
    view.add(ys);
    const struct
    {
        const char* what;
        double first, second;  // where the lines stand
        void (test_band::*op)(double);
        double value;
        double first_after, second_after;
    } cases[] = {
        {"left, coincident", 5, 5, &test_band::set_left, 3, 5, 3},
        {"right, coincident", 5, 5, &test_band::set_right, 8, 5, 8},
        {"width, coincident", 5, 5, &test_band::set_band_width, 4, 9, 5},
        {"left", 7, 3, &test_band::set_left, 1, 7, 1},
        {"right", 7, 3, &test_band::set_right, 9, 9, 3},
        {"width", 3, 7, &test_band::set_band_width, 2, 3, 5},
        {"negative width", 3, 7, &test_band::set_band_width, -2, 3, 1},
    };
    for (const auto& c : cases) {
        test_band* b = add_marker<test_band>(view.chart, c.first);
        // The primitives in the constructor's order: line, label, second line, body.
        qobject_cast<varn::gui::chart::marker::line*>(b->primitives().value(2))->set_pos(c.second);
        ASSERT_EQ(b->pos(), c.first) << c.what;
        ASSERT_EQ(b->band_width(), std::abs(c.first - c.second)) << c.what;
        QSignalSpy moved(b, &single::position_changed);
        (b->*c.op)(c.value);
        EXPECT_EQ(b->pos(), c.first_after) << c.what;
        EXPECT_EQ(b->left(), std::min(c.first_after, c.second_after)) << c.what;
        EXPECT_EQ(b->right(), std::max(c.first_after, c.second_after)) << c.what;
        EXPECT_EQ(b->band_width(), std::abs(c.first_after - c.second_after)) << c.what;
        EXPECT_GE(moved.count(), 1) << c.what;
        // Each case's band is deleted before the next one is added.
        delete b;
    }
}

TEST(gui_markers, a_band_is_placed_by_two_clicks_and_dragged_by_its_body)
{
    shown_scope view(21);
    std::vector<double> ys(21, 1.0);
    view.add(ys);
    view.chart.axis_x()->set_range(0, 20, 0, false);
    const ::chart::axis_horz* x = view.chart.axis_x();
    auto px = [x](double v) { return QPoint(int(std::lround(x->map_to_widget(v))), 300); };

    auto* b = new test_band(view.chart.marker_series(), view.chart.own_axis_y(), false);
    view.chart.add_marker(b);
    // Placing mode hands the next clicks to the marker still being placed.
    view.chart.set_tool_mode(::chart::widget::tool_placing);
    QWidget* port = view.chart.viewport();
    QTest::mouseMove(port, px(4));
    EXPECT_EQ(b->left(), 4);
    // Before the first click both lines follow the pointer; after it, only the second; the second
    // click completes the band and returns the tool to normal.
    EXPECT_EQ(b->right(), 4) << "before the first click both lines follow";
    QTest::mouseClick(port, Qt::LeftButton, {}, px(4));
    QTest::mouseMove(port, px(9));
    EXPECT_EQ(b->left(), 4);
    EXPECT_EQ(b->right(), 9) << "then only the second";
    EXPECT_FALSE(b->is_complete());
    QTest::mouseClick(port, Qt::LeftButton, {}, px(9));
    EXPECT_TRUE(b->is_complete());
    EXPECT_EQ(view.chart.tool_mode(), ::chart::widget::tool_normal);
    QTest::mouseMove(port, px(15));
    EXPECT_EQ(b->right(), 9) << "complete: the pointer no longer moves it";

    auto* body = qobject_cast<varn::gui::chart::marker::band::body*>(b->primitives().value(3));
    ASSERT_NE(body, nullptr);
    // The tooltip lists left, right and the width between them.
    EXPECT_EQ(body->toolTip(), QStringLiteral("left: 4\nright: 9\nband: 5"));

    // Dragged by its middle three samples to the right: the width stays.
    QTest::mousePress(port, Qt::LeftButton, {}, px(6));
    QTest::mouseMove(port, px(7));
    QTest::mouseMove(port, px(9));
    QTest::mouseRelease(port, Qt::LeftButton, {}, px(9));
    EXPECT_EQ(b->left(), 7);
    EXPECT_EQ(b->right(), 12);
    EXPECT_EQ(body->toolTip(), QStringLiteral("left: 7\nright: 12\nband: 5"));
    // x 10 lies inside the band from 7 to 12; x 15 lies outside it.
    EXPECT_TRUE(b->contains(px(10)));
    EXPECT_FALSE(b->contains(px(15)));
}

TEST(gui_markers, a_marker_deleted_any_way_says_so_once_and_leaves_every_model)
{
    shown_scope view(10);
    view.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto* values = view.chart.chart_markers_model();
    auto* singles = view.chart.single_markers();

    // A band model of the test's own, which the band is added to by hand, so its row count can be
    // checked.
    varn::gui::chart::marker::model::band bands(&view.chart);
    enum ways { by_delete, by_delete_later, by_clear };
    // Each way of deleting must emit deleting exactly once per marker and remove the marker from
    // the values model, the single and band models, and the chart's instruments.
    for (ways way : {by_delete, by_delete_later, by_clear}) {
        single* m = add_marker(view.chart, 3);
        test_band* b = add_marker<test_band>(view.chart, 5);
        bands.add_marker(b);
        QPointer<single> alive(m), band_alive(b);
        QSignalSpy said(m, &single::deleting), band_said(b, &single::deleting);
        ASSERT_EQ(values->count_markers(), 2);
        ASSERT_EQ(singles->rowCount(), 1);
        ASSERT_EQ(bands.rowCount(), 1);
        switch (way) {
        case by_delete:
            delete m;
            delete b;
            break;
        case by_delete_later:
            m->deleteLater();
            b->deleteLater();
            break;
        // Resetting the chart deletes both markers along with its other contents.
        case by_clear: view.chart.reset(); break;
        }
        EXPECT_TRUE(varn::test::wait_until([&] {
            // Deferred deletions from deleteLater are delivered explicitly here, because waiting
            // inside a nested event loop may not run them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull() && band_alive.isNull();
        }));
        EXPECT_EQ(said.count(), 1) << way;
        EXPECT_EQ(band_said.count(), 1) << way;
        EXPECT_EQ(values->count_markers(), 0) << way;
        EXPECT_EQ(singles->rowCount(), 0) << way;
        EXPECT_EQ(bands.rowCount(), 0) << way;
        EXPECT_EQ(view.chart.instruments().size(), 0) << way;
    }
}

} // namespace
