/*
 * Tests of the oscilloscope widget as a whole panel, built by a helper struct that shows the
 * widget over a three-channel device and finds its parts by type or object name: the selection
 * model, the side splitter, named expanding frames and the series-attributes model. One test
 * configures a panel, saves it into a DOM element, destroys it, and loads the element into a fresh
 * panel set up differently, checking every part comes back. Others check that a loaded selection
 * replaces the ticked channels, that the settings action folds the side pane and follows a
 * splitter drag, and that turning cycling off stops updates after one more sweep.
 */
#include "osc_fixtures.h"

#include "gui/chart/marker/model/band.h"
#include "gui/expanding_frame.h"
#include "gui/model/series_attrs.h"
#include "gui/osc/marker/model/periodic.h"
#include "gui/osc/marker/periodic.h"
#include "gui/osc/marker/range.h"
#include "gui/osc/settings.h"
#include "gui/osc/widget.h"
#include "gui/selection_tree.h"
#include "gui/view/series_attrs.h"

#include "core/data_model.h"
#include "core/selection_data_model.h"

#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QSplitterHandle>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace varn;
using namespace varn::test;

namespace {

// A shown panel over a device of three channels "a/0" … "a/2".
struct panel
{
    // The device is registered in the model before the widget is created over it; the result of
    // the exposure wait is discarded, so a panel that never shows only fails later, in the tests.
    panel()
    {
        model.add_device(device.varn_device());
        for (int i = 0; i < 3; ++i)
            device.ai(i)->set_name(QStringLiteral("ch%1").arg(i));
        w = std::make_unique<gui::osc::widget>(&model);
        w->resize(1400, 900);
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
    }

    selection_data_model* selection() const
    {
        // qobject_cast yields null when the tree's model is not a selection_data_model.
        return qobject_cast<selection_data_model*>(w->findChild<gui::selection_tree*>()->model());
    }
    // Only a direct child splitter of the widget matches, so splitters nested deeper in the panel
    // are never returned.
    QSplitter* side() const { return w->findChild<QSplitter*>(QString(), Qt::FindDirectChildrenOnly); }
    gui::expanding_frame* frame(const char* name) const
    {
        return w->findChild<gui::expanding_frame*>(QString::fromLatin1(name));
    }
    gui::model::series_attrs* attrs() const
    {
        // dynamic_cast yields null when the view's model is not a gui::model::series_attrs.
        return dynamic_cast<gui::model::series_attrs*>(w->findChild<gui::view::series_attrs*>()->model());
    }
    // The channel index of every curve, in curve order.
    std::vector<int> curves() const
    {
        // Each curve is compared against the three channels; a curve over none of them adds
        // nothing, so the result may be shorter than series_count. Curves over ai(2) then ai(0)
        // give {2, 0}.
        std::vector<int> out;
        for (int i = 0; i < w->chart()->series_count(); ++i)
            for (int k = 0; k < 3; ++k)
                if (w->chart()->series_at(i)->ad() == device.ai(k))
                    out.push_back(k);
        return out;
    }

    // Members are destroyed in reverse order, so the widget goes first, then the model, and the
    // device last.
    sync_adc device{3, 1000.0, QStringLiteral("a")};
    data_model model;
    std::unique_ptr<gui::osc::widget> w;
};

} // namespace

