#pragma once

#include "math/fft.h"
#include "math/spectrum_object.h"

#include <QtCore/QObject>

#include <atomic>
#include <vector>

namespace varn {
class analog_data;
} // namespace varn

namespace varn::math {

// One-sided power spectral density of one engine's frames, in unit² per Hz,
// averaged over the last `average` frames once that many have arrived.
class VARN_MATH_EXPORT psd : public QObject, public spectrum_object<double>
{
    Q_OBJECT
    Q_PROPERTY(double frequency READ frequency WRITE set_frequency NOTIFY frequency_changed)
    Q_PROPERTY(double resolution READ resolution WRITE set_resolution NOTIFY resolution_changed)
    Q_PROPERTY(varn::math::fft::windows window READ window WRITE set_window NOTIFY window_changed)
    Q_PROPERTY(int lines READ lines WRITE set_lines NOTIFY lines_changed)
    Q_PROPERTY(double acq_time READ acq_time NOTIFY acq_time_changed)
    Q_PROPERTY(int average READ average WRITE set_average NOTIFY average_changed)

public:
    // With an engine of its own on the source.
    explicit psd(varn::analog_data* source);
    // On an engine it shares and does not own.
    explicit psd(fft* engine);
    ~psd() override;

    double frequency() const;
    void set_frequency(double f);
    double resolution() const;
    void set_resolution(double r);
    int lines() const;
    void set_lines(int n);
    fft::windows window() const;
    void set_window(fft::windows w);
    size_t samples() const;
    varn::analog_data* ad() const { return _source; }
    int average() const { return average_count(); }
    void set_average(int n);
    double acq_time() const;
    double acq() const { return acquired_percent(); }
    size_t cnt() const { return _cnt.load(); }

Q_SIGNALS:
    void frequency_changed();
    void resolution_changed();
    void window_changed();
    void lines_changed();
    void acq_time_changed();
    void average_changed();
    void initialized();
    void changed();
    void acquired(double percent);
    void deleting();
    void progress(double fraction);

public Q_SLOTS:
    void data_changed();
    void init();
    void stop_acq() { stop(); }

protected:
    void calculate() override;
    void before_updating() override {}
    void after_updating() override {}

private:
    bool frame_ready(const QObject* producer) override;
    void form_average() override;
    void announce_acquired(double percent) override;
    void announce_changed() override;
    void connect_engine();
    void cleanup();

    fft* _engine = nullptr;
    size_t _L = 0;
    bool _owns_engine = false;
    double _window_power = 1.0;
    // Written by each frame on the delivering thread.
    std::atomic<size_t> _cnt{0};
};

// Mean square of an engine's window (1 without one): the power a density
// is divided by.
double window_power(const fft* engine);
// 2 / (N · fs · window power): the factor that turns X*·Y of a line into a
// one-sided density; 0 while the engine has no geometry. The two ends of the
// spectrum (fft::spectrum_end) take half of it.
double density_scale(const fft* engine, double window_power);

} // namespace varn::math
