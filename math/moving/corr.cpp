/*
 * Sliding correlation of a channel with a stored reference of L samples, computed in one of three
 * ways chosen per block in set_data. The first is an FFT over each block with the last L − 1
 * samples carried over. The second is a direct convolution with the reversed, mean-free reference
 * and a carried tail. The third is the coefficient from data's sliding window, read through a
 * doubled ring buffer. set_array_y derives the centred reference and its energy, sizes the window
 * to L and resets the per-method state. Method, normalization and the mean switch are atomics
 * written under the device lock, persisted as XML attributes and also reachable as settings and
 * named parameters.
 */
#include "math/moving/corr.h"

#include "core/logger.h"
#include "core/settings_description.h"
#include "core/device_lock.h"
#include "math/fftw/corr.h"

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>
#include <QtXml/QDomElement>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace varn::math::moving {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const QString log_tag = QStringLiteral("math");

// Stores each double's bit pattern as 8 big-endian bytes, so a saved reference reads back the same
// on any byte order.
QByteArray to_big_endian_doubles(const std::vector<double>& values)
{
    QByteArray bytes(qsizetype(values.size() * sizeof(double)), Qt::Uninitialized);
    for (size_t i = 0; i < values.size(); ++i) {
        quint64 bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        qToBigEndian(bits, bytes.data() + i * sizeof bits);
    }
    return bytes;
}

std::vector<double> from_big_endian_doubles(const QByteArray& bytes)
{
    // A trailing group of fewer than 8 bytes is dropped, and empty input gives an empty reference.
    std::vector<double> values(size_t(bytes.size()) / sizeof(double));
    for (size_t i = 0; i < values.size(); ++i) {
        const quint64 bits = qFromBigEndian<quint64>(bytes.constData() + i * sizeof bits);
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    return values;
}

QJsonArray normalization_items()
{
    // The order must match the normalizations enumeration, because the combobox index is used as
    // the normalization value.
    return {corr::tr("Sum"), corr::tr("Record length"), corr::tr("Overlap length"), corr::tr("Coefficient (-1..1)")};
}

} // namespace

corr::corr(analog_data* source, methods method, bool hidden)
    : data(source, hidden)
    , _method(method)
    , _normalization(method == factor ? coefficient : sum)
{
    set_name(tr("corr"));
}

corr::~corr()
{
    prepare_deleting();
}

void corr::set_array_y(std::vector<double>::const_iterator first, std::vector<double>::const_iterator last)
{
    // The whole update runs under the lock, so a block never sees a reference out of step with its
    // centred copy, its energy or the tail.
    const device_lock lock(this);
    _reference.assign(first, last);
    const size_t l = _reference.size();
    double mean = 0.0;
    for (double v : _reference)
        mean += v;
    // An empty reference gives mean 0, no centred values and energy 0, which makes get_value
    // return NaN.
    mean = l ? mean / double(l) : 0.0;
    _centred.resize(l);
    _energy = 0.0;
    for (size_t i = 0; i < l; ++i) {
        _centred[i] = _reference[i] - mean;
        // _energy is Σ(r − mean)², the reference's part of the coefficient's denominator.
        _energy += _centred[i] * _centred[i];
    }
    const double rate = get_rate();
    if (rate > 0.0) {
        // Sets the window to L samples; while the rate is not positive, the window stays as it
        // was.
        set_time(double(l) / rate);
        // When the window cannot be exactly L samples, get_value's size check fails and the factor
        // method outputs NaN.
        if (size_t(values_size()) != l)
            logger::warning(log_tag, QStringLiteral("%1: a reference of %2 samples is longer than the longest window, "
                                                    "the coefficient is not computed")
                                         .arg(full_name()).arg(l));
    }
    // Clears the carried FFT samples and sizes the faltung tail to L − 1 zeros for the new
    // reference.
    reset_state();
}

