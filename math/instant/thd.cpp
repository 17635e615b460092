/*
 * Builds IIR filter channels under the source through thd_filters and attaches an RMS measurement
 * to the stop and pass outputs, queuing their results. calculate pairs the oldest pass and stop
 * results and reports pass / stop in percent, or 0 when either queue is empty. Resizing, starting
 * and stopping are passed on to both RMS measurements so the windows stay aligned. The destructor
 * deletes the filter channels through the analysis channel, unless the source removed them first.
 */
#include "math/instant/thd.h"

#include "core/analog_data.h"
#include "core/make_child.h"
#include "math/filter_iir.h"
#include "math/instant/rms.h"
#include "math/thd_filters.h"

#include <algorithm>
#include <cmath>

namespace varn::math::instant {

namespace {

// A whole number from the configuration, held to [lo, hi].
int whole(const QJsonObject& config, const QString& key, int fallback, int lo, int hi)
{
    // The value is truncated, then held to the range: a "harms_number" of 2.7 gives 2, of 5000
    // gives 1000, and a missing key uses the fallback.
    const double v = config.value(key).toDouble(fallback);
    return int(std::clamp(std::trunc(v), double(lo), double(hi)));
}

} // namespace

thd::thd(analog_data* source, QJsonObject config)
    : value(source, config)
    , _filters(std::make_unique<thd_filters>())
{
    auto& f = *_filters;
    f.order = whole(config, QStringLiteral("order"), 1, 1, 50);
    f.freq = config.value(QStringLiteral("freq")).toDouble(f.freq);
    // The sliding distortion channel offers at most 1000 harmonics too.
    f.harms = whole(config, QStringLiteral("harms_number"), 1, 1, 1000);
    f.min_harm = config.value(QStringLiteral("min_harm")).toDouble(f.min_harm);
    f.max_harm = config.value(QStringLiteral("max_harm")).toDouble(f.max_harm);
    f.tolerance = config.value(QStringLiteral("tolerance")).toDouble(f.tolerance);
    // Without a source only the settings are kept, and the RMS pointers stay null; set_time,
    // starting and stopping skip null pointers.
    if (!source)
        return;

    auto a = make_child<filter_iir>(source, true);
    // The filters go with the source; B and C are A's children.
    connect(a, &data_model_node::deleting, this, [this] {
        // A's children go with it, so all three pointers are cleared and the destructor's delete
        // finds null.
        _filters->analysis = _filters->pass = _filters->stop = nullptr;
    }, Qt::DirectConnection);
    f.build(a);

    // Both RMS measurements get the same configuration, hence the same window time and averaging
    // as thd itself.
    _stop_rms.reset(make_child<rms>(f.stop, config));
    connect(_stop_rms.get(), &value::changed, this, [this](double v) { _stop_results.push_back(v); },
            Qt::DirectConnection);
    _pass_rms.reset(make_child<rms>(f.pass, config));
    connect(_pass_rms.get(), &value::changed, this, [this](double v) { _pass_results.push_back(v); },
            Qt::DirectConnection);
    // All three windows start together from here.
    value::set_time(time());
}

thd::~thd()
{
    prepare_deleting();
    _stop_rms.reset();
    _pass_rms.reset();
    // Deleting A removes the whole filter chain below it.
    delete _filters->analysis;
}

void thd::calculate()
{
    _value = 0.0;
    // A window that completes before both RMS measurements have a result yields 0.
    if (_pass_results.empty() || _stop_results.empty())
        return;
    const double pass = _pass_results.front();
    const double stop = _stop_results.front();
    _pass_results.pop_front();
    _stop_results.pop_front();
    // Example: a pass RMS of 5 and a stop RMS of 0.05 give 10000 %.
    _value = pass / stop * 100.0;
}

void thd::set_time()
{
    // Queued results belong to the old window length and are dropped; both RMS windows take thd's
    // new time.
    _stop_results.clear();
    _pass_results.clear();
    for (auto m : {_stop_rms.get(), _pass_rms.get()})
        if (m)
            m->set_time(time());
}

void thd::starting()
{
    _stop_results.clear();
    _pass_results.clear();
    // start has already turned the delay into samples. Converting it back to seconds lets the RMS
    // windows start on the same sample; for example, 480 samples at 48 kHz is 0.01 s.
    const double delay = double(pending_delay()) * dt();
    for (auto m : {_stop_rms.get(), _pass_rms.get()})
        if (m)
            m->start(delay);
}

void thd::stopping()
{
    for (auto m : {_stop_rms.get(), _pass_rms.get()})
        if (m)
            m->stop();
}

} // namespace varn::math::instant
