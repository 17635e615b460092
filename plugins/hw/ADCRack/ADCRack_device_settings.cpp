// The settings of a networked ADC device: the cluster description and the
// rows of its output (DAC) and vibration modules. An edit writes the module
// field and then raises its flag; the library takes it over on the
// acquisition thread.

#include "ADCRack_device.h"

#include "ADC/clusterStateStructure.h"

#include "core/device.h"
#include "core/settings_description.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTime>
#include <QtCore/QtDebug>

#include <climits>
#include <cmath>

namespace sd = varn::settings_description;
using vibro = WRAPPERS::VARN::data::modules::clusterStateStructure_vibro;
using dac = WRAPPERS::VARN::data::modules::clusterStateStructure_dac;

namespace {

// Writes the field first and then raises its flag with a release store. A side that loads the flag
// with acquire ordering and sees it set also sees the new field value.
template <class T>
void store(T& field, T value, std::atomic<bool>& flag)
{
    field = value;
    flag.store(true, std::memory_order_release);
}

// A frequency in Hz as the tenths the module keeps, truncated; a value
// beyond what an int holds is held at its end instead of overflowing.
int tenths(const QVariant& value)
{
    // The DAC keeps frequencies in tenths of a hertz, and int() truncates toward zero. So 12.34 Hz
    // gives 123.4 and stores 123, and -0.05 Hz gives 0.
    const double v = value.toDouble() * 10.0;
    if (std::isnan(v))
        return 0;
    // Infinite values land here or in the next test, so they clamp to the int ends as well.
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

// Items built this way are not translated, unlike the tr() lists in the rows below.
QJsonArray texts(std::initializer_list<const char*> items)
{
    QJsonArray a;
    for (const char* item : items)
        a.append(QString::fromLatin1(item));
    return a;
}

// The range row that belongs to a measurement mode.
struct range_row
{
    const char* key;
    // The vibro field whose value the row shows, read through this pointer to member.
    int vibro::*field;
    // QT_TRANSLATE_NOOP only marks the text for extraction; vibro_settings translates it with tr()
    // when the row is built.
    const char* label;
    QJsonArray items;
};

// The five rows are built once, on the first call, and shared by every later call; a mode with no
// range row gives nullptr.
const range_row* range_of(int value_type)
{
    static const range_row peak{"11_peak", &vibro::peak, QT_TRANSLATE_NOOP("ADCRack_device", "Range value PEAK"),
                                texts({"14.1", "28.2", "70.7", "141", "282", "707", "1414"})};
    static const range_row rms{"11_rms", &vibro::rms, QT_TRANSLATE_NOOP("ADCRack_device", "Range value RMS"),
                               texts({"10", "20", "50", "100", "200", "500", "1000"})};
    static const range_row p2p{"11_p2p", &vibro::p2p, QT_TRANSLATE_NOOP("ADCRack_device", "Range value P2P"), texts({"14.1", "28.2", "70.7", "141", "282"})};
    static const range_row gap{"11_gap", &vibro::gap, QT_TRANSLATE_NOOP("ADCRack_device", "Range value GAP"),
                               texts({"0.25 ... 1.75 mm", "0.25 ... 2.25 mm", "0.3 ... 3.3 mm", "0.6 ... 5.0 mm",
                                      "1.0 ... 7.0 mm", "1.5 ... 11.0 mm", "1.3 ... 29.3 mm"})};
    static const range_row dis{"11_dis", &vibro::dis, QT_TRANSLATE_NOOP("ADCRack_device", "Range value DIS"),
                               texts({"125 um", "250 um", "500 um", "1000 um", "1500 um", "2000 um"})};
    // The unsigned cast turns a negative mode code into a huge value, so it falls to the default
    // with the codes above 12. Example: mode 4 shows the RMS row and mode 10 the GAP row.
    switch (unsigned(value_type)) {
    case 0:
    case 3:
    case 6:
        return &peak;
    case 1:
    case 4:
    case 7:
        return &rms;
    case 2:
    case 5:
    case 8:
        return &p2p;
    case 9:
    case 10:
        return &gap;
    case 11:
    case 12:
        return &dis;
    default:
        return nullptr;
    }
}

// Ties a setting name to a module field and its change flag, both as pointers to members. One loop
// can then serve every field of one type.
template <class Module, class T>
struct field_key
{
    const char* key;
    T Module::*field;
    std::atomic<bool> Module::*flag;
};

} // namespace

// Base rows come first. Module rows appear only for modules the cluster state marks present, and
// the cluster info row appears only when the id named a cluster. cluster_state must already be
// set.
void ADCRack_device::get_settings(QJsonObject& settings) const
{
    adc::get_settings(settings);
    // The state object converts to both module types, so each present flag is named through its
    // own base.
    if (cluster_state->clusterStateStructure_dac::present)
        dac_settings(settings);
    if (cluster_state->clusterStateStructure_vibro::present)
        vibro_settings(settings);
    if (!single_mode)
        settings.insert(QStringLiteral("0_cluster_info"),
                        QJsonObject{{QStringLiteral("value"), cluster_info}, {QStringLiteral("label"), tr("Cluster info")}});
}

void ADCRack_device::dac_settings(QJsonObject& settings) const
{
    const dac& d = *cluster_state;
    settings.insert(QStringLiteral("10_dac"), sd::checkbox_row(tr("Enable DAC"), d.enabled));
    settings.insert(QStringLiteral("10_stay_on"), sd::checkbox_row(tr("Stay ON if disconnect"), d.stay_on));
    settings.insert(QStringLiteral("11_mode"), sd::combobox_row(tr("Mode"), d.mode, QJsonArray{tr("Harm"), tr("Noise")}));
    settings.insert(QStringLiteral("12_ampl"), sd::double_row(tr("Amplitude, mV"), d.ampl, 0.0, 5000.0, 0));
    // Mode 0 shows the harmonic frequency; any other mode shows the noise filter pair instead.
    if (d.mode == 0) {
        settings.insert(QStringLiteral("13_freq"), sd::double_row(tr("Harm freq, Hz"), d.freq / 10.0, 0.1, 100000.0, 1));
    } else {
        settings.insert(QStringLiteral("13_hpf"), sd::double_row(tr("Noise HPF, Hz"), d.hpf / 10.0, 0.1, 100000.0, 1));
        settings.insert(QStringLiteral("14_lpf"), sd::double_row(tr("Noise LPF, Hz"), d.lpf / 10.0, 0.1, 100000.0, 1));
    }
}

void ADCRack_device::vibro_settings(QJsonObject& settings) const
{
    const vibro& v = *cluster_state;
    // The mode row selects by the item's "data", the library's mode code.
    settings.insert(QStringLiteral("10_value_type"),
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("combobox")},
                                {QStringLiteral("data"), v.value_type},
                                {QStringLiteral("label"), tr("Vibro mode")},
                                {QStringLiteral("items"), v.value_type_items}});
    // The range row depends on the current mode, so its key changes with it; a mode with no row
    // simply omits it.
    if (const auto* range = range_of(v.value_type))
        settings.insert(QString::fromLatin1(range->key),
                        sd::combobox_row(tr(range->label), v.*(range->field), range->items));
    settings.insert(QStringLiteral("12_restore_mode"),
                    sd::combobox_row(tr("Restore mode"), v.restore_mode, QJsonArray{tr("auto"), tr("manual")}));
    settings.insert(QStringLiteral("13_over_time"), sd::double_row(tr("Over time"), v.over_time, 5.0, 5000.0, 0));
    settings.insert(QStringLiteral("13_start_time"),
                    sd::combobox_row(tr("Start pause"), v.start_time, QJsonArray{tr("0 sec"), tr("20 sec")}));
    settings.insert(QStringLiteral("14_high_pass"), sd::double_row(tr("High pass"), v.high_pass, 0.0, 10000.0, 1));
    settings.insert(QStringLiteral("14_low_pass"), sd::double_row(tr("Low pass"), v.low_pass, 0.0, 10000.0, 1));
    settings.insert(QStringLiteral("15_relay1lim"), sd::double_row(tr("Relay 1 limit"), v.relay1lim, 0.0, 10000.0, 2));
    settings.insert(QStringLiteral("15_relay2lim"), sd::double_row(tr("Relay 2 limit"), v.relay2lim, 0.0, 10000.0, 2));
    settings.insert(QStringLiteral("15_relay3lim"), sd::double_row(tr("Relay 3 limit"), v.relay3lim, 0.0, 10000.0, 2));
    // Built once and shared by all three relay default rows.
    const QJsonArray contacts = texts({"NO", "NC"});
    settings.insert(QStringLiteral("16_relay1Default"), sd::combobox_row(tr("Relay 1 default"), v.relay1Default, contacts));
    settings.insert(QStringLiteral("16_relay2Default"), sd::combobox_row(tr("Relay 2 default"), v.relay2Default, contacts));
    settings.insert(QStringLiteral("16_relay3Default"), sd::combobox_row(tr("Relay 3 default"), v.relay3Default, contacts));
    settings.insert(QStringLiteral("17_relay_ok_default"),
                    sd::combobox_row(tr("OK output"), v.relay_ok_default,
                                     texts({"disabled", "relay 1", "relay 2", "relay 3"})));
    settings.insert(QStringLiteral("18_filter_50"), sd::checkbox_row(tr("Enable filter 50Hz"), v.filter_50));
    settings.insert(QStringLiteral("19_mediana_value"), sd::double_row(tr("Mediana value"), v.mediana_value, 0.0, 100.0, 0));
    settings.insert(QStringLiteral("20_sensitivity"), sd::double_row(tr("Sensitivity"), v.sensitivity, 0.0, 10.0, 6));
    settings.insert(QStringLiteral("20_tacho_lables"), sd::double_row(tr("Tacho lables"), v.tacho_lables, 1.0, 65535.0, 0));
}

