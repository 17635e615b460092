#pragma once

#include "math/fft.h"
#include "math/spectrum_object.h"

#include <QtCore/QObject>

#include <atomic>
#include <complex>
#include <vector>

namespace varn {
class analog_data;
} // namespace varn

namespace varn::math {

// Real cepstrum of one channel, one per frame of its engine: the inverse
// transform of the log amplitude spectrum. Value n lies at quefrency
// n / (size() · resolution) seconds.
class VARN_MATH_EXPORT ceps : public QObject, public spectrum_object<double>
{
    Q_OBJECT
    Q_PROPERTY(double time READ time WRITE set_time NOTIFY time_changed)
    Q_PROPERTY(double frequency READ frequency WRITE set_frequency NOTIFY frequency_changed)
    Q_PROPERTY(varn::math::fft::windows window READ window WRITE set_window NOTIFY window_changed)

public:
    // Lines this far below the strongest one are lifted to it, so that
    // an empty line gives a finite logarithm.
    static constexpr double floor_ratio = 1e-10;

    explicit ceps(varn::analog_data* source);
    ~ceps() override;

    double frequency() const;
    void set_frequency(double f);
    fft::windows window() const;
    void set_window(fft::windows w);
    size_t samples() const;
    double time() const;
    void set_time(double t);
    varn::analog_data* ad() const { return _source; }

Q_SIGNALS:
    void time_changed();
    void frequency_changed();
    void window_changed();
    void initialized();
    void changed();
    void acquired(double percent);
    void deleting();
    void progress(double fraction);

public Q_SLOTS:
    void init();
    void stop_acq() { stop(); }

protected:
    void calculate() override;
    void before_updating() override {}
    void after_updating() override {}

private Q_SLOTS:
    virtual void data_changed();
    virtual void set_rate(double) {}

private:
    // One cepstrum per frame: nothing to average, no filling to report.
    void form_average() override {}
    void announce_changed() override;
    void cleanup();

    fft* _engine = nullptr;
    double _time = 0.0;
    std::vector<std::complex<double>> _log_spectrum;
    size_t _L = 0;
};

} // namespace varn::math