TEST(osc_panel, the_workspace_brings_the_whole_panel_back)
{
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("scope"));
    QByteArray side_state;
    {
        panel p;
        // The order of ticking sets the curve order, as the assert below shows: ticking 2, 0, 1
        // gives curves {2, 0, 1}.
        for (int k : {2, 0, 1})
            p.selection()->select(p.device.ai(k));
        ASSERT_EQ(p.curves(), (std::vector<int>{2, 0, 1}));
        gui::osc::chart* c = p.w->chart();
        c->set_time(0.25);
        c->set_triggering(true);
        c->set_triggering_channel(1);
        c->set_triggering_prehistory(40);

        // A comb of three lines with period 0.02 placed at 0.05; the loaded panel must return all
        // three values.
        c->add_periodic_marker();
        auto* comb = qobject_cast<gui::osc::marker::periodic*>(c->periodic_markers()->marker(0));
        ASSERT_NE(comb, nullptr);
        comb->set_period(0.02);
        comb->set_count(3);
        comb->set_pos(0.05);
        c->add_range_marker();
        auto* band = qobject_cast<gui::osc::marker::range*>(c->range_markers()->marker(0));
        ASSERT_NE(band, nullptr);
        band->set_pos(0.1);
        band->set_left(0.1);
        band->set_right(0.2);
        // The value type 6 is read back through value_type after loading.
        band->set_type(6);
        c->set_tool_mode(::chart::widget::tool_normal);

        gui::model::series_attrs* attrs = p.attrs();
        attrs->add_row();
        attrs->add_row();
        // The curve column takes a pointer packed into quint64; with curves {2, 0, 1},
        // series_at(2) is channel 1. Row 0 gets no curve and must load back as nullptr.
        attrs->setData(attrs->index(1, 0), QVariant::fromValue(quint64(quintptr(c->series_at(2)))));
        attrs->setData(attrs->index(1, 1), 7);

        p.frame("markers")->set_expanded(true);
        p.frame("parameters")->set_expanded(false);
        p.side()->setSizes({300, 200, 250, 150});
        // Captured before saving so the loaded panel's splitter state can be compared byte for
        // byte.
        side_state = p.side()->saveState();
        p.w->save(saved);
    }
    QStringList children;
    for (QDomElement e = saved.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children << e.tagName();
    // The saved element holds its parts as child elements in this order and the frame states as
    // attributes; attrs_tools is saved as 0 although that frame was never touched in this test.
    EXPECT_EQ(children, (QStringList{QStringLiteral("selection"), QStringLiteral("options"), QStringLiteral("attrs")}));
    EXPECT_EQ(saved.attribute(QStringLiteral("markers_tools")), QStringLiteral("1"));
    EXPECT_EQ(saved.attribute(QStringLiteral("attrs_tools")), QStringLiteral("0"));

    panel p;
    // The fresh panel starts opposite to the saved one, parameters expanded and all channels
    // ticked in plain order, so loading has to overwrite rather than add.
    p.frame("parameters")->set_expanded(true);
    for (int k : {0, 1, 2})
        p.selection()->select(p.device.ai(k));
    p.w->load(saved);
    EXPECT_EQ(p.curves(), (std::vector<int>{2, 0, 1})) << "the saved order of ticking";
    gui::osc::chart* c = p.w->chart();
    EXPECT_EQ(c->time(), 0.25);
    EXPECT_TRUE(c->is_triggering());
    EXPECT_EQ(c->triggering_channel(), 1);
    EXPECT_DOUBLE_EQ(c->triggering_prehistory(), 40.0);
    EXPECT_EQ(p.side()->saveState(), side_state);
    EXPECT_TRUE(p.frame("markers")->is_expanded());
    EXPECT_FALSE(p.frame("parameters")->is_expanded());

    gui::model::series_attrs* attrs = p.attrs();
    ASSERT_EQ(attrs->rowCount(), 2);
    EXPECT_EQ(attrs->curve(0), nullptr);
    EXPECT_EQ(attrs->curve(1), c->series_at(2));
    EXPECT_EQ(attrs->type(1), 7);

    ASSERT_EQ(c->periodic_markers()->rowCount(), 1);
    auto* comb = qobject_cast<gui::osc::marker::periodic*>(c->periodic_markers()->marker(0));
    ASSERT_NE(comb, nullptr);
    ASSERT_EQ(comb->count(), 3);
    EXPECT_NEAR(comb->pos(), 0.05, 1e-9);
    EXPECT_NEAR(comb->period(), 0.02, 1e-9);
    ASSERT_EQ(c->range_markers()->rowCount(), 1);
    auto* band = qobject_cast<gui::osc::marker::range*>(c->range_markers()->marker(0));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->value_type(), 6);
    EXPECT_NEAR(band->left(), 0.1, 1e-9);
    EXPECT_NEAR(band->right(), 0.2, 1e-9);

    // The table shows what was loaded: triggering rows included.
    auto* settings = p.w->findChild<gui::osc::settings*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->rowCount(), 6);
}

