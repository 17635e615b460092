/*
 * Implements the input channel: it scales interleaved raw blocks into physical values with an
 * atomic calibration, and its setters refuse non-finite or non-positive numbers and signal only
 * real changes. It also offers a calibration mode built on an RMS meter, offset zeroing from a
 * moving average, and the settings rows, state, save and load of that calibration. The delivering
 * thread calls set_data while the GUI thread changes the calibration through set_parameter or the
 * setters. The calibration meter and offset zeroing take the device lock because they touch what
 * delivered blocks update. load goes through read_number, so a bad workspace attribute falls back
 * to a default with a log line.
 */
#include "hw/analog_input.h"

#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"
#include "core/settings_description.h"
#include "core/tolerance.h"
#include "math/instant/rms.h"
#include "math/moving/avg.h"
#include "math/moving/offset.h"

#include <QtCore/QtDebug>

#include <cmath>

namespace varn::hw {

namespace {

// Guard for sensitivity, gain and reference: NaN, infinities, zero and negatives all fail, so
// these paths never hand set_data a zero divisor.
bool finite_positive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

// Guard for the offset, which may be zero or negative but not NaN or infinite.
bool finite(double v)
{
    return std::isfinite(v);
}

} // namespace

analog_input::analog_input(double rate, QString name, bool iepe_supported, bool coupling_supported,
                           varn::device* device)
    : analog_data(static_cast<data_model_node*>(device), false)
    , _is_iepe_supported(iepe_supported)
    , _is_coupling_supported(coupling_supported)
{
    set_name(name);
    // The rate is the device's: set without passing it on or announcing it.
    analog_data::set_rate(rate);
    // The reference starts as the reciprocal of the default sensitivity: 0.001 gives 1000.
    _reference.store(1.0 / _sensitivity.load());
    // Both meters take this channel as their QObject parent; offset_to_zero reads the average one.
    _offset_meter = new math::moving::offset(this, true);
    _avg_meter = new math::moving::avg(this, true);
}

double analog_input::read_number(const QDomElement& element, const QString& name, double fallback,
                                 bool (*valid)(double))
{
    if (!element.hasAttribute(name))
        return fallback;
    // A missing attribute returns the fallback silently. One that does not parse or fails `valid`
    // returns it with a warning, e.g. sensitivity="0" parses but fails finite_positive, so 1.0 is
    // used.
    bool ok = false;
    const double v = element.attribute(name).toDouble(&ok);
    if (ok && valid(v))
        return v;
    logger::warning(QStringLiteral("adc"), QStringLiteral("input \"%1\": %2 \"%3\" is not valid, %4 used")
                                               .arg(element.attribute(QStringLiteral("name")), name,
                                                    element.attribute(name))
                                               .arg(fallback));
    return fallback;
}

analog_input::~analog_input()
{
    prepare_deleting();
    // The calibration meter is only non-null while calibration mode is on; deleting null does
    // nothing.
    delete _clbr_meter;
}

void analog_input::set_data(double* data, int size, int first, int step)
{
    // The previous block is dropped even when the arguments are rejected, so a bad call leaves the
    // channel empty rather than stale.
    clear();
    if (step <= 0 || first < 0)
        return;
    // Each calibration value is loaded once per block, so a change from the GUI thread applies
    // from the next block, not halfway through one.
    const double s = _inverting.load() ? -1.0 : 1.0;
    const double sensitivity = _sensitivity.load();
    const double gain = _gain.load();
    // Example with scale 1, not inverted: raw 0.5 V, sensitivity 0.01, gain 2 and offset 1 give
    // 0.5 / 0.01 / 2 - 1 = 24.
    const double offset = _offset.load() / scale();
    // size / step + 1 covers the indexes first, first + step, ... below size; e.g. size 10, step
    // 3, first 1 takes 1, 4 and 7, and 4 slots are reserved.
    reserve(size_t(size / step + 1));
    for (int index = first; index < size; index += step)
        push_back(s * data[index] / sensitivity / gain - offset);
    // The values just collected in this object's own storage are passed on as a range.
    analog_data::set_data(begin(), end());
}

void analog_input::set_iepe(bool value)
{
    // exchange returns the old value, so repeated sets with the same value emit nothing.
    if (_iepe.exchange(value) != value)
        Q_EMIT iepe_changed();
}

void analog_input::set_coupling(bool value)
{
    if (_coupling.exchange(value) != value)
        Q_EMIT coupling_changed();
}

void analog_input::set_sensitivity(double value)
{
    // A value that does not differ from the current one by `differs` is ignored, with no signal.
    if (!finite_positive(value) || !differs(value, _sensitivity.load()))
        return;
    _sensitivity.store(value);
    Q_EMIT sensitivity_changed();
}

void analog_input::set_gain(double value)
{
    // Gain, offset and inverting emit no signal; an invalid gain or offset is dropped silently.
    if (finite_positive(value))
        _gain.store(value);
}

void analog_input::set_offset(double value)
{
    if (std::isfinite(value))
        _offset.store(value);
}

void analog_input::set_inverting(bool value)
{
    _inverting.store(value);
}

void analog_input::set_reference(double value)
{
    if (!finite_positive(value) || !differs(value, _reference.load()))
        return;
    _reference.store(value);
    Q_EMIT reference_changed();
}

void analog_input::set_mode(bool iepe, bool coupling)
{
    // Virtual so a subclass can program both modes together; here each is set separately and emits
    // its own change signal.
    set_iepe(iepe);
    set_coupling(coupling);
}

void analog_input::offset_to_zero()
{
    // The average channel's block is written on the delivering thread.
    const device_lock lock(this);
    // Adding the latest average cancels the mean, since set_data subtracts the offset: an offset
    // of 0.2 and an average of 0.05 give 0.25. With no average yet nothing changes.
    if (!_avg_meter->empty())
        _offset.store(_offset.load() + _avg_meter->back());
}

double analog_input::get_clbr_constant() const
{
    const device_lock lock(this);
    // The constant is the RMS divided by the action: an RMS of 2 with action 1 gives 2. Outside
    // calibration mode it reads 0.
    return _clbr_meter ? _clbr_meter->get_value() / _clbr_action : 0.0;
}

void analog_input::send_clbr_constant()
{
    // Emitted on each value change of the RMS meter, with the parameter name and the current
    // constant.
    Q_EMIT clbr_constant_changed(QStringLiteral("clbr_const"), QVariant(get_clbr_constant()));
}

void analog_input::set_calibration_mode(bool on)
{
    // The measurement follows the delivered blocks: it comes and goes under
    // the device lock.
    const device_lock lock(this);
    if (on && !_clbr_meter) {
        // The RMS meter is parented to this channel and configured with time 1; each value change
        // sends the constant on.
        _clbr_meter = new math::instant::rms(this, QJsonObject{{QStringLiteral("time"), 1}});
        connect(_clbr_meter, &math::instant::value::changed, this, &analog_input::send_clbr_constant);
    } else if (!on && _clbr_meter) {
        // Disconnected and deleted under the lock; the null pointer makes get_clbr_constant return
        // 0 and settings drop the calibration rows.
        disconnect(_clbr_meter, nullptr, this, nullptr);
        delete _clbr_meter;
        _clbr_meter = nullptr;
    }
}

bool analog_input::set_parameter(const QString& name, const QVariant& value)
{
    // Names analog_data handles take precedence; only the rest reach the checks below.
    if (analog_data::set_parameter(name, value))
        return true;
    bool ok = false;
    // Parsed once up front; each numeric branch returns false when parsing failed or the value is
    // out of range, keeping the old value.
    const double number = value.toDouble(&ok);
    if (name == QLatin1String("sensitivity")) {
        if (!ok || !finite_positive(number))
            return false;
        set_sensitivity(number);
        return true;
    }
    if (name == QLatin1String("gain")) {
        if (!ok || !finite_positive(number))
            return false;
        set_gain(number);
        return true;
    }
    if (name == QLatin1String("offset")) {
        if (!ok || !std::isfinite(number))
            return false;
        set_offset(number);
        return true;
    }
    if (name == QLatin1String("reference")) {
        if (!ok || !finite_positive(number))
            return false;
        set_reference(number);
        return true;
    }
    if (name == QLatin1String("inverse")) {
        set_inverting(value.toBool());
        return true;
    }
    if (name == QLatin1String("iepe")) {
        set_iepe(value.toBool());
        return true;
    }
    if (name == QLatin1String("coupling")) {
        const int mode = value.toInt();
        // Mode 2 is IEPE and also sets coupling; otherwise IEPE is cleared and coupling follows
        // the value's truth, matching the combobox order AC/DC, AC, IEPE.
        if (mode == 2)
            set_mode(true, true);
        else
            set_mode(false, value.toBool());
        return true;
    }
    if (name == QLatin1String("clbr")) {
        set_calibration_mode(value.toBool());
        return true;
    }
    if (name == QLatin1String("clbr_action")) {
        _clbr_action = number;
        qDebug() << "clbr_action" << _clbr_action;
        return true;
    }
    if (name == QLatin1String("clbr_const")) {
        // A constant of 0 (a silent channel), a negative or a non-number
        // would ruin the calibration: refused.
        if (!ok || !finite_positive(number)) {
            logger::warning(QStringLiteral("adc"), QStringLiteral("input \"%1\": calibration constant \"%2\" refused")
                                                       .arg(this->name(), value.toString()));
            return false;
        }
        // The constant multiplies the sensitivity: 0.01 with a constant of 2 gives 0.02. It is
        // stored directly, so sensitivity_changed is not emitted.
        _sensitivity.store(number * _sensitivity.load());
        return true;
    }
    return false;
}

QJsonObject analog_input::settings() const
{
    namespace sd = settings_description;
    auto result = analog_data::settings();
    QString sensitivity_label = tr("Sensitivity");
    // The unit is shown only when there is one, e.g. "Sensitivity (V/g)" for unit g.
    if (!unit().isEmpty())
        sensitivity_label += QStringLiteral(" (") + tr("V") + QLatin1Char('/') + unit() + QLatin1Char(')');
    // The lower limits of the sensitivity, gain and reference rows are above zero, in line with
    // what the setters accept.
    result[QStringLiteral("20_sensitivity")] = sd::double_row(sensitivity_label, sensitivity(), 1e-6, 1000000.0, 6);
    result[QStringLiteral("21_gain")] = sd::double_row(tr("Gain"), gain(), 1e-6, 1000000.0, 6);
    result[QStringLiteral("22_offset")] = sd::double_row(tr("Offset"), offset(), -1000000.0, 1000000.0, 6);
    result[QStringLiteral("23_reference")] = sd::double_row(tr("Reference"), reference(), 1e-9, 1000000.0, 9);
    result[QStringLiteral("24_inverse")] = sd::checkbox_row(tr("Inverse"), is_inverting());
    // With coupling supported, IEPE is a third combobox item rather than its own checkbox. The
    // index is 2 for IEPE, else 1 for AC coupling, else 0.
    if (_is_coupling_supported) {
        QJsonArray items{tr("AC/DC"), tr("AC")};
        if (_is_iepe_supported)
            items.append(tr("IEPE"));
        result[QStringLiteral("26_coupling")] =
            sd::combobox_row(tr("Mode"), is_iepe() ? 2 : (is_coupling() ? 1 : 0), items);
    } else if (_is_iepe_supported) {
        result[QStringLiteral("25_iepe")] = sd::checkbox_row(tr("IEPE"), is_iepe());
    }
    if (_is_clbr_supported) {
        result[QStringLiteral("50_clbr")] = sd::checkbox_row(tr("Clbr"), _clbr_meter != nullptr);
        // The action and constant rows appear only while calibration mode is on.
        if (_clbr_meter) {
            result[QStringLiteral("51_clbr_action")] = sd::double_row(tr("Clbr action"), _clbr_action, 1e-6, 1000000.0);
            result[QStringLiteral("52_clbr_const")] = QJsonObject{
                {QStringLiteral("value"), get_clbr_constant()},
                {QStringLiteral("to_double"), true},
                {QStringLiteral("apply_button"), true},
                {QStringLiteral("label"), tr("Clbr constant")},
            };
        }
    }
    return result;
}

void analog_input::get_state(QJsonObject& state)
{
    state[QStringLiteral("sensitivity")] = sensitivity();
    state[QStringLiteral("gain")] = gain();
    state[QStringLiteral("offset")] = offset();
    state[QStringLiteral("reference")] = reference();
    state[QStringLiteral("is_inverting")] = is_inverting();
    // The coupling flag goes under the key is_couping here, in save and in load alike.
    state[QStringLiteral("is_couping")] = is_coupling();
    state[QStringLiteral("is_iepe")] = is_iepe();
    analog_data::get_state(state);
}

void analog_input::save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("sensitivity"), sensitivity());
    element.setAttribute(QStringLiteral("gain"), gain());
    element.setAttribute(QStringLiteral("offset"), offset());
    element.setAttribute(QStringLiteral("reference"), reference());
    element.setAttribute(QStringLiteral("is_inverting"), is_inverting() ? 1 : 0);
    element.setAttribute(QStringLiteral("is_couping"), is_coupling() ? 1 : 0);
    element.setAttribute(QStringLiteral("is_iepe"), is_iepe() ? 1 : 0);
    analog_data::save(element);
}

void analog_input::load(const QDomElement& element)
{
    // Each number passes its check or takes its default. Values are stored directly, so none of
    // the change signals is emitted.
    _sensitivity.store(read_number(element, QStringLiteral("sensitivity"), 1.0, finite_positive));
    _gain.store(read_number(element, QStringLiteral("gain"), 1.0, finite_positive));
    _offset.store(read_number(element, QStringLiteral("offset"), 0.0, finite));
    _reference.store(read_number(element, QStringLiteral("reference"), 1.0, finite_positive));
    // A missing flag reads 0. Any non-zero integer counts as true; text that is not a number
    // counts as false.
    _inverting.store(element.attribute(QStringLiteral("is_inverting"), QStringLiteral("0")).toInt() != 0);
    _coupling.store(element.attribute(QStringLiteral("is_couping"), QStringLiteral("0")).toInt() != 0);
    _iepe.store(element.attribute(QStringLiteral("is_iepe"), QStringLiteral("0")).toInt() != 0);
    analog_data::load(element);
}

} // namespace varn::hw
