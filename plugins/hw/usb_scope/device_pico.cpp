/*
 * Streams an oscilloscope unit through the ps2000a driver. start opens the unit, counts its inputs
 * from the variant text, programs each channel, gives the driver one buffer per channel, starts
 * streaming and then launches the polling thread. The thread polls the driver every 100 ms under
 * the _driver mutex; the callback passes each block to append_samples with the per-channel
 * full-scale volts, and the collected samples go to set_ai_data outside the lock. Range, coupling
 * and generator changes go through reprogram, which pauses polling, stops the unit, applies the
 * change and restarts streaming under the same mutex.
 */
#include "device_pico.h"

#include "analog_input.h"
#include "sample_interval.h"
#include "stream_context.h"

#include "hw/buffer.h"
#include "ps2000a/ps2000a.h"

#include "core/device.h"
#include "core/logger.h"
#include "core/settings_description.h"

#include <QtCore/QJsonArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using varn::usb_scope::stream_context;

namespace {

const QString log_tag = QStringLiteral("usb_scope");

constexpr std::uint32_t variant_info = 3;
// This is the size of the variant text buffer; start bounds its read with strnlen, so a text with
// no zero byte still ends.
constexpr int variant_length = 80;
// These are the coupling codes passed to ps2000aSetChannel; an input whose is_coupling() is true
// gets AC.
constexpr std::int32_t coupling_ac = 0;
constexpr std::int32_t coupling_dc = 1;
// This is the generator offset limit in microvolts: the settings show _dac_offset divided by
// 1000000 as volts, so the limit is ±2 V.
constexpr std::int32_t max_dac_offset = 2000000;
// This is the peak-to-peak limit in microvolts, 4 V; the settings show half of it, so the largest
// amplitude shown is 2 V.
constexpr std::int32_t max_dac_peak_to_peak = 4000000;
// This is the lowest generator frequency in hertz; set_setting_value raises lower entries to it.
constexpr double min_dac_frequency = 0.03;
// Each channel's driver buffer holds half a second of streaming.
constexpr double buffer_seconds = 0.5;
// With half a second per driver buffer, each buffer holds five poll intervals of data.
constexpr int poll_interval_ms = 100;

// Streaming arguments other than the interval: no trigger, no stop, no
// down-sampling.
constexpr std::uint32_t pre_trigger = 10;
constexpr std::uint32_t post_trigger = 20;

QString code_text(std::uint32_t code)
{
    return QStringLiteral(". error_code: ") + QString::number(code);
}

QString rate_text(double rate)
{
    return QString::number(rate, 'g', 6);
}

// This is the callback of ps2000aGetStreamingLatestValues. Only the count of new samples, their
// start index in the driver buffers and the context pointer are used; the context is the one run
// passes to the poll.
void streaming_ready(std::int16_t, std::int32_t count, std::uint32_t start_index, std::int16_t, std::uint32_t,
                     std::int16_t, std::int16_t, void* parameter)
{
    varn::usb_scope::append_samples(*static_cast<stream_context*>(parameter), count, start_index);
}

// Texts of the generator's wave codes, in code order.
QJsonArray wave_items()
{
    return QJsonArray{device_pico::tr("Sin"),      device_pico::tr("Square"),   device_pico::tr("Triangle"),
                      device_pico::tr("Ramp up"),  device_pico::tr("Ramp down"), device_pico::tr("SINC"),
                      device_pico::tr("GAUSSIAN"), device_pico::tr("Half sin"),  device_pico::tr("DC voltage")};
}

// A number from a setting, rounded half away from zero within the limits;
// nothing when it is not a finite number.
std::optional<std::int32_t> clamped_round(const QVariant& value, double factor, double low, double high)
{
    bool ok = false;
    const double v = value.toDouble(&ok) * factor;
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // For example, 0.75 V with factor 2000000 gives 1500000, while 3 V gives 6000000 and is
    // clamped to 4000000.
    return std::int32_t(std::round(std::clamp(v, low, high)));
}

} // namespace