// A saved selection of channels 1 and 2 loaded over all three ticked must drop channel 0's curve;
// an empty element then clears every curve and resets time to 0.1 with triggering off.
TEST(osc_panel, a_loaded_selection_leaves_exactly_its_curves)
{
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("scope"));
    {
        panel p;
        p.selection()->select(p.device.ai(1));
        p.selection()->select(p.device.ai(2));
        p.w->save(saved);
    }
    panel p;
    for (int k : {0, 1, 2})
        p.selection()->select(p.device.ai(k));
    ASSERT_EQ(p.curves().size(), 3u);
    p.w->load(saved);
    EXPECT_EQ(p.curves(), (std::vector<int>{1, 2}));

    // An empty element: no ticks, no curves, the defaults.
    p.w->load(doc.createElement(QStringLiteral("scope")));
    EXPECT_TRUE(p.curves().empty());
    EXPECT_EQ(p.w->chart()->time(), 0.1);
    EXPECT_FALSE(p.w->chart()->is_triggering());
}

// The settings action is checked while the side pane shows; folding sets pane 1 to width 0, and
// dragging the handle open re-checks the action.
TEST(osc_panel, settings_folds_the_side_and_follows_a_drag_of_the_splitter)
{
    panel p;
    QAction* settings = p.w->settings_action();
    ASSERT_TRUE(wait_until([&] { return settings->isChecked(); })) << "the side is shown at first";
    settings->trigger();
    EXPECT_FALSE(settings->isChecked());
    ASSERT_TRUE(wait_until([&] { return p.w->sizes().value(1) == 0; }));

    // Dragged open again by the handle: checked, and the dragged width stays.
    QSplitterHandle* handle = p.w->handle(1);
    // Pressing at the handle's centre and moving 650 px left widens pane 1 from 0 to about 650;
    // the check below accepts 550 to 750.
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // One move: the handle follows the pointer, and later positions would
    // be taken from where it then stands.
    QTest::mouseMove(handle, grip - QPoint(650, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(650, 0));
    EXPECT_TRUE(wait_until([&] { return settings->isChecked(); }));
    const int side = p.w->sizes().value(1);
    EXPECT_GT(side, 550);
    EXPECT_LT(side, 750) << "the drag decided the width";

    // Once the action is unchecked, pane 1 is already 0 with no wait; checking it again gives a
    // width above 0.
    settings->trigger();
    EXPECT_EQ(p.w->sizes().value(1), 0);
    settings->trigger();
    EXPECT_GT(p.w->sizes().value(1), 0);
}

// A sweep here is 100 samples per channel: the first feed fills one while cycling is on, and with
// cycling off two feeds of 50 finish the next sweep, after which the updating action unchecks
// itself.
TEST(osc_panel, without_cycling_the_chart_stops_after_the_next_sweep)
{
    panel p;
    p.selection()->select(p.device.ai(0));
    gui::osc::chart* c = p.w->chart();
    c->set_time(0.1);
    ASSERT_TRUE(p.w->updating_action()->isChecked());
    ASSERT_TRUE(p.w->cyclic_action()->isChecked());
    p.device.feed({ramp(100), zeros(100), zeros(100)});
    EXPECT_TRUE(c->is_updating());

    p.w->cyclic_action()->trigger();
    EXPECT_FALSE(c->is_cyclic());
    p.device.feed({ramp(50), zeros(50), zeros(50)});
    EXPECT_TRUE(p.w->updating_action()->isChecked()) << "half a sweep";
    p.device.feed({ramp(50), zeros(50), zeros(50)});
    EXPECT_TRUE(wait_until([&] { return !p.w->updating_action()->isChecked(); }));
    EXPECT_FALSE(c->is_updating());

    // Triggering updating restarts the chart, and triggering cyclic turns cycling back on.
    p.w->updating_action()->trigger();
    EXPECT_TRUE(c->is_updating());
    p.w->cyclic_action()->trigger();
    EXPECT_TRUE(c->is_cyclic());
}
