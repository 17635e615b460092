/*
 * Tests widget_analog, a panel that shows a settings table above a stacked page chosen by the
 * class of the node it is given. A filter shows page 1 with a frequency-response chart, a
 * correlation node shows page 2 with the correction page's curve chart, and other nodes show page
 * 0 with the stack hidden. The table lists just the node that was set. Deleting the shown node
 * clears the panel, its chart and its table at once. Calibration constants reach the table only
 * from the input that is currently shown.
 */
#include "gui/config/corr/chart.h"
#include "gui/config/corr/chart_series.h"
#include "gui/config/corr/widget.h"
#include "gui/config/filter_response_chart.h"
#include "gui/config/view/settings.h"
#include "gui/config/widget_analog.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "hw/analog_input.h"
#include "math/filter_iir.h"
#include "math/moving/corr.h"
#include "math/moving/rms.h"
#include "support/time_limit.h"

#include "chart/axis_horz.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>

#include <gtest/gtest.h>

#include <memory>

namespace varn::test {
namespace {

using gui::config::widget_analog;

struct panel_fixture : ::testing::Test
{
    analog_data source{1000.0};
    // Declared after source, so the panel is destroyed before it even without TearDown.
    std::unique_ptr<widget_analog> panel = std::make_unique<widget_analog>(nullptr);

    void SetUp() override
    {
        panel->resize(800, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Destroys the panel first, while the nodes it may still reference are alive.
    void TearDown() override { panel.reset(); }

    // The nodes the panel's settings table currently lists.
    QList<data_model_node*> listed() const { return panel->settings_table()->nodes(); }
};

TEST_F(panel_fixture, form_puts_the_table_above_the_hidden_stack)
{
    EXPECT_EQ(panel->objectName(), QStringLiteral("config_widget_analog"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Form"));
    auto* splitter = panel->findChild<QSplitter*>(QStringLiteral("splitter"));
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(splitter->widget(0), panel->settings_table());
    EXPECT_EQ(splitter->widget(1)->objectName(), QStringLiteral("stackedWidget"));
    EXPECT_FALSE(panel->is_page_visible());
}

TEST_F(panel_fixture, the_page_follows_the_class_of_the_node)
{
    auto* filter = new math::filter_iir(&source, false);
    auto* corr = new math::moving::corr(&source, math::moving::corr::fft, false);
    auto* rms = new math::moving::rms(&source, false);

    panel->set_node(filter);
    EXPECT_EQ(panel->current_page(), 1);
    EXPECT_TRUE(panel->is_page_visible());
    auto* x = panel->response_chart()->axis_x();
    EXPECT_EQ(x->get_scale(), ::chart::axis::logarithmic);
    EXPECT_DOUBLE_EQ(x->min(), 1.0);
    // The frequency axis runs logarithmically from 1 to 500, which is half the source's rate of
    // 1000; the single response curve ends there too.
    EXPECT_DOUBLE_EQ(x->max(), 500.0);
    ASSERT_EQ(panel->response_chart()->series_count(), 1);
    EXPECT_DOUBLE_EQ(panel->response_chart()->series_at(0)->back_x(), 500.0);
    EXPECT_EQ(listed(), QList<data_model_node*>{filter});

    panel->set_node(corr);
    EXPECT_EQ(panel->current_page(), 2);
    EXPECT_TRUE(panel->is_page_visible());
    EXPECT_EQ(panel->correction_page()->curve_chart()->node(), corr);

    // Both a moving RMS and the bare source fall back to page 0 with the stack hidden.
    for (data_model_node* plain : {static_cast<data_model_node*>(rms), static_cast<data_model_node*>(&source)}) {
        panel->set_node(plain);
        EXPECT_EQ(panel->current_page(), 0);
        EXPECT_FALSE(panel->is_page_visible());
        EXPECT_EQ(listed(), QList<data_model_node*>{plain});
    }
}

TEST_F(panel_fixture, a_deleted_node_is_forgotten)
{
    auto* filter = new math::filter_iir(&source, false);
    panel->set_node(filter);
    // The panel must notice the deletion synchronously, with no event-loop turn in between.
    delete filter;
    EXPECT_EQ(panel->node(), nullptr);
    EXPECT_EQ(panel->response_chart()->series_count(), 0);

    auto* corr = new math::moving::corr(&source, math::moving::corr::fft, false);
    panel->set_node(corr);
    delete corr;
    EXPECT_EQ(panel->node(), nullptr);
    EXPECT_EQ(panel->correction_page()->curve_chart()->node(), nullptr);
    EXPECT_TRUE(listed().isEmpty());
    auto* rms = new math::moving::rms(&source, false);
    panel->set_node(rms);
    EXPECT_EQ(panel->node(), rms);
}

// The label of the calibration constant's row, shown while the input's
// calibration runs.
QLabel* constant_label(gui::config::view::settings* table)
{
    // Finds the label by its dynamic "parameter" property in column 1; returns null while no row
    // carries it.
    for (int r = 0; r < table->rowCount(); ++r)
        if (auto* l = qobject_cast<QLabel*>(table->cellWidget(r, 1));
            l && l->property("parameter").toString() == QStringLiteral("clbr_const"))
            return l;
    return nullptr;
}

TEST_F(panel_fixture, calibration_constants_reach_the_table_only_from_the_shown_input)
{
    device dev(nullptr);
    auto* first = new hw::analog_input(1000.0, QStringLiteral("a"), false, false, &dev);
    auto* second = new hw::analog_input(1000.0, QStringLiteral("b"), false, false, &dev);
    // Switching calibration on is what adds the constant's row to the table.
    ASSERT_TRUE(first->set_parameter(QStringLiteral("clbr"), true));
    ASSERT_TRUE(second->set_parameter(QStringLiteral("clbr"), true));

    panel->set_node(first);
    QLabel* label = nullptr;
    ASSERT_TRUE(wait_until([&] { return (label = constant_label(panel->settings_table())) != nullptr; }));
    Q_EMIT first->clbr_constant_changed(QStringLiteral("clbr_const"), QVariant(1.25));
    EXPECT_EQ(label->text().toDouble(), 1.25);

    panel->set_node(second);
    // The table rebuilds its rows for the new input.
    const QPointer<QLabel> old = label;
    // The assignment inside the condition keeps the new label for the checks below.
    ASSERT_TRUE(wait_until([&] { return old.isNull() && (label = constant_label(panel->settings_table())); }));
    const QString shown = label->text();
    // A constant from the input that is no longer shown must leave the label unchanged.
    Q_EMIT first->clbr_constant_changed(QStringLiteral("clbr_const"), QVariant(7.5));
    EXPECT_EQ(label->text(), shown);
    Q_EMIT second->clbr_constant_changed(QStringLiteral("clbr_const"), QVariant(3.5));
    EXPECT_EQ(label->text().toDouble(), 3.5);
}

} // namespace
} // namespace varn::test