// The base settings get the name first; if they took it, the module setters are not tried.
void ADCRack_device::set_setting_value(const QString& name, const QVariant& value, bool& res)
{
    adc::set_setting_value(name, value, res);
    if (res)
        return;
    // The || stops at the first setter that knows the name; the DAC and vibro names do not
    // overlap. parameter_changed is emitted only for module settings that were stored.
    if (set_dac_value(name, value) || set_vibro_value(name, value)) {
        res = true;
        Q_EMIT _device->parameter_changed(name);
    }
}

bool ADCRack_device::set_dac_value(const QString& name, const QVariant& value)
{
    // Each branch stores the converted value and raises the matching flag. An unknown name changes
    // nothing and returns false, so the vibro setter can try it.
    dac& d = *cluster_state;
    if (name == QLatin1String("dac")) {
        store(d.enabled, value.toBool(), d.enabled_changed);
    } else if (name == QLatin1String("mode")) {
        store(d.mode, value.toInt(), d.mode_changed);
    } else if (name == QLatin1String("ampl")) {
        store(d.ampl, value.toInt(), d.ampl_changed);
    } else if (name == QLatin1String("freq")) {
        // Hz from the editor become tenths here, clamped to the int range.
        store(d.freq, tenths(value), d.freq_changed);
    } else if (name == QLatin1String("hpf")) {
        store(d.hpf, tenths(value), d.hpf_changed);
    } else if (name == QLatin1String("lpf")) {
        store(d.lpf, tenths(value), d.lpf_changed);
    } else if (name == QLatin1String("stay_on")) {
        const bool on = value.toBool();
        // The stay-on change is also logged with the time of day before it is stored.
        qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) << "[ADCRack]"
                           << tr("Keep DAC enabled while disconnected:") << on;
        store(d.stay_on, on, d.stay_on_changed);
    } else {
        return false;
    }
    return true;
}

