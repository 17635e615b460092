/*
 * Computes a per-sample distortion ratio in percent. The channel owns thd_filters built on a
 * hidden analysis_filter child, and the filters' pass and stop outputs each feed a hidden rms
 * child. set_data feeds every raw block to the analysis filter, divides the pass RMS by the stop
 * RMS sample by sample and hands the result on, so the per-sample window hooks stay empty.
 * Parameters go through one table: store checks ranges, and callers retune the filters under a
 * device lock.
 */
#include "math/moving/thd.h"

#include "core/logger.h"
#include "core/make_child.h"
#include "core/settings_description.h"
#include "core/device_lock.h"
#include "math/filter_iir.h"
#include "math/moving/rms.h"
#include "math/thd_filters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::math::moving {

namespace {

// The analysis filter of a distortion channel takes only the raw blocks the
// channel feeds it, never the distortion blocks the channel hands on to its
// children.
class analysis_filter final : public filter_iir
{
public:
    explicit analysis_filter(analog_data* channel)
        : filter_iir(channel, true)
    {
    }
    ~analysis_filter() override { prepare_deleting(); }

    void feed(std::vector<double>::iterator first, std::vector<double>::iterator last)
    {
        filter_iir::set_data(first, last);
    }

protected:
    // Empty, so feed is the only path into filter_iir::set_data.
    void set_data(std::vector<double>::iterator, std::vector<double>::iterator) override {}
};

// One tunable setting: its set_parameter name, workspace attribute, inclusive range, and whether
// it is truncated to a whole number.
struct parameter
{
    QLatin1String name;
    // Attribute in the workspace.
    QLatin1String attribute;
    double min;
    // Negative: half the rate.
    double max;
    bool whole;
};

const parameter parameters[] = {
    {QLatin1String("freq"), QLatin1String("freq"), 0.0, -1.0, false},
    {QLatin1String("harms_number"), QLatin1String("harms_num"), 1.0, 1000.0, true},
    {QLatin1String("min_harm"), QLatin1String("min_harm"), 0.001, 100.0, false},
    {QLatin1String("max_harm"), QLatin1String("max_harm"), 0.001, 100.0, false},
    {QLatin1String("tolerance"), QLatin1String("tolerance"), 0.001, 100.0, false},
    {QLatin1String("order"), QLatin1String("order"), 1.0, 50.0, true},
};

} // namespace

thd::thd(analog_data* source, bool hidden)
    : data(source, hidden)
    , _filters(std::make_unique<thd_filters>())
{
    set_name(tr("THD"));
    // Default order until set_parameter or load changes it.
    _filters->order = 4;
    device_lock lock(this);
    auto a = make_child<analysis_filter>(static_cast<analog_data*>(this));
    // The RMS channels go with the filters.
    connect(a, &data_model_node::deleting, this, [this] {
        // Cleared on deletion, so set_data falls back to NaN and reset_time skips the RMS channels
        // instead of touching deleted ones.
        _filters->analysis = _filters->pass = _filters->stop = nullptr;
        _stop_rms = _pass_rms = nullptr;
    }, Qt::DirectConnection);
    _filters->build(a);
    _stop_rms = make_child<rms>(static_cast<analog_data*>(_filters->stop), true);
    _pass_rms = make_child<rms>(static_cast<analog_data*>(_filters->pass), true);
    // Aligns both RMS windows with this channel's time from the start.
    reset_time();
}

thd::~thd()
{
    prepare_deleting();
}

void thd::set_data(std::vector<double>::iterator first, std::vector<double>::iterator last)
{
    // A block from outside is copied into this channel's storage; when it already is that storage,
    // no copy is made.
    if (first != begin())
        assign(first, last);
    if (auto a = static_cast<analysis_filter*>(_filters->analysis)) {
        a->feed(begin(), end());
        const auto& pass = *_pass_rms;
        const auto& stop = *_stop_rms;
        // Output length follows the filter's. Example: pass RMS 0.05 over stop RMS 1.0 gives 5.
        resize(a->size());
        for (size_t i = 0; i < size(); ++i)
            (*this)[i] = pass[i] / stop[i] * 100.0;
    } else {
        // With the filters gone the block keeps its length but reads NaN.
        std::fill(begin(), end(), std::numeric_limits<double>::quiet_NaN());
    }
    // Hands the ratios, or NaNs, on to this channel's children.
    analog_data::set_data(begin(), end());
}

// The window hooks do nothing: output is computed per block in set_data.
void thd::remove_value(double)
{
}

void thd::add_value(double)
{
}

double thd::get_value() const
{
    return 0.0;
}

void thd::reset_time()
{
    // Both RMS windows restart with this channel's window.
    for (auto m : {_stop_rms, _pass_rms}) {
        if (!m)
            continue;
        m->set_time(time());
        m->reset();
    }
}