void corr::get_array_y(std::back_insert_iterator<std::vector<double>> out) const
{
    const device_lock lock(this);
    // Copies under the lock, so the reference is never read while set_array_y replaces it.
    std::copy(_reference.begin(), _reference.end(), out);
}

void corr::set_reference(const QJsonArray& array)
{
    std::vector<double> values;
    values.reserve(size_t(array.size()));
    for (const auto& v : array)
        values.push_back(v.toDouble(0.0));
    set_array_y(values.begin(), values.end());
}

void corr::change_method(int m)
{
    // Resetting drops state built up by the previous method, such as carried FFT samples or the
    // faltung tail.
    _method.store(m);
    reset_state();
}

void corr::set_method(methods m)
{
    if (m == method())
        return;
    {
        const device_lock lock(this);
        change_method(m);
    }
    // The signal is emitted only after the lock has been released.
    Q_EMIT method_changed();
}

void corr::set_normalization(normalizations n)
{
    // Values that are out of range or unchanged return without a signal.
    if (n < sum || n > coefficient || n == normalization())
        return;
    {
        const device_lock lock(this);
        _normalization.store(n);
    }
    Q_EMIT normalization_changed();
}

void corr::set_subtract_mean(bool on)
{
    if (on == subtract_mean())
        return;
    {
        const device_lock lock(this);
        _subtract_mean.store(on);
    }
    Q_EMIT subtract_mean_changed();
}

void corr::reset_time()
{
    _s1 = _s2 = 0.0;
    // The next add_value rebuilds the ring as 2W zeros.
    _ring.clear();
    _head = 0;
}

void corr::reset_state()
{
    data::reset_state();
    _carried.clear();
    _tail.assign(_reference.empty() ? 0 : _reference.size() - 1, 0.0);
}

void corr::remove_value(double x)
{
    // Only the running sums need the leaving value; add_value overwrites its ring slot.
    _s1 -= x;
    _s2 -= x * x;
}

void corr::add_value(double x)
{
    _s1 += x;
    _s2 += x * x;
    const size_t w = size_t(values_size());
    // A changed window length reallocates the ring and restarts the head at 0.
    if (_ring.size() != 2 * w) {
        _ring.assign(2 * w, 0.0);
        _head = 0;
    }
    _ring[_head] = x;
    // Writing each value twice keeps the W newest values contiguous from _head. Example with W =
    // 3: after x0, x1, x2, x3 the ring is x3 x1 x2 x3 x1 x2 and _head is 1, so _ring[1 … 4) is x1
    // x2 x3, oldest first.
    _ring[_head + w] = x;
    if (++_head == w)
        _head = 0;
}

double corr::get_value() const
{
    const int w = values_size();
    // Returns NaN until the window is full, and also when the reference does not have exactly W
    // values or has no spread.
    if (w <= 1 || real_count() < w || _centred.size() != size_t(w) || !(_energy > 0.0))
        return nan;
    const double a = _s1 / w;
    // The window's sum of squared deviations from its mean.
    const double b = _s2 - 2.0 * a * _s1 + w * a * a;
    // Rounding can make b slightly negative for a constant window; that case, and a NaN b, both
    // give NaN.
    if (!(b > 0.0))
        return nan;
    // After add_value, _head is the oldest slot, so x[0 … W) is the window oldest first, aligned
    // with the reference.
    const double* x = _ring.data() + _head;
    const double* e = _centred.data();
    // Four partial sums, so that the loop needs no strict order of
    // additions and runs on whole vectors.
    double c[4]{};
    size_t i = 0;
    for (; i + 4 <= size_t(w); i += 4)
        for (size_t j = 0; j < 4; ++j)
            c[j] += (x[i + j] - a) * e[i + j];
    for (; i < size_t(w); ++i)
        c[0] += (x[i] - a) * e[i];
    // This is the Pearson coefficient Σ(x − a)·e / √(Σe² · Σ(x − a)²), in −1 … 1. A window equal
    // to a positive multiple of the reference plus any offset gives 1.
    return ((c[0] + c[1]) + (c[2] + c[3])) / std::sqrt(_energy * b);
}

