// The indicator panels: their XML, the check-box tree driving the indicator,
// and deletions while blocks flow.
#include "indicator_fixtures.h"

#include "core/data_model.h"
#include "gui/freq_indicator.h"
#include "gui/freq_widget.h"
#include "gui/vac_indicator.h"
#include "gui/vac_widget.h"
#include "gui/vdc_indicator.h"
#include "gui/vdc_widget.h"

#include "support/device_rig.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QSplitter>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using varn::test::label_text;
using varn::test::panel_selection;
using varn::test::wait_until;

// A data model holding one device of `inputs` channels at 1 kHz, named
// "rig" and "ch0", "ch1", …
struct rig_model
{
    explicit rig_model(int inputs = 2)
        : rig(1000.0, inputs)
    {
        rig.dev().set_name(QStringLiteral("rig"));
        for (int i = 0; i < inputs; ++i)
            rig.input(size_t(i))->set_name(QStringLiteral("ch%1").arg(i));
        model.add_device(&rig.dev());
    }
    ~rig_model() { model.remove(&rig.dev()); }

    // Every channel a constant level, enough for one window of 0.1 s.
    void feed(const std::vector<double>& levels)
    {
        std::vector<std::vector<double>> blocks;
        for (double v : levels)
            blocks.emplace_back(200, v);
        rig.feed(blocks);
    }

    varn::test::device_rig rig;
    varn::data_model model;
};

QDomElement fresh_element(QDomDocument& doc)
{
    auto e = doc.createElement(QStringLiteral("panel"));
    doc.appendChild(e);
    return e;
}

QDomElement parse(QDomDocument& doc, const QString& xml)
{
    EXPECT_TRUE(bool(doc.setContent(xml))) << xml.toStdString();
    return doc.documentElement();
}

QDoubleSpinBox* time_box(const QWidget& panel)
{
    return panel.findChild<QDoubleSpinBox*>(QStringLiteral("time"));
}

// Whether the indicator of a DC panel measures channel i: the channels
// carry levels 10 + i, and only the measured one can reach the label.
bool dc_measures(rig_model& m, const varn::gui::vdc_widget& panel, int channel)
{
    auto* ind = panel.findChild<varn::gui::vdc_indicator*>();
    ind->set_value(-99);
    m.feed({10, 11, 12});
    const QString expected = QString::number(10 + channel);
    return wait_until([&] { return label_text(*ind, "value") == expected; }, 3000);
}

bool dc_measures_nothing(rig_model& m, const varn::gui::vdc_widget& panel)
{
    auto* ind = panel.findChild<varn::gui::vdc_indicator*>();
    ind->set_value(-99);
    m.feed({10, 11, 12});
    QCoreApplication::processEvents();
    return label_text(*ind, "value") == "-99";
}

// Selection, options and splitter survive a save and a load into a new
// panel; the loaded channel is measured with the loaded time and unit.
TEST(indicator_panels, xml_round_trip_of_the_ac_panel)
{
    rig_model m;
    QDomDocument doc;
    auto saved = fresh_element(doc);
    QList<int> sizes;
    {
        varn::gui::vac_widget panel(nullptr, &m.model);
        panel.resize(600, 300);
        panel.show();
        panel_selection(panel)->select(m.rig.input(1));
        time_box(panel)->setValue(0.25);
        panel.findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(1);
        panel.findChild<QSplitter*>()->setSizes({300, 294});
        sizes = panel.findChild<QSplitter*>()->sizes();
        panel.save(saved);
    }
    ASSERT_EQ(saved.firstChildElement("selection").elementsByTagName("item").size(), 1);
    EXPECT_EQ(saved.firstChildElement("options").attribute("time").toDouble(), 0.25);
    EXPECT_EQ(saved.firstChildElement("options").attribute("unit"), "1");
    EXPECT_FALSE(saved.firstChildElement("splitter").attribute("state").isEmpty());
    // The children in the order they are written.
    EXPECT_EQ(saved.firstChildElement().tagName(), "selection");
    EXPECT_EQ(saved.lastChildElement().tagName(), "splitter");

    varn::gui::vac_widget panel(nullptr, &m.model);
    panel.resize(600, 300);
    panel.show();
    ASSERT_NE(panel.findChild<QSplitter*>()->sizes(), sizes) << "the default layout already";
    panel.load(saved);
    auto* ind = panel.findChild<varn::gui::vac_indicator*>();
    EXPECT_DOUBLE_EQ(time_box(panel)->value(), 0.25);
    EXPECT_DOUBLE_EQ(ind->time(), 0.25);
    EXPECT_EQ(panel.findChild<QComboBox*>(QStringLiteral("unit"))->currentIndex(), 1);
    EXPECT_EQ(ind->unit(), 1);
    EXPECT_EQ(label_text(*ind, "unit"), "dB");
    EXPECT_EQ(label_text(*ind, "input"), "ch1");
    EXPECT_EQ(panel.findChild<QSplitter*>()->sizes(), sizes);
    std::vector<varn::analog_data*> checked;
    panel_selection(panel)->get_selections(std::back_inserter(checked));
    EXPECT_EQ(checked, std::vector<varn::analog_data*>{m.rig.input(1)});
}

