/*
 * Places revolution markers through the chart's Markers menu and checks that the workspace keeps
 * them. shown_chart shows a chart whose x axis spans 0 to 0.1 s, so a marker is placed by
 * triggering a menu entry and clicking at two mapped positions. The saved element is then given a
 * marker of another chart's type and loaded into a second shown chart, which must restore only its
 * own range and periodic markers.
 */
#include "revchart_fixtures.h"

#include "gui/chart/marker/model/band.h"
#include "gui/chart/marker/model/values.h"
#include "gui/revscope/marker/model/periodic.h"
#include "gui/revscope/marker/periodic.h"
#include "gui/revscope/marker/range.h"

#include "chart/axis_horz.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace varn;
using namespace varn::test;
using rev_chart = gui::revscope::chart;

namespace {

// Searches every QAction under the chart and returns the first whose text matches exactly, or
// nullptr if none does.
QAction* entry(rev_chart& c, const QString& text)
{
    for (QAction* a : c.findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

struct shown_chart
{
    shown_chart()
    {
        c.set_time(0.1);
        c.add_ad(rig->input(0));
        rig->feed(ramp(100));
        c.resize(800, 500);
        c.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&c));
        // One hundred samples at 1000 Hz fill 0.1 s, and fixing the axis to that span makes px map
        // seconds to pixels predictably.
        c.axis_x()->set_range(0.0, 0.1, 0, false);
    }
    QPoint px(double x) const
    {
        // Maps a time to a viewport point at mid height, rounding the axis position to the nearest
        // pixel.
        return {int(std::lround(c.axis_x()->map_to_widget(x))), c.viewport()->height() / 2};
    }
    // Triggers the menu entry and places the new marker with two clicks.
    void place(const QString& text, double from, double to)
    {
        QAction* a = entry(c, text);
        ASSERT_NE(a, nullptr) << text.toStdString();
        a->trigger();
        // Each position is moved to before it is clicked.
        for (double x : {from, to}) {
            QTest::mouseMove(c.viewport(), px(x));
            QTest::mouseClick(c.viewport(), Qt::LeftButton, {}, px(x));
        }
    }

    std::unique_ptr<device_rig> rig = named_rig(QStringLiteral("m"), 1, 1000.0);
    rev_chart c;
};

TEST(revchart_markers, menu_entries_make_and_the_workspace_restores_the_revolution_classes)
{
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("options"));
    {
        shown_chart v;
        QStringList menu;
        for (QAction* a : v.c.findChildren<QAction*>())
            if (a->menu() && a->text() == QStringLiteral("Markers"))
                for (QAction* b : a->menu()->actions())
                    menu << b->text();
        EXPECT_EQ(menu, (QStringList{"Add marker", "Add range marker", "Add periodic marker", "Remove marker",
                                     "Clear markers"}));
        v.place(QStringLiteral("Add range marker"), 0.02, 0.06);
        // The periodic marker goes from 0.03 to 0.05 s, so its period is 0.02 s, as checked after
        // loading.
        v.place(QStringLiteral("Add periodic marker"), 0.03, 0.05);
        ASSERT_EQ(v.c.range_markers()->rowCount(), 1);
        ASSERT_EQ(v.c.periodic_markers()->rowCount(), 1);
        EXPECT_NE(qobject_cast<gui::revscope::marker::range*>(v.c.range_markers()->marker(0)), nullptr);
        EXPECT_NE(qobject_cast<gui::revscope::marker::periodic*>(v.c.periodic_markers()->marker(0)), nullptr);
        EXPECT_EQ(v.c.chart_markers_model()->count_markers(), 2);
        v.c.save(saved);
    }
    QStringList types;
    QDomElement markers = saved.firstChildElement(QStringLiteral("markers"));
    // Sorted because only the set of saved types is checked, not their order.
    for (QDomElement e = markers.firstChildElement(QStringLiteral("marker")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("marker")))
        types << e.attribute(QStringLiteral("type"));
    types.sort();
    EXPECT_EQ(types, (QStringList{"varn::gui::revscope::marker::periodic", "varn::gui::revscope::marker::range"}));

    // A triggered oscilloscope's marker in this chart's workspace is no
    // marker of this chart.
    QDomElement foreign = markers.firstChildElement(QStringLiteral("marker")).cloneNode().toElement();
    foreign.setAttribute(QStringLiteral("type"), QStringLiteral("varn::gui::osc::marker::range"));
    markers.appendChild(foreign);

    shown_chart v;
    v.c.load(saved);
    ASSERT_EQ(v.c.range_markers()->rowCount(), 1);
    ASSERT_EQ(v.c.periodic_markers()->rowCount(), 1);
    EXPECT_EQ(v.c.chart_markers_model()->count_markers(), 2);
    auto* r = qobject_cast<gui::revscope::marker::range*>(v.c.range_markers()->marker(0));
    ASSERT_NE(r, nullptr);
    // The positions went through pixel rounding, hence the 0.001 s tolerance.
    EXPECT_NEAR(r->left(), 0.02, 0.001);
    EXPECT_NEAR(r->right(), 0.06, 0.001);
    auto* p = qobject_cast<gui::revscope::marker::periodic*>(v.c.periodic_markers()->marker(0));
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->period(), 0.02, 0.001);
}

} // namespace