device_pico::device_pico(QObject* parent)
    : adc(parent, false)
{
    _ai_coupling = true;
    _device->set_name(QStringLiteral("usb_scope"));
    varn::logger::info(log_tag, QStringLiteral("created"));
}

device_pico::~device_pico()
{
    // This ends the polling thread, whose loop closes the unit on its way out.
    adc::stop();
    varn::logger::info(log_tag, QStringLiteral("distroyed"));
}

QString device_pico::type() const
{
    return QStringLiteral("usb_scope");
}

varn::hw::analog_input* device_pico::create_ai(int index)
{
    auto input = new analog_input(_rate, tr("intput") + QLatin1Char(' ') + QString::number(index), _device);
    // Range changes of this input reach the unit through set_range.
    connect(input, &analog_input::set_range, this, &device_pico::set_range);
    return input;
}

int device_pico::index_of(const analog_input* ai) const
{
    // The position among the device's inputs is also the channel number on the unit; the result is
    // -1 for an input that is not held, and then set_range and ai_coupling_changed do nothing.
    for (int i = 0; i < _device->count_ai(); ++i)
        if (_device->ai(std::size_t(i)) == ai)
            return i;
    return -1;
}

// This is the common exit of start: it marks the device failed, logs the text and returns false,
// which start returns in turn.
bool device_pico::fail_start(const QString& text)
{
    if (_handle > 0) {
        // Closed again, so that the next start can open it.
        ps2000aStop(_handle);
        ps2000aCloseUnit(_handle);
        _handle = 0;
    }
    _device->set_status(varn::device::status_fail);
    varn::logger::error(log_tag, text);
    return false;
}

std::uint32_t device_pico::run_streaming()
{
    // The first buffer's length is passed as the overview buffer size; start gives every buffer
    // the same length, and 0 is passed while none exist.
    const auto overview = std::uint32_t(_buffers.empty() ? 0 : _buffers.front().size());
    // The arguments after the trigger counts mean no auto stop, a down-sampling ratio of 1 and
    // ratio mode 0. The interval is passed by pointer, so the unit writes back the interval it
    // actually uses, and start computes _rate from that.
    return ps2000aRunStreaming(_handle, &_sample_interval, _time_units, pre_trigger, post_trigger, 0, 1, 0, overview);
}