// An empty "selection" unchecks everything and leaves no channel measured.
TEST(indicator_panels, empty_selection_leaves_no_channel)
{
    rig_model m;
    varn::gui::vdc_widget panel(nullptr, &m.model);
    QDomDocument doc;
    auto empty = fresh_element(doc);
    panel.save(empty);
    EXPECT_FALSE(empty.firstChildElement("selection").hasChildNodes());

    panel_selection(panel)->select(m.rig.input(0));
    ASSERT_TRUE(dc_measures(m, panel, 0));
    panel.load(empty);
    EXPECT_TRUE(dc_measures_nothing(m, panel));
}

// Each newly checked channel replaces the measured one; unchecking the
// measured one leaves none, though another is still checked.
TEST(indicator_panels, unchecking_the_measured_channel_leaves_none)
{
    rig_model m(3);
    varn::gui::vdc_widget panel(nullptr, &m.model);
    auto* selection = panel_selection(panel);
    selection->select(m.rig.input(0));
    EXPECT_TRUE(dc_measures(m, panel, 0));
    selection->select(m.rig.input(1));
    EXPECT_TRUE(dc_measures(m, panel, 1));
    selection->deselect(m.rig.input(1));
    EXPECT_TRUE(dc_measures_nothing(m, panel));
    // Unchecking a channel that is not measured changes nothing.
    selection->select(m.rig.input(2));
    selection->deselect(m.rig.input(0));
    EXPECT_TRUE(dc_measures(m, panel, 2));
}

struct options_case
{
    const char* options;  // attributes of "options"
    double box;           // the time box afterwards
    double indicator;     // the indicator's time afterwards
    int unit;
};

// What a loaded "options" element leaves in the boxes and the indicator:
// the box clamps to 0…99 and two decimals and passes its own value on; a
// time it shows as 0 stays in the indicator as loaded.
TEST(indicator_panels, loaded_options_end_in_box_and_indicator_alike)
{
    rig_model m;
    const options_case cases[] = {
        {R"(time="150" unit="1")", 99, 99, 1},
        {R"(time="0.125")", 0.13, 0.13, 0},
        {R"(time="abc" unit="x")", 0, 0, 0},
        {R"(time="-2" unit="7")", 0, -2, 1},
        {R"()", 0.1, 0.1, 0},
        {R"(time="nan" unit="0")", 0, 0, 0},
    };
    for (const auto& c : cases) {
        varn::gui::vac_widget panel(nullptr, &m.model);
        QDomDocument doc;
        panel.load(parse(doc, QStringLiteral("<panel><options %1/></panel>").arg(QLatin1String(c.options))));
        auto* ind = panel.findChild<varn::gui::vac_indicator*>();
        EXPECT_DOUBLE_EQ(time_box(panel)->value(), c.box) << c.options;
        EXPECT_DOUBLE_EQ(ind->time(), c.indicator) << c.options;
        EXPECT_EQ(ind->unit(), c.unit) << c.options;
        EXPECT_EQ(panel.findChild<QComboBox*>(QStringLiteral("unit"))->currentIndex(), c.unit) << c.options;
    }
}

