// The orbit panel: channels chosen from the checked ones, the window's spin
// boxes following the curve without echo, the measured frequency, and the
// workspace.
#include "orbit_fixtures.h"

#include "gui/orbit/widget.h"

#include "core/data_model.h"
#include "core/selection_data_model.h"

#include "support/time_limit.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using varn::gui::orbit::widget;

// A data model holding one device of three channels at 1 kHz.
struct rig_model
{
    rig_model()
        : rig(1000.0, 3)
    {
        rig.dev().set_name(QStringLiteral("rig"));
        for (int i = 0; i < 3; ++i)
            rig.input(size_t(i))->set_name(QStringLiteral("ch%1").arg(i));
        model.add_device(&rig.dev());
    }
    ~rig_model() { model.remove(&rig.dev()); }

    varn::test::device_rig rig;
    varn::data_model model;
};

varn::selection_data_model* selection(const widget& panel)
{
    const auto* tree = panel.findChild<QTreeView*>(QStringLiteral("signals_"));
    return tree ? qobject_cast<varn::selection_data_model*>(tree->model()) : nullptr;
}

template <class W>
W* child(const widget& panel, const char* name)
{
    return panel.findChild<W*>(QLatin1String(name));
}

// The combo boxes list the checked channels in order; an index picks that
// channel for the axis, and an index no checked channel backs clears it.
TEST(orbit_panel, combo_boxes_follow_the_checked_channels)
{
    rig_model m;
    widget panel(nullptr, &m.model);
    auto* sig_x = child<QComboBox>(panel, "sig_x");
    auto* sig_y = child<QComboBox>(panel, "sig_y");
    varn::gui::orbit::series* curve = panel.curve();
    EXPECT_EQ(sig_x->count(), 0);

    selection(panel)->select(m.rig.input(2));
    selection(panel)->select(m.rig.input(0));
    ASSERT_EQ(sig_x->count(), 2);
    EXPECT_EQ(sig_x->itemText(0), QStringLiteral("ch2"));
    EXPECT_EQ(curve->x(), m.rig.input(2)) << "the first checked channel becomes current";
    sig_y->setCurrentIndex(1);
    EXPECT_EQ(curve->y(), m.rig.input(0));

    // The current row of Y goes: the box moves to the row left, ch2.
    selection(panel)->deselect(m.rig.input(0));
    EXPECT_EQ(curve->y(), m.rig.input(2));
    selection(panel)->deselect(m.rig.input(2));
    EXPECT_EQ(sig_x->currentIndex(), -1);
    EXPECT_EQ(curve->x(), nullptr);
    EXPECT_EQ(curve->y(), nullptr);
}

// A spin box sets the curve; what the curve then changes besides comes back
// into the other boxes without being sent to the curve again.
TEST(orbit_panel, spin_boxes_follow_the_curve_without_echo)
{
    rig_model m;
    widget panel(nullptr, &m.model);
    auto* time = child<QDoubleSpinBox>(panel, "time");
    auto* stop = child<QDoubleSpinBox>(panel, "stop");
    auto* start = child<QDoubleSpinBox>(panel, "start");
    for (auto* box : {time, stop, start, child<QDoubleSpinBox>(panel, "turns")}) {
        EXPECT_EQ(box->minimum(), 0);
        EXPECT_EQ(box->maximum(), 10000);
        EXPECT_EQ(box->decimals(), 2);
    }
    EXPECT_DOUBLE_EQ(time->value(), 0.1);
    EXPECT_DOUBLE_EQ(stop->value(), 0.1);

    time->setValue(2.0);
    stop->setValue(1.5);
    start->setValue(1.0);
    EXPECT_DOUBLE_EQ(panel.curve()->stop(), 1.5);
    QSignalSpy stop_set(panel.curve(), &varn::gui::orbit::series::stop_changed);
    QSignalSpy start_set(panel.curve(), &varn::gui::orbit::series::start_changed);
    time->setValue(0.5);
    EXPECT_DOUBLE_EQ(panel.curve()->stop(), 0.5);
    EXPECT_DOUBLE_EQ(panel.curve()->start(), 0.0);
    EXPECT_DOUBLE_EQ(stop->value(), 0.5);
    EXPECT_DOUBLE_EQ(start->value(), 0.0);
    EXPECT_EQ(stop_set.count(), 0) << "no echo";
    EXPECT_EQ(start_set.count(), 0);
}