bool device_pico::start(QString id, double rate)
{
    // A running device starts over; the loop closes the unit on its way out.
    adc::stop();
    varn::logger::info(log_tag, QStringLiteral("starting device. id: ") + id + QStringLiteral("; rate: ") +
                                    rate_text(rate));
    _device->set_status(varn::device::status_init);

    std::uint32_t code = ps2000aOpenUnit(&_handle, nullptr);
    if (code != 0 || _handle <= 0) {
        // Resetting the handle to 0 keeps fail_start from stopping or closing a unit that never
        // opened.
        _handle = 0;
        return fail_start(QStringLiteral("unable to open device") + code_text(code));
    }

    std::int8_t text[variant_length] = {};
    std::int16_t required = 0;
    code = ps2000aGetUnitInfo(_handle, text, variant_length, &required, variant_info);
    if (code != 0)
        return fail_start(QStringLiteral("unable to get device info") + code_text(code));
    const auto variant_bytes = reinterpret_cast<const char*>(text);
    // strnlen stops at the buffer's end when the driver fills it with no zero byte.
    const QString variant = QString::fromLatin1(variant_bytes, qsizetype(strnlen(variant_bytes, variant_length)));
    // The second character of the variant counts the analog inputs.
    const int count = variant.size() > 1 && variant[1] >= QLatin1Char('0') && variant[1] <= QLatin1Char('9')
                          ? variant[1].digitValue()
                          : 0;
    // A variant whose second character is no digit, or is '0', fails the start; a variant whose
    // second character is 4 gives four channels.
    if (count == 0)
        return fail_start(QStringLiteral("unable to get device info. no inputs in variant: ") + variant);
    _count_ai = count;

    // Equivalent-time sampling is switched off, so the unit samples in real time only.
    ps2000aSetEts(_handle, 0, 0, 0, nullptr);

    // The full-scale volts are collected here, and the loop only receives them under the lock once
    // every step has succeeded.
    std::vector<double> scales(static_cast<std::size_t>(_count_ai));
    for (int i = 0; i < _count_ai; ++i) {
        // Inputs of an earlier start keep their own range and coupling.
        const auto held = i < _device->count_ai() ? qobject_cast<analog_input*>(_device->ai(std::size_t(i))) : nullptr;
        // A new input gets DC coupling and the default range, ±5 V.
        const std::int32_t coupling = held && held->is_coupling() ? coupling_ac : coupling_dc;
        const int range = held ? held->range() : analog_input::default_range;
        // Channel i is enabled with its coupling and range code and no analog offset.
        code = ps2000aSetChannel(_handle, i, 1, coupling, range, 0.0f);
        if (code != 0)
            return fail_start(QStringLiteral("unable to set channel info") + code_text(code));
        scales[std::size_t(i)] = analog_input::range_volts(range);
    }

    // With no trigger conditions or properties, streaming runs free.
    ps2000aSetTriggerChannelConditions(_handle, nullptr, 0);
    ps2000aSetTriggerChannelProperties(_handle, nullptr, 0, 0, 0);

    // The ring holds ten seconds of every input: a rate beyond what it can
    // hold, or beyond the unit's finest interval, is refused before
    // anything is allocated for it.
    const auto interval = varn::usb_scope::choose_sample_interval(rate);
    const double streaming = varn::usb_scope::streaming_rate(rate);
    const auto too_high = [&] {
        return fail_start(QStringLiteral("unable to start streaming. the rate is too high: ") + rate_text(rate));
    };
    // For example, a streaming rate of 100000 with four inputs needs round(100000 × _buffer_time)
    // × 4 samples; if that exceeds buffer::max_length, the start fails before anything is
    // allocated.
    if (!interval || std::round(streaming * _buffer_time) * _count_ai > double(varn::hw::buffer::max_length))
        return too_high();

    // Half a second at the rate the unit streams at.
    const auto length = std::size_t(std::llround(streaming * buffer_seconds));
    // For example, streaming at 20000 gives buffers of 10000 counts each. The driver writes into
    // these vectors, so they are not resized while the unit streams.
    _buffers.assign(std::size_t(_count_ai), std::vector<std::int16_t>(length, 0));
    for (int i = 0; i < _count_ai; ++i) {
        code = ps2000aSetDataBuffer(_handle, i, _buffers[std::size_t(i)].data(), std::int32_t(length), 0, 0);
        if (code != 0)
            return fail_start(QStringLiteral("unable to set data buffer") + code_text(code));
    }

    _sample_interval = interval->interval;
    _time_units = interval->units;
    code = run_streaming();
    if (code != 0)
        return fail_start(QStringLiteral("unable to start streaming") + code_text(code));
    // This is checked after the unit wrote its interval back, because _rate divides by it.
    if (_sample_interval == 0)
        return fail_start(QStringLiteral("unable to start streaming. the unit gave no sample interval"));
    // For example, a multiplier of 1000000 and an interval of 50 give a rate of 20000.
    _rate = interval->multiplier / double(_sample_interval);

    set_ai();
    // set_ai keeps no ring it cannot allocate.
    if (!_buffer->isRunning())
        return too_high();

    _device->set_name(QStringLiteral("pico ") + variant + QLatin1Char('[') + id + QLatin1Char(']'));
    _id = id;
    _device->set_id(id);
    _device->set_rate(_rate);

    {
        // The loop reads _scales under this mutex; the assignment comes after every step that can
        // fail.
        std::lock_guard lock(_driver);
        _scales = std::move(scales);
    }
    // The flag is set before the thread starts, because run tests it on entry to its loop.
    _is_running = true;
    QThread::start(QThread::HighestPriority);
    _device->set_status(varn::device::status_ok);
    return true;
}