// A time box at 0 is refused by the indicator, which keeps its time.
TEST(indicator_panels, time_box_at_zero_keeps_the_indicator_time)
{
    rig_model m;
    varn::gui::freq_widget panel(nullptr, &m.model);
    auto* ind = panel.findChild<varn::gui::freq_indicator*>();
    time_box(panel)->setValue(2.5);
    EXPECT_DOUBLE_EQ(ind->time(), 2.5);
    time_box(panel)->setValue(0);
    EXPECT_DOUBLE_EQ(ind->time(), 2.5);
    EXPECT_DOUBLE_EQ(time_box(panel)->value(), 0);
}

// Whatever a panel's XML holds, loading it ends in a defined state.
TEST(indicator_panels, loading_scrambled_xml_is_safe)
{
    const unsigned seed = 20261215;
    std::cout << "seed " << seed << std::endl;
    std::mt19937 gen(seed);
    const QStringList pieces = {"0", "1", "-1", "99.999", "1e308", "-inf", "nan", "", "x", "rig/0", "rig/9",
                                "rig", "AAAA", "/", "0.1", "2147483648"};
    auto pick = [&] { return pieces[int(gen() % unsigned(pieces.size()))]; };
    rig_model m;
    varn::gui::vac_widget panel(nullptr, &m.model);
    auto* ind = panel.findChild<varn::gui::vac_indicator*>();
    for (int i = 0; i < 300; ++i) {
        const QString xml = QStringLiteral("<panel><selection><item path=\"%1\"/><item path=\"%2\"/></selection>"
                                           "<options time=\"%3\" unit=\"%4\"/><splitter state=\"%5\"/></panel>")
                                .arg(pick(), pick(), pick(), pick(), pick());
        QDomDocument doc;
        panel.load(parse(doc, xml));
        ASSERT_TRUE(std::isfinite(ind->time())) << xml.toStdString();
        ASSERT_TRUE(ind->unit() == 0 || ind->unit() == 1) << xml.toStdString();
        ASSERT_GE(time_box(panel)->value(), 0.0);
        ASSERT_LE(time_box(panel)->value(), 99.0);
    }
}

// While a generator delivers: the measured channel is deleted and another
// checked, then the panel itself is deleted, for every kind of panel.
template <class Panel>
void delete_while_blocks_flow()
{
    varn::test::live_generator g(20000.0, 5);
    ASSERT_TRUE(g.started);
    g.gen.set_data_block(0.002);
    varn::data_model model;
    model.add_device(g.gen.varn_device());
    auto* panel = new Panel(nullptr, &model);
    auto* selection = panel_selection(*panel);
    auto* ind = panel->template findChild<varn::gui::measuring_indicator*>();
    ind->set_time(0.005);
    selection->select(g.input(0));
    selection->select(g.input(1));
    for (int round = 0; round < 3; ++round) {
        ind->set_value(-99);
        EXPECT_TRUE(wait_until([&] { return label_text(*ind, "value") != "-99"; }, 20000)) << round;
        // The measured channel, deleted by the GUI as the configuration tree
        // does it; the next one moves into its place and is checked.
        delete g.input(1);
        selection->select(g.input(1));
    }
    ind->set_value(-99);
    EXPECT_TRUE(wait_until([&] { return label_text(*ind, "value") != "-99"; }, 20000));
    delete panel;
    QCoreApplication::processEvents();
}

TEST(indicator_panels, deleting_channels_and_panels_while_blocks_flow)
{
    delete_while_blocks_flow<varn::gui::freq_widget>();
    delete_while_blocks_flow<varn::gui::vac_widget>();
    delete_while_blocks_flow<varn::gui::vdc_widget>();
}

} // namespace
