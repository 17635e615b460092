// The networked ADC device's settings description and edits, through the
// registry, against the module states of the simulated cluster.

#include "adcrack_fixture.h"
#include "harness/qt_messages.h"

#include "ADC/clusterStateStructure.h"
#include "hw/adc.h"

#include "core/device.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>

#include <climits>

using namespace varn;
using namespace varn::test;
using WRAPPERS::VARN::data::clusterStateStructure;
using dac = WRAPPERS::VARN::data::modules::clusterStateStructure_dac;
using vibro = WRAPPERS::VARN::data::modules::clusterStateStructure_vibro;

namespace {

// Every description carries these rows whatever modules the simulated cluster reports.
// QJsonObject::keys() returns its keys sorted, so the numeric prefixes fix the order the tests
// compare against.
const QStringList base_rows{"00_name", "01_rate", "03_data_block"};

// Builds a simulated cluster with the DAC and vibration modules switched on or off independently.
// It has one input per unit and no pulse input. The two value-type items it gives are the two
// entries the vibration value-type row is expected to carry.
sim_adc_cluster modules(bool with_dac, bool with_vibro)
{
    sim_adc_cluster c;
    c.dac_present = with_dac;
    c.vibro_present = with_vibro;
    c.value_type_items = QJsonArray{QJsonObject{{"text", "velocity RMS"}, {"data", 4}},
                                    QJsonObject{{"text", "displacement"}, {"data", 12}}};
    c.inputs_per_unit = 1;
    c.has_pulse = false;
    return c;
}

// Fills a fresh object through get_settings and returns it, so each call reflects the simulated
// state at that moment.
QJsonObject description(hw::adc* adc)
{
    QJsonObject s;
    adc->get_settings(s);
    return s;
}

// Applies one edit. The flag that set_setting_value writes back is what the tests read as accepted
// or refused.
bool edit(hw::adc* adc, const QString& name, const QVariant& value)
{
    bool res = false;
    adc->set_setting_value(name, value, res);
    return res;
}

// Picks out the vibration range rows by key. The tests expect at most one of the five for any
// value type.
QStringList range_rows(const QJsonObject& s)
{
    return s.keys().filter(QRegularExpression(QStringLiteral("^11_(peak|rms|p2p|gap|dis)$")));
}

} // namespace

// Two devices of one registry type are checked. The one never started shows only the base rows and
// no DAC support. The started one adds a cluster info row that reads CREATED until the node
// announces streamer_info, and then reads the cluster's own text.
TEST_F(adcrack, without_modules_only_the_base_rows_and_in_a_cluster_its_description)
{
    sim_adc_set_cluster(modules(false, false));
    plugin_device single(type);
    EXPECT_EQ(description(single.adc()).keys(), base_rows);
    EXPECT_FALSE(single.adc()->is_support_dac());

    plugin_device cluster(type);
    // Starting with a module list and rate 0 is what gives this device the cluster info row.
    ASSERT_TRUE(cluster.adc()->start(QStringLiteral("1,2"), 0));
    const QJsonObject created = description(cluster.adc()).value("0_cluster_info").toObject();
    EXPECT_EQ(created.value("value").toString(), QStringLiteral("CREATED"));
    EXPECT_EQ(created.value("label").toString(), QStringLiteral("Cluster info"));
    EXPECT_FALSE(created.contains("type"));
    // The spy is attached before waiting, so an announcement made while the test polls is still
    // recorded.
    QSignalSpy announced(cluster.node(), &data_model_node::parameter_changed);
    // Only a parameter_changed whose single argument is streamer_info counts. Other announcements
    // do not end the wait.
    ASSERT_TRUE(cluster.wait_until([&] { return announced.contains(QVariantList{QStringLiteral("streamer_info")}); }));
    EXPECT_EQ(description(cluster.adc()).value("0_cluster_info").toObject().value("value").toString(),
              QStringLiteral("sim rack: all units online"));
}