void device_pico::run()
{
    varn::logger::info(log_tag, QStringLiteral("started device. id: ") + _id + QStringLiteral("; rate: ") +
                                    rate_text(_rate));
    // The callback fills _samples through this context and reads from the driver buffers it points
    // to.
    stream_context context;
    context.buffers = &_buffers;
    context.samples = &_samples;
    {
        std::lock_guard lock(_driver);
        // The scales are sized once here; each poll copies _scales in, so a range change takes
        // effect from the next poll on.
        context.scales.resize(_scales.size());
        const std::uint32_t code = ps2000aMaximumValue(_handle, &context.max_value);
        // Without it no count converts to volts: nothing is handed on.
        if (code != 0 || context.max_value <= 0)
            varn::logger::error(log_tag, QStringLiteral("unable to get maximum value") + code_text(code));
    }
    while (_is_running.load()) {
        {
            std::lock_guard lock(_driver);
            // A poll that calls no callback hands nothing on.
            _samples.clear();
            if (!_is_suspended.load()) {
                std::copy(_scales.begin(), _scales.end(), context.scales.begin());
                // The driver calls streaming_ready from within this call, so _samples is complete
                // before the lock is released.
                ps2000aGetStreamingLatestValues(_handle, streaming_ready, &context);
            }
        }
        // The samples are handed on outside the lock, so a reprogram is not held up by
        // set_ai_data.
        if (!_samples.empty())
            set_ai_data(_samples.data(), int(_samples.size()));
        _sleeper.sleep_ms(poll_interval_ms);
    }
    {
        std::lock_guard lock(_driver);
        // The unit is stopped and closed under the lock, so a concurrent reprogram either finishes
        // first or finds _handle at 0.
        ps2000aStop(_handle);
        ps2000aCloseUnit(_handle);
        _handle = 0;
    }
    varn::logger::info(log_tag, QStringLiteral("stopped"));
}

template <class F>
void device_pico::reprogram(F&& call)
{
    _is_suspended = true;
    {
        // Taken once the loop's current poll is over; the loop then sees the
        // flag and stays out of the driver.
        std::lock_guard lock(_driver);
        ps2000aStop(_handle);
        // The unit is stopped first so the change is applied while it is idle; streaming then
        // resumes with the same interval and buffers.
        call();
        const std::uint32_t code = run_streaming();
        // The rate stays as it was. A unit that no longer streams is a
        // failure only while the device runs.
        if (code != 0 && _is_running.load()) {
            _device->set_status(varn::device::status_fail);
            varn::logger::error(log_tag, QStringLiteral("unable to start streaming") + code_text(code));
        }
    }
    // The flag is cleared only after the restart, so the next poll reads from the reprogrammed
    // unit.
    _is_suspended = false;
}

void device_pico::set_range(analog_input* ai, int& range)
{
    const int index = index_of(ai);
    if (index < 0)
        return;
    reprogram([&] {
        const std::int32_t coupling = ai->is_coupling() ? coupling_ac : coupling_dc;
        // The new range code is tried first; on success the loop's scale for the channel follows,
        // under the lock that reprogram holds.
        if (ps2000aSetChannel(_handle, index, 1, coupling, range, 0.0f) == 0) {
            if (std::size_t(index) < _scales.size())
                _scales[std::size_t(index)] = analog_input::range_volts(range);
            return;
        }
        // On refusal, the input's stored range is programmed again and written back into range; it
        // is still the old one because analog_input stores the code after the emit.
        const std::uint32_t code = ps2000aSetChannel(_handle, index, 1, coupling, ai->range(), 0.0f);
        if (code != 0)
            varn::logger::error(log_tag, QStringLiteral("unable to set channel range") + code_text(code));
        range = ai->range();
    });
}

