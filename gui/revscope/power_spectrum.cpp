#include "gui/revscope/power_spectrum.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace varn::gui::revscope {

namespace {

bool is_power_of_two(qsizetype n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Plain product: std::complex's operator* takes the slow path that sorts out
// infinities, which the butterflies do not need.
inline std::complex<double> times(std::complex<double> a, std::complex<double> b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The Hann weights of one length and their sum. The accumulator asks for
// the same length batch after batch, so each thread keeps the weights of its
// last length, unless that is too long to be worth holding on to.
struct hann_weights
{
    static constexpr qsizetype longest_kept = 1 << 16;

    qsizetype n = 0;
    std::vector<double> weights;
    double sum = 0;

    static double at(qsizetype i, qsizetype length)
    {
        return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(length - 1));
    }

    void prepare(qsizetype length)
    {
        if (length == n)
            return;
        n = length;
        weights.resize(size_t(n));
        sum = 0;
        for (qsizetype i = 0; i < n; ++i) {
            weights[size_t(i)] = at(i, n);
            sum += weights[size_t(i)];
        }
    }
};

} // namespace

void fft_radix2(QList<std::complex<double>>& data)
{
    const qsizetype n = data.size();
    if (n <= 1 || !is_power_of_two(n))
        return;
    std::complex<double>* d = data.data();

    // Bit reversal: j runs as a reversed binary counter.
    for (qsizetype i = 1, j = 0; i < n; ++i) {
        qsizetype bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap(d[i], d[j]);
    }

    // One cos and one sin per stage; the twiddles follow by rotation, once
    // per stage for all of its groups (each group would run the same
    // recurrence to the same values).
    std::vector<std::complex<double>> twiddles(size_t(n / 2));
    for (qsizetype len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        const qsizetype half = len / 2;
        std::complex<double> w(1.0, 0.0);
        for (qsizetype k = 0; k < half; ++k) {
            twiddles[size_t(k)] = w;
            w = times(w, step);
        }
        for (qsizetype start = 0; start < n; start += len) {
            std::complex<double>* lo = d + start;
            std::complex<double>* hi = lo + half;
            for (qsizetype k = 0; k < half; ++k) {
                const std::complex<double> u = lo[k];
                const std::complex<double> v = times(hi[k], twiddles[size_t(k)]);
                lo[k] = u + v;
                hi[k] = u - v;
            }
        }
    }
}

QList<double> hann_power_spectrum(const QList<double>& samples, int lines, bool hann_window)
{
    const qsizetype n = samples.size();
    if (!is_power_of_two(n) || lines < 0 || lines > n / 2)
        return {};

    const double* x = samples.constData();
    double mean = 0;
    for (qsizetype i = 0; i < n; ++i)
        mean += x[i];
    mean /= double(n);

    QList<std::complex<double>> data(n);
    std::complex<double>* d = data.data();
    double weights = 0;
    if (hann_window && n > 1 && n <= hann_weights::longest_kept) {
        thread_local hann_weights window;
        window.prepare(n);
        for (qsizetype i = 0; i < n; ++i)
            d[i] = {(x[i] - mean) * window.weights[size_t(i)], 0.0};
        weights = window.sum;
    } else if (hann_window && n > 1) {
        for (qsizetype i = 0; i < n; ++i) {
            const double w = hann_weights::at(i, n);
            weights += w;
            d[i] = {(x[i] - mean) * w, 0.0};
        }
    } else {
        for (qsizetype i = 0; i < n; ++i)
            d[i] = {x[i] - mean, 0.0};
        weights = double(n);
    }
    fft_radix2(data);

    QList<double> power(lines + 1, 0.0);
    // Two Hann samples are both 0: nothing to scale, the spectrum stays 0.
    if (!(weights > 0))
        return power;
    for (qsizetype i = 1; i <= lines; ++i) {
        const double gain = i == n / 2 ? 1.0 : 2.0;
        const double scale = gain / weights;
        const double re = d[i].real();
        const double im = d[i].imag();
        power[i] = (re * re + im * im) * scale * scale;
    }
    return power;
}

} // namespace varn::gui::revscope
