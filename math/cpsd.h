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

// One-sided cross power spectral density conj(X)·Y of two channels, one
// engine each, averaged like `psd`. A frame counts only when both engines
// have taken the same number of samples and computed as many frames.
class VARN_MATH_EXPORT cpsd : public QObject, public spectrum_object<std::complex<double>>
{
    Q_OBJECT
    Q_PROPERTY(double frequency READ frequency WRITE set_frequency NOTIFY frequency_changed)
    Q_PROPERTY(double resolution READ resolution WRITE set_resolution NOTIFY resolution_changed)
    Q_PROPERTY(varn::math::fft::windows window READ window WRITE set_window NOTIFY window_changed)
    Q_PROPERTY(int lines READ lines WRITE set_lines NOTIFY lines_changed)
    Q_PROPERTY(double acq_time READ acq_time NOTIFY acq_time_changed)
    Q_PROPERTY(int average READ average WRITE set_average NOTIFY average_changed)

public:
    cpsd(varn::analog_data* first, varn::analog_data* second);
    cpsd(fft* first, fft* second);
    ~cpsd() override;

    double frequency() const;
    void set_frequency(double f);
    double resolution() const;
    void set_resolution(double r);
    int lines() const;
    void set_lines(int n);
    fft::windows window() const;
    void set_window(fft::windows w);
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
    // A frame from one engine (or neither): counted, then paired.
    bool frame_ready(const QObject* producer) override;
    void form_average() override;
    void announce_acquired(double percent) override;
    void announce_changed() override;
    void connect_engines();
    void cleanup();
    template <class F>
    void each_engine(F&& f) const
    {
        for (auto e : {_engine0, _engine1})
            if (e)
                f(e);
    }

    fft* _engine0 = nullptr;
    fft* _engine1 = nullptr;
    size_t _L = 0;
    bool _owns_engines = false;
    double _window_power = 1.0;
    // Written by each frame on the delivering thread.
    std::atomic<size_t> _cnt{0};
    // Frames received from each engine since the last init: a block of
    // several frames reaches the engines one after the other, so equal
    // sample counts alone would pair the first engine's last frame with each
    // of the second's.
    size_t _frames0 = 0;
    size_t _frames1 = 0;
};

} // namespace varn::math