void corr::set_data(std::vector<double>::iterator first, std::vector<double>::iterator last)
{
    switch (method()) {
    case fft:
    case faltung:
        // A block that arrives in another buffer is first copied into this channel.
        if (first != begin())
            assign(first, last);
        // An empty block is not passed on.
        if (empty())
            return;
        if (method() == fft)
            process_fft();
        else
            process_faltung();
        // Hands the block, which now holds the results, to analog_data::set_data.
        analog_data::set_data(begin(), end());
        return;
    default:
        // factor with a window uses data's sliding loop, which calls remove_value, add_value and
        // get_value for each sample.
        if (values_size() > 0) {
            data::set_data(first, last);
            return;
        }
        // Without a reference there is no coefficient.
        if (first != begin())
            assign(first, last);
        std::fill(begin(), end(), nan);
        analog_data::set_data(begin(), end());
        return;
    }
}

void corr::process_fft()
{
    const size_t n = size();
    const size_t l = _reference.size();
    std::vector<double> z;
    z.reserve(_carried.size() + n);
    z.assign(_carried.begin(), _carried.end());
    z.insert(z.end(), begin(), end());
    const size_t m = _carried.size();
    // Samples that have fewer than L input values behind them stay NaN, and so does the whole
    // block if the correlation throws.
    std::fill(begin(), end(), nan);
    // Nothing is computed without a reference, or while fewer than L samples have arrived in all.
    if (l > 0 && m + n >= l) {
        // Record length would divide every lag by the whole block: the
        // overlap is what a window of L samples has.
        const int norm = _normalization.load() == record_length ? overlap_length : _normalization.load();
        try {
            const auto r = fftw::corr::calculate(z, _reference, false, norm, _subtract_mean.load());
            // Output k is z[m + k] and takes r at index m + k + 1 − L, where the L samples ending
            // at z[m + k] start. Example with L = 4: in the first block (m = 0), k starts at 3 and
            // takes r[0]; later blocks have m = 3, so k starts at 0 and also takes r[0].
            for (size_t k = m + 1 >= l ? 0 : l - m - 1; k < n; ++k)
                (*this)[k] = r[m + k + 1 - l];
        } catch (const std::exception& e) {
            logger::error(log_tag, QStringLiteral("%1: correlation failed: %2").arg(full_name(), QString::fromUtf8(e.what())));
        }
    }
    // Keeps the last L − 1 samples, or fewer early on, so the next block's first outputs have full
    // windows; with no reference nothing is kept.
    const size_t keep = l ? std::min(z.size(), l - 1) : 0;
    _carried.assign(z.end() - std::ptrdiff_t(keep), z.end());
}

void corr::process_faltung()
{
    const size_t n = size();
    // Uses the centred reference: its values sum to 0, so any constant offset in the input cancels
    // in each output.
    const size_t l = _centred.size();
    const std::vector<double> x(begin(), end());
    // The output starts at 0 and collects contributions; with an empty reference the block is
    // output as zeros.
    std::fill(begin(), end(), 0.0);
    if (l == 0)
        return;
    // What the previous blocks left for this block's first samples.
    const size_t carried = std::min(l - 1, n);
    std::copy(_tail.begin(), _tail.begin() + std::ptrdiff_t(carried), begin());
    std::copy(_tail.begin() + std::ptrdiff_t(carried), _tail.end(), _tail.begin());
    // The tail moves down by the samples just used and its end is refilled with zeros, so it keeps
    // L − 1 values even for blocks shorter than that.
    std::fill(_tail.end() - std::ptrdiff_t(carried), _tail.end(), 0.0);
    double* out = std::vector<double>::data();
    for (size_t i = 0; i < l; ++i) {
        // Reversing the reference turns the convolution into a correlation: output t = Σ_j e_j ·
        // x[t − (L − 1) + j], the reference laid over the L samples ending at t, including samples
        // from earlier blocks through the tail.
        const double e = _centred[l - 1 - i];
        // Output positions i … i + n − 1: inside this block up to n − 1,
        // the rest into the tail.
        const size_t inside = i < n ? n - i : 0;
        for (size_t k = 0; k < inside; ++k)
            out[i + k] += e * x[k];
        for (size_t k = inside; k < n; ++k)
            _tail[i + k - n] += e * x[k];
    }
}

