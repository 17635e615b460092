#pragma once

#include "math/fft.h"
#include "math/spectrum_ring.h"

#include <QtCore/QObject>

#include <atomic>
#include <vector>

namespace varn {
class analog_data;
} // namespace varn

namespace varn::math {

// One-sided power spectral density of one engine's frames, in unit² per Hz,
// averaged over the last `average` frames once that many have arrived.
class VARN_MATH_EXPORT psd : public QObject, public std::vector<double>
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
    int average() const { return _average; }
    void set_average(int n);
    double acq_time() const;
    double acq() const { return _acquired; }
    size_t cnt() const { return _cnt; }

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
    void stop_acq() { _enabled = false; }

protected:
    virtual void calculate();
    virtual void before_updating() {}
    virtual void after_updating() {}

private:
    void connect_engine();
    void cleanup();

    fft* _engine = nullptr;
    std::atomic<bool> _enabled{true};
    int _average = 8;
    double _acquired = 0.0;
    varn::analog_data* _source = nullptr;
    spectrum_ring<double> _ring;
    std::vector<double>* _out = nullptr;
    size_t _L = 0;
    bool _owns_engine = false;
    double _window_power = 1.0;
    size_t _cnt = 0;
};

// Mean square of an engine's window (1 without one): the power a density
// is divided by.
double window_power(const fft* engine);
// 2 / (N · fs · window power): the factor that turns |X|² into a one-sided
// density; 0 while the engine has no geometry.
double density_scale(const fft* engine, double window_power);

} // namespace varn::math