// The frequency measured on X's delivering thread reaches the field.
TEST(orbit_panel, shows_the_frequency_of_x)
{
    rig_model m;
    widget panel(nullptr, &m.model);
    selection(panel)->select(m.rig.input(0));
    auto* freq = child<QLineEdit>(panel, "freq");
    EXPECT_FALSE(freq->isEnabled());
    std::thread acquisition([&] {
        m.rig.feed(1000, [](int, size_t f) { return std::sin(2 * std::numbers::pi * 25 * double(f) / 1000.0); });
    });
    acquisition.join();
    EXPECT_TRUE(varn::test::wait_until([&] { return !freq->text().isEmpty(); }, 10000));
    EXPECT_NEAR(freq->text().toDouble(), 25.0, 0.5) << freq->text().toStdString();
}

// Selection, window and splitter survive a save and a load into a new
// panel, whose curve then pairs the loaded channels in the loaded window; a
// workspace without "splitter" leaves the splitter alone.
TEST(orbit_panel, workspace_round_trip)
{
    rig_model m;
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("tool"));
    doc.appendChild(saved);
    QList<int> sizes;
    {
        widget panel(nullptr, &m.model);
        panel.resize(700, 500);
        panel.show();
        selection(panel)->select(m.rig.input(1));
        selection(panel)->select(m.rig.input(2));
        child<QComboBox>(panel, "sig_y")->setCurrentIndex(1);
        child<QDoubleSpinBox>(panel, "time")->setValue(0.3);
        child<QDoubleSpinBox>(panel, "stop")->setValue(0.2);
        child<QSplitter>(panel, "splitter")->setSizes({450, 248});
        sizes = child<QSplitter>(panel, "splitter")->sizes();
        panel.save(saved);
    }
    QStringList order;
    for (QDomElement e = saved.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    EXPECT_EQ(order, QStringList({"selection", "options", "splitter"}));
    EXPECT_EQ(saved.firstChildElement("selection").elementsByTagName("item").size(), 2);
    EXPECT_EQ(saved.firstChildElement("options").attribute("time").toDouble(), 0.3);

    widget panel(nullptr, &m.model);
    panel.resize(700, 500);
    panel.show();
    panel.load(saved);
    EXPECT_EQ(panel.curve()->x(), m.rig.input(1));
    EXPECT_EQ(panel.curve()->y(), m.rig.input(1)) << "the loaded selection starts both boxes at its first";
    EXPECT_DOUBLE_EQ(panel.curve()->time(), 0.3);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(panel, "stop")->value(), 0.2);
    EXPECT_EQ(panel.curve()->capacity(), 300) << "the channels' selection reset the curve";
    EXPECT_EQ(child<QSplitter>(panel, "splitter")->sizes(), sizes);

    child<QSplitter>(panel, "splitter")->setSizes({200, 498});
    const QList<int> moved = child<QSplitter>(panel, "splitter")->sizes();
    saved.removeChild(saved.firstChildElement("splitter"));
    panel.load(saved);
    EXPECT_EQ(child<QSplitter>(panel, "splitter")->sizes(), moved);
}

// Blocks keep arriving on their own thread while the X channel is deleted
// (the curve lets it go and pairs the channel that takes its place) and
// while the panel itself goes.
TEST(orbit_panel, deleting_channels_and_the_panel_while_blocks_flow)
{
    rig_model m;
    varn::test::delivery_thread acquisition(m.rig.dev(), 50);
    auto* panel = new widget(nullptr, &m.model);
    for (size_t i = 0; i < 3; ++i)
        selection(*panel)->select(m.rig.input(i));
    child<QComboBox>(*panel, "sig_y")->setCurrentIndex(1);
    auto pairs = [&] { return std::distance(panel->curve()->points_begin(), panel->curve()->points_end()); };
    EXPECT_TRUE(varn::test::wait_until([&] { return pairs() > 0; }, 10000));

    varn::analog_data* y = m.rig.input(1);
    delete m.rig.input(0);
    EXPECT_EQ(panel->curve()->x(), y) << "the next checked channel moved into the box's row";
    const auto before = pairs();
    EXPECT_TRUE(varn::test::wait_until([&] { return pairs() != before; }, 10000)) << "pairing goes on";

    ASSERT_TRUE(acquisition.wait_for(2));
    delete panel;
    ASSERT_TRUE(acquisition.wait_for(2));
    QCoreApplication::processEvents();
    acquisition.stop();
}

// The form's fixed names and texts.
TEST(orbit_panel, form)
{
    rig_model m;
    widget panel(nullptr, &m.model);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(panel.size(), QSize(624, 586));
    auto* splitter = child<QSplitter>(panel, "splitter");
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(0), panel.orbit_chart()) << "the chart left of the frame";
    for (const char* name : {"sig_x_label", "sig_y_label", "time_label", "start_label", "stop_label", "turns_label",
                             "freq_label", "sig_x", "sig_y", "time", "start", "stop", "turns", "freq"})
        EXPECT_NE(panel.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(child<QLabel>(panel, "sig_x_label")->text(), QStringLiteral("Signal X"));
}

} // namespace