void corr::save(QDomElement& element)
{
    // Calls analog_data directly, so no window time is saved; load sets the window again from the
    // reference length.
    analog_data::save(element);
    std::vector<double> reference;
    get_array_y(std::back_inserter(reference));
    element.setAttribute(QStringLiteral("array_y"), QString::fromLatin1(to_big_endian_doubles(reference).toBase64()));
    element.setAttribute(QStringLiteral("method"), int(method()));
    element.setAttribute(QStringLiteral("normalization"), int(normalization()));
    element.setAttribute(QStringLiteral("subtract_mean"), subtract_mean() ? 1 : 0);
}

void corr::load(const QDomElement& element)
{
    analog_data::load(element);
    // Loaded first, so the window is sized to the reference before the method and normalization
    // are applied.
    const auto reference = from_big_endian_doubles(
        QByteArray::fromBase64(element.attribute(QStringLiteral("array_y")).toLatin1()));
    set_array_y(reference.begin(), reference.end());

    bool ok = false;
    const QString method_text = element.attribute(QStringLiteral("method"), QStringLiteral("0"));
    const int m = method_text.toInt(&ok);
    // A method that cannot be parsed or is out of range keeps the current one with a warning; a
    // change resets state and signals after the lock, as set_method does.
    if (!ok || m < fft || m > factor)
        logger::warning(log_tag, QStringLiteral("%1: method \"%2\" unknown, kept %3").arg(full_name(), method_text).arg(int(method())));
    else if (m != method()) {
        {
            const device_lock lock(this);
            change_method(m);
        }
        Q_EMIT method_changed();
    }

    const QString norm_text =
        element.attribute(QStringLiteral("normalization"), method() == factor ? QStringLiteral("3") : QStringLiteral("0"));
    const int n = norm_text.toInt(&ok);
    if (!ok || n < sum || n > coefficient)
        logger::warning(log_tag, QStringLiteral("%1: normalization \"%2\" unknown, kept %3")
                                     .arg(full_name(), norm_text).arg(int(normalization())));
    else
        set_normalization(normalizations(n));
    // A missing attribute means on; text that is not an integer reads as 0, which means off.
    set_subtract_mean(element.attribute(QStringLiteral("subtract_mean"), QStringLiteral("1")).toInt() != 0);
}

QJsonObject corr::settings() const
{
    namespace sd = settings_description;
    auto result = analog_data::settings();
    result[QStringLiteral("20_normalization")] = sd::combobox_row(tr("Normalization"), int(normalization()), normalization_items());
    result[QStringLiteral("21_subtract_mean")] = sd::checkbox_row(tr("Subtract mean"), subtract_mean());
    return result;
}

bool corr::set_parameter(const QString& name, const QVariant& value)
{
    // data::set_parameter is skipped, so its handling of "window" does not apply to this channel.
    if (analog_data::set_parameter(name, value))
        return true;
    if (name == QLatin1String("normalization")) {
        bool ok = false;
        const int v = value.toInt(&ok);
        // A value that is not an integer in 0 … 3 is refused with false.
        if (!ok || v < sum || v > coefficient)
            return false;
        set_normalization(normalizations(v));
        return true;
    }
    if (name == QLatin1String("subtract_mean")) {
        set_subtract_mean(value.toBool());
        return true;
    }
    return false;
}

} // namespace varn::math::moving