TEST_F(adcrack, the_dac_rows_follow_its_mode_and_keep_frequencies_in_tenths)
{
    sim_adc_set_cluster(modules(true, false));
    plugin_device device(type);
    auto* state = sim_adc_state();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(device.adc()->is_support_dac());
    // Frequencies are held in tenths. A stored 125 reads as 12.5 in the 13_freq row, which
    // declares one decimal of precision.
    state->freq = 125;
    state->ampl = 300;
    QJsonObject s = description(device.adc());
    EXPECT_EQ(s.keys(), (QStringList{"00_name", "01_rate", "03_data_block", "10_dac", "10_stay_on", "11_mode",
                                     "12_ampl", "13_freq"}));
    EXPECT_DOUBLE_EQ(s.value("13_freq").toObject().value("value").toDouble(), 12.5);
    EXPECT_EQ(s.value("13_freq").toObject().value("prec").toInt(), 1);
    EXPECT_EQ(s.value("11_mode").toObject().value("items").toArray(), (QJsonArray{"Harm", "Noise"}));
    EXPECT_EQ(s.value("12_ampl").toObject().value("max").toDouble(), 5000.0);

    QSignalSpy changed(device.node(), &data_model_node::parameter_changed);
    // Mode 1 trades the frequency row for the hpf and lpf rows. The edit writes the state, raises
    // mode_changed and makes the node announce "mode".
    ASSERT_TRUE(edit(device.adc(), QStringLiteral("mode"), 1));
    EXPECT_EQ(changed.takeFirst().at(0).toString(), QStringLiteral("mode"));
    EXPECT_EQ(state->mode, 1);
    EXPECT_TRUE(state->mode_changed.load());
    s = description(device.adc());
    EXPECT_FALSE(s.contains("13_freq"));
    EXPECT_TRUE(s.contains("13_hpf"));
    EXPECT_TRUE(s.contains("14_lpf"));

    // Each row edits one DAC key in units and checks the tenths field it lands in, through a
    // pointer to a member of the dac part. 12.34 gives 123, 0.15 gives 1 and 99.99 gives 999, so
    // fractions of a tenth are dropped. 1e30 ends at INT_MAX instead of overflowing.
    const struct
    {
        const char* key;
        double value;
        int dac::*field;
        int stored;
    } tenths[] = {
        {"freq", 12.34, &dac::freq, 123}, {"freq", 0.15, &dac::freq, 1},   {"hpf", 2.0, &dac::hpf, 20},
        {"lpf", 99.99, &dac::lpf, 999},    {"freq", 1e30, &dac::freq, INT_MAX},
    };
    for (const auto& row : tenths) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(edit(device.adc(), QString::fromLatin1(row.key), row.value));
        // The state is viewed as its dac part so that the member pointer in the row can be applied
        // to it.
        EXPECT_EQ(static_cast<dac&>(*state).*(row.field), row.stored);
    }
}