void device_pico::ai_coupling_changed()
{
    // This is reached only as a slot; qobject_cast gives null for a sender that is not an
    // analog_input.
    const auto ai = qobject_cast<analog_input*>(sender());
    const int index = index_of(ai);
    if (index < 0)
        return;
    reprogram([&] {
        const std::int32_t coupling = ai->is_coupling() ? coupling_ac : coupling_dc;
        const std::uint32_t code = ps2000aSetChannel(_handle, index, 1, coupling, ai->range(), 0.0f);
        // The input keeps the coupling it was given.
        if (code != 0)
            varn::logger::error(log_tag, QStringLiteral("unable to set channel counpling") + code_text(code));
    });
}

void device_pico::apply_dac()
{
    reprogram([&] {
        const std::uint32_t code =
            ps2000aSetSigGenBuiltInV2(_handle, _dac_offset, std::uint32_t(_dac_enabled ? _dac_peak_to_peak : 0),
                                      _dac_wave, _dac_frequency, _dac_frequency, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0);
        if (code != 0) {
            varn::logger::error(log_tag, QStringLiteral("unable to set dac") + code_text(code));
            // A refused generator setting unchecks the DAC, so get_settings then shows only the
            // checkbox.
            _dac_enabled = false;
        }
    });
}

void device_pico::get_settings(QJsonObject& settings) const
{
    namespace sd = varn::settings_description;
    adc::get_settings(settings);
    settings[QStringLiteral("10_dac")] = sd::checkbox_row(tr("DAC"), _dac_enabled);
    // The generator rows are shown only while the DAC is on.
    if (!_dac_enabled)
        return;
    const QString volts = QLatin1Char(' ') + tr("V");
    settings[QStringLiteral("11_signal")] = sd::combobox_row(tr("Signal"), _dac_wave, wave_items());
    settings[QStringLiteral("12_freq")] =
        sd::double_row(tr("Frequency") + QStringLiteral(", ") + tr("Hz"), _dac_frequency, {}, {}, 3);
    settings[QStringLiteral("13_ampl")] =
        sd::double_row(tr("Amplitude") + volts, double(_dac_peak_to_peak / 2) / 1000000.0, {}, {}, 6);
    settings[QStringLiteral("14_offset")] =
        sd::double_row(tr("Offset") + volts, double(_dac_offset) / 1000000.0, {}, {}, 6);
}

void device_pico::set_setting_value(const QString& name, const QVariant& value, bool& res)
{
    // The base handles its own names first; this code acts only when the base took none.
    adc::set_setting_value(name, value, res);
    if (res)
        return;
    if (name == QLatin1String("dac")) {
        // Toggling the DAC reprograms the unit with the current wave, frequency, amplitude and
        // offset.
        _dac_enabled = value.toBool();
    } else if (name == QLatin1String("ampl")) {
        const auto v = clamped_round(value, 2000000.0, 0.0, max_dac_peak_to_peak);
        // A non-number leaves the stored value and res unchanged and does not touch the unit.
        if (!v)
            return;
        _dac_peak_to_peak = *v;
    } else if (name == QLatin1String("freq")) {
        bool ok = false;
        double f = value.toDouble(&ok);
        if (!ok || !std::isfinite(f))
            return;
        // For example, 0.01 Hz becomes 0.03 Hz, and at a rate of 20000 a 50000 Hz entry becomes
        // 20000.
        if (f < min_dac_frequency)
            f = min_dac_frequency;
        else if (f > _rate)
            f = _rate;
        _dac_frequency = f;
    } else if (name == QLatin1String("signal")) {
        // Passed on as given; the unit refuses a wave it does not know.
        _dac_wave = std::int16_t(std::clamp<int>(value.toInt(), std::numeric_limits<std::int16_t>::min(),
                                                 std::numeric_limits<std::int16_t>::max()));
    } else if (name == QLatin1String("offset")) {
        const auto v = clamped_round(value, 1000000.0, -max_dac_offset, max_dac_offset);
        if (!v)
            return;
        _dac_offset = *v;
    } else {
        return;
    }
    // Every accepted change reprograms the unit, even while the DAC is off.
    apply_dac();
    res = true;
}
