#pragma once

#include "math/fftw/dbl.h"

#include <atomic>
#include <vector>

namespace varn::math::fftw {

// Correlation of the time signals of two channels of one device: both are
// cut into frames of n samples ("time" seconds, no decimation) by engines
// that do not transform, and each pair of frames gives the correlation at
// lags 0 … n − 1, resolution() seconds apart.
class VARN_MATH_EXPORT corr : public dbl
{
    Q_OBJECT

public:
    enum modes
    {
        linear = 0,
        circular = 1,
    };
    Q_ENUM(modes)
    enum normalizations
    {
        sum = 0,
        record_length = 1,
        overlap_length = 2,
        coefficient = 3,
    };
    Q_ENUM(normalizations)

    // Reads "time" (frame length in seconds, default 1), "correlation_mode",
    // "normalization" and "subtract_mean" besides the engines' keys.
    corr(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config);
    ~corr() override;

    size_t n() const { return _n.load(); }
    modes mode() const { return modes(_mode.load()); }
    normalizations normalization() const { return normalizations(_normalization.load()); }
    bool subtract_mean() const { return _subtract_mean.load(); }

    double resolution() const override;
    QJsonObject config() override;
    QJsonArray parameter_keys() override;
    QJsonObject parameter(const QString& key) override;
    bool set_parameter(const QString& key, const QVariant& value) override;
    void init(const QJsonObject& config) override;

    // Value i is the correlation of x shifted back by i samples against y,
    // i = 0 … x.size() − 1, computed by FFT. Linear correlation pads both to
    // x.size() + y.size() − 1; circular needs equal lengths.
    //
    // `sum` leaves the lag products summed; `record_length` divides by the
    // longer length; `overlap_length` by the number of overlapping samples;
    // `coefficient` gives the correlation coefficient of the two overlapping
    // windows (Pearson's with subtract_mean, the cosine without), NaN where a
    // window carries no energy. subtract_mean removes each whole signal's
    // mean first.
    //
    // Empty input gives an empty result. Throws std::invalid_argument for a
    // circular correlation of unequal lengths, std::length_error for lengths
    // FFTW cannot take, std::runtime_error when no plan can be made.
    // Reentrant: everything it uses is its own.
    static std::vector<double> calculate(std::vector<double> x, std::vector<double> y, bool circular,
                                         int normalization, bool subtract_mean);

protected:
    void init() override;
    void update() override;
    int frame_parts() const override { return samples_part; }

private:
    bool set_option(const QString& key, const QVariant& value);

    std::atomic<size_t> _n{1};
    std::atomic<int> _mode{linear};
    std::atomic<int> _normalization{sum};
    std::atomic<bool> _subtract_mean{false};
    // Set while the object reconfigures; frames are not correlated then.
    std::atomic<bool> _busy{false};
};

} // namespace varn::math::fftw