// For each vibration value type, the description must show the single matching range row with its
// item count. Types 13 and -1 must show no range row.
TEST_F(adcrack, the_vibration_mode_chooses_the_range_row)
{
    sim_adc_set_cluster(modules(false, true));
    plugin_device device(type);
    auto* state = sim_adc_state();
    ASSERT_NE(state, nullptr);
    const struct
    {
        int value_type;
        const char* row; // empty: none
        int items;
    } rows[] = {
        {0, "11_peak", 7}, {4, "11_rms", 7}, {8, "11_p2p", 5}, {10, "11_gap", 7}, {12, "11_dis", 6}, {13, "", 0}, {-1, "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value_type);
        // The value type is set straight on the simulated state, so the description has to follow
        // the state rather than a pending edit.
        state->value_type = row.value_type;
        const QJsonObject s = description(device.adc());
        const QJsonObject mode = s.value("10_value_type").toObject();
        EXPECT_EQ(mode.value("data").toInt(), row.value_type);
        // The current choice travels in "data" and the row has no "value" key. Its two items are
        // the cluster's value_type_items.
        EXPECT_FALSE(mode.contains("value"));
        EXPECT_EQ(mode.value("items").toArray().size(), 2);
        const QStringList ranges = range_rows(s);
        // A row name whose first character is the terminator marks the cases where no range row
        // may appear.
        if (*row.row) {
            ASSERT_EQ(ranges, QStringList{QString::fromLatin1(row.row)});
            EXPECT_EQ(s.value(ranges.front()).toObject().value("items").toArray().size(), row.items);
        } else {
            EXPECT_TRUE(ranges.isEmpty());
        }
    }
    // Once the loop is done, the remaining vibration rows are checked: their labels as they stand,
    // the relay default's four choices and six decimals for sensitivity.
    const QJsonObject s = description(device.adc());
    EXPECT_EQ(s.value("20_tacho_lables").toObject().value("label").toString(), QStringLiteral("Tacho lables"));
    EXPECT_EQ(s.value("19_mediana_value").toObject().value("label").toString(), QStringLiteral("Mediana value"));
    EXPECT_EQ(s.value("17_relay_ok_default").toObject().value("items").toArray().size(), 4);
    EXPECT_EQ(s.value("20_sensitivity").toObject().value("prec").toInt(), 6);
}

// The device is streaming with both modules. Each edit writes the state at once, and the simulated
// library later takes exactly that one control on its own thread. The stay_on edit is also logged
// at debug level under the ADCRack tag.
TEST_F(adcrack, edits_raise_only_their_own_flag_and_the_library_takes_them_on_its_thread)
{
    qt_messages messages;
    sim_adc_set_cluster(modules(true, true));
    plugin_device device(type);
    ASSERT_TRUE(start_streaming(device, QStringLiteral("5"), modules(true, true), 1));
    auto* state = sim_adc_state();

    ASSERT_TRUE(edit(device.adc(), QStringLiteral("relay2lim"), 12.345));
    EXPECT_EQ(state->relay2lim, 12.345f);
    // The library takes edits asynchronously, so the test polls until something arrives.
    ASSERT_TRUE(device.wait_until([] { return !sim_adc_controls().empty(); }));
    auto controls = sim_adc_controls();
    ASSERT_EQ(controls.size(), 1u) << "no other flag was raised";
    EXPECT_EQ(controls[0].name, "relay2lim");
    EXPECT_EQ(float(controls[0].value), 12.345f);
    EXPECT_TRUE(controls[0].on_wrapper_thread);
    // After the library has taken the control, its change flag reads false again.
    EXPECT_FALSE(state->relay2lim_changed.load());

    ASSERT_TRUE(edit(device.adc(), QStringLiteral("stay_on"), true));
    const QStringList lines = messages.debug_containing(QStringLiteral("Keep DAC enabled while disconnected:"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("[ADCRack]")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("true")));
    ASSERT_TRUE(edit(device.adc(), QStringLiteral("filter_50"), true));
    ASSERT_TRUE(edit(device.adc(), QStringLiteral("value_type"), 12));
    // Three more edits make four controls in all. The order in which they arrive is not fixed,
    // hence the sort before comparing.
    ASSERT_TRUE(device.wait_until([] { return sim_adc_controls().size() == 4; }));
    controls = sim_adc_controls();
    QStringList names;
    for (const auto& c : controls)
        names << QString::fromStdString(c.name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"filter_50", "relay2lim", "stay_on", "value_type"}));
    EXPECT_TRUE(state->stay_on);
    EXPECT_EQ(state->value_type, 12);
}

// With no modules present, DAC and vibration keys still write the state and raise their own flags.
// An unknown key is refused, and the node never announces it.
TEST_F(adcrack, keys_for_an_absent_module_still_write_others_are_refused)
{
    sim_adc_set_cluster(modules(false, false));
    plugin_device device(type);
    auto* state = sim_adc_state();
    ASSERT_TRUE(edit(device.adc(), QStringLiteral("ampl"), 300));
    EXPECT_EQ(state->ampl, 300);
    EXPECT_TRUE(state->ampl_changed.load());
    ASSERT_TRUE(edit(device.adc(), QStringLiteral("tacho_lables"), 60));
    EXPECT_EQ(state->tacho_lables, 60);
    EXPECT_TRUE(state->tacho_lables_changed.load());

    QSignalSpy changed(device.node(), &data_model_node::parameter_changed);
    EXPECT_FALSE(edit(device.adc(), QStringLiteral("no_such_key"), 1));
    // data_block is one of the base rows, so it is accepted and read back as the device's data
    // block.
    EXPECT_TRUE(edit(device.adc(), QStringLiteral("data_block"), 0.2));
    EXPECT_DOUBLE_EQ(device.adc()->data_block(), 0.2);
    for (const auto& args : changed)
        EXPECT_NE(args.at(0).toString(), QStringLiteral("no_such_key"));
    // No edit here touched sensitivity, so its flag must stay down.
    EXPECT_FALSE(state->sensitivity_changed.load());
}