bool ADCRack_device::set_vibro_value(const QString& name, const QVariant& value)
{
    vibro& v = *cluster_state;
    // Built once; every entry pairs a name with an int field of the vibro module and that field's
    // flag.
    static const field_key<vibro, int> ints[] = {
        {"mediana_value", &vibro::mediana_value, &vibro::mediana_value_changed},
        {"tacho_lables", &vibro::tacho_lables, &vibro::tacho_lables_changed},
        {"restore_mode", &vibro::restore_mode, &vibro::restore_mode_changed},
        {"relay1Default", &vibro::relay1Default, &vibro::relay1Default_changed},
        {"relay2Default", &vibro::relay2Default, &vibro::relay2Default_changed},
        {"relay3Default", &vibro::relay3Default, &vibro::relay3Default_changed},
        {"relay_ok_default", &vibro::relay_ok_default, &vibro::relay_ok_default_changed},
        {"value_type", &vibro::value_type, &vibro::value_type_changed},
        {"over_time", &vibro::over_time, &vibro::over_time_changed},
        {"start_time", &vibro::start_time, &vibro::start_time_changed},
        {"peak", &vibro::peak, &vibro::peak_changed},
        {"rms", &vibro::rms, &vibro::rms_changed},
        {"p2p", &vibro::p2p, &vibro::p2p_changed},
        {"gap", &vibro::gap, &vibro::gap_changed},
        {"dis", &vibro::dis, &vibro::dis_changed},
    };
    static const field_key<vibro, float> floats[] = {
        {"sensitivity", &vibro::sensitivity, &vibro::sensitivity_changed},
        {"high_pass", &vibro::high_pass, &vibro::high_pass_changed},
        {"low_pass", &vibro::low_pass, &vibro::low_pass_changed},
        {"relay1lim", &vibro::relay1lim, &vibro::relay1lim_changed},
        {"relay2lim", &vibro::relay2lim, &vibro::relay2lim_changed},
        {"relay3lim", &vibro::relay3lim, &vibro::relay3lim_changed},
    };
    // A linear search in which the int table is tried before the float table. A value QVariant
    // cannot convert stores 0.
    for (const auto& f : ints)
        if (name == QLatin1String(f.key)) {
            store(v.*(f.field), value.toInt(), v.*(f.flag));
            return true;
        }
    for (const auto& f : floats)
        if (name == QLatin1String(f.key)) {
            store(v.*(f.field), value.toFloat(), v.*(f.flag));
            return true;
        }
    // The only bool field of the vibro module, so it is handled outside the tables.
    if (name == QLatin1String("filter_50")) {
        store(v.filter_50, value.toBool(), v.filter_50_changed);
        return true;
    }
    // false leaves res unset by this setter, so the caller reports the name as unhandled.
    return false;
}