bool thd::store(const QString& name, double value)
{
    for (const auto& p : parameters) {
        if (name != p.name)
            continue;
        // Half the rate bounds the fundamental only once the rate is known:
        // a workspace may be read before its device has started.
        const double rate = get_rate();
        // Example: at rate 48000 freq may be up to 24000; with no rate yet only the minimum
        // applies.
        const double max = p.max >= 0.0 ? p.max : rate > 0.0 ? rate * 0.5 : std::numeric_limits<double>::max();
        // Written as a negation so that a NaN fails too.
        if (!(value >= p.min && value <= max))
            return false;
        // Only the value is stored; callers retune and hold the device lock.
        auto& f = *_filters;
        if (p.name == QLatin1String("freq"))
            f.freq = value;
        else if (p.name == QLatin1String("harms_number"))
            f.harms = int(value);
        else if (p.name == QLatin1String("min_harm"))
            f.min_harm = value;
        else if (p.name == QLatin1String("max_harm"))
            f.max_harm = value;
        else if (p.name == QLatin1String("tolerance"))
            f.tolerance = value;
        else
            f.order = int(value);
        return true;
    }
    return false;
}

bool thd::set_parameter(const QString& name, const QVariant& value)
{
    if (data::set_parameter(name, value))
        return true;
    for (const auto& p : parameters) {
        if (name != p.name)
            continue;
        bool ok = false;
        double v = value.toDouble(&ok);
        // 4.9 becomes 4 for whole-number settings.
        if (p.whole)
            v = std::trunc(v);
        device_lock lock(this);
        // An unreadable or out-of-range value is dropped silently but still reported as handled;
        // tuning waits for a live analysis filter.
        if (ok && store(name, v) && _filters->analysis)
            _filters->tune();
        return true;
    }
    return false;
}

QJsonObject thd::settings() const
{
    namespace sd = settings_description;
    auto result = data::settings();
    const auto& f = *_filters;
    // Numeric key prefixes set the row order; the range matches store's once the rate is known.
    result[QStringLiteral("30_freq")] =
        sd::double_row(tr("Frequency") + QStringLiteral(", ") + tr("Hz"), f.freq, 0.0, get_rate() * 0.5, 3);
    result[QStringLiteral("31_harms_number")] = sd::double_row(tr("Number of harms"), f.harms, 1, 1000, 0);
    result[QStringLiteral("32_min_harm")] = sd::double_row(tr("Min harm"), f.min_harm, 0.001, 100, 1);
    result[QStringLiteral("33_max_harm")] = sd::double_row(tr("Max harm"), f.max_harm, 0.001, 100, 1);
    result[QStringLiteral("34_tolerance")] = sd::double_row(tr("Tolerance"), f.tolerance, 0.001, 100, 3);
    result[QStringLiteral("35_order")] = sd::double_row(tr("Order"), f.order, 1, 50, 0);
    result[QStringLiteral("40_filter_bpf_0")] = sd::group_row(QStringLiteral("filter_bpf_0"));
    // Read-only rows showing values derived by the filters.
    result[QStringLiteral("41_filter_bpf_0_freq")] = sd::label_row(QStringLiteral("freq"), f.analysis_centre());
    result[QStringLiteral("42_filter_bpf_0_width")] = sd::label_row(QStringLiteral("width"), f.analysis_width());
    result[QStringLiteral("43_filter_bsf")] = sd::group_row(QStringLiteral("filter_bsf"));
    result[QStringLiteral("44_filter_bsf_freq")] = sd::label_row(QStringLiteral("freq"), f.harmonic_centre());
    result[QStringLiteral("45_filter_bsf_width")] = sd::label_row(QStringLiteral("width"), f.harmonic_width());
    result[QStringLiteral("46_filter_bpf")] = sd::group_row(QStringLiteral("filter_bpf"));
    result[QStringLiteral("47_filter_bpf_freq")] = sd::label_row(QStringLiteral("freq"), f.harmonic_centre());
    result[QStringLiteral("48_filter_bpf_width")] = sd::label_row(QStringLiteral("width"), f.harmonic_width());
    return result;
}

void thd::save(QDomElement& element)
{
    data::save(element);
    const auto& f = *_filters;
    // Attribute names match the table's attribute column, so the count is written as harms_num.
    element.setAttribute(QStringLiteral("freq"), f.freq);
    element.setAttribute(QStringLiteral("harms_num"), f.harms);
    element.setAttribute(QStringLiteral("min_harm"), f.min_harm);
    element.setAttribute(QStringLiteral("max_harm"), f.max_harm);
    element.setAttribute(QStringLiteral("tolerance"), f.tolerance);
    element.setAttribute(QStringLiteral("order"), f.order);
}

void thd::load(const QDomElement& element)
{
    data::load(element);
    device_lock lock(this);
    for (const auto& p : parameters) {
        if (!element.hasAttribute(p.attribute))
            continue;
        const QString text = element.attribute(p.attribute);
        bool ok = false;
        double v = text.toDouble(&ok);
        if (p.whole)
            v = std::trunc(v);
        // A bad attribute is logged and leaves its setting as it was; the rest still load.
        if (!ok || !store(p.name, v))
            logger::warning(QStringLiteral("math"),
                            QStringLiteral("%1: attribute \"%2\" is \"%3\", kept the current value")
                                .arg(full_name(), QString(p.attribute), text));
    }
    // Tuned once after all attributes, not once per attribute.
    if (_filters->analysis)
        _filters->tune();
}

} // namespace varn::math::moving
