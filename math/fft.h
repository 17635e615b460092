#pragma once

#include "math/math_export.h"

#include <QtCore/QObject>

#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace varn {
class analog_data;
class device;
} // namespace varn

namespace varn::math {

class filter_iir;
namespace fftw {
class plan;
} // namespace fftw

// Frame engine of the classic spectrum objects: a hidden elliptic low-pass
// on the source, decimation by an integer factor so that the band 0 ..
// frequency() fits under the decimated Nyquist limit, frames of
// 1 / resolution seconds, a window and one real-to-complex transform per
// full frame. The vector holds the unnormalised transform of the last frame;
// line k lies at k · resolution() Hz (without zero padding).
//
// The low-pass is flat to nine tenths of the band and keeps whatever the
// decimation would fold onto a displayed line at least 75 dB down; the top
// tenth of the band rolls off.
//
// Nothing is built while the source has no rate: blocks are then ignored.
class VARN_MATH_EXPORT fft : public QObject, public std::vector<std::complex<double>>
{
    Q_OBJECT

public:
    enum windows
    {
        rectangular = 0,
        cosine = 1,
        hann = 2,
        bartlett_hann = 3,
        hamming = 4,
        blackman = 5,
        blackman_harris = 6,
        flattop = 7,
        half_rect = 8,
    };
    Q_ENUM(windows)

    // A frame never holds more source samples than this; finer resolutions
    // are refused.
    static constexpr double max_frame = 16777216.0;

    explicit fft(varn::analog_data* source);
    ~fft() override;

    void set_frequency(double f);
    void set_resolution(double r);
    void set_lines(int n);
    void set_overlap(int v);
    void set_window(windows w);
    void set_zero_padding_coef(double c);

    double frequency() const { return _frequency; }
    double resolution() const { return _resolution; }
    int lines() const { return _lines; }
    windows window() const { return _window; }
    double overlap() const { return _overlap; }
    double fs() const { return _decimated_rate; }
    size_t samples() const { return _samples.load(); }
    int size() const { return _size; }
    size_t size_all() const;
    // Length of the transform: the frame and its zero padding.
    size_t transform_length() const;
    double acq_time() const;
    varn::analog_data* ad() const;
    const std::vector<double>* window_data() const;
    uint32_t decimation() const { return _factor; }
    size_t frame_samples() const { return _F; }
    size_t frame_length() const { return _N; }

    // The value of window `w` at sample l of a frame of n, with the
    // window's amplitude factor: an on-bin sine reads its amplitude with the
    // rectangular window and 1.035 times it with the others (half_rect
    // aside).
    static double window_value(windows w, size_t l, size_t n);

    // Line k of a one-sided spectrum as an amplitude: |x| over half the
    // frame length n; the two ends (line 0, and line m / 2 of an even
    // transform of length m) over the whole of it. Every line then reads the
    // amplitude of its component, whatever the band.
    static double amplitude(std::complex<double> x, size_t k, size_t n, size_t m);
    // Whether line k is one of the two ends of the one-sided spectrum of a
    // transform of length m, which stand for one line each, not two.
    static bool spectrum_end(size_t k, size_t m) { return k == 0 || (m % 2 == 0 && 2 * k == m); }
    // The same for line k of the result.
    double line_amplitude(size_t k) const;

    void init();

Q_SIGNALS:
    void frequency_changed();
    void resolution_changed();
    void window_changed();
    void lines_changed();
    void overlap_changed();
    void initialized();
    void changed();
    void deleting();
    void progress(double fraction);

private Q_SLOTS:
    virtual void data_changed();
    virtual void set_rate(double value);

public Q_SLOTS:
    void reset_ad();

private:
    double rate() const;
    void lock() const;
    void unlock() const;
    void adcopy(size_t count);
    void calc();
    void cleanup();
    void decimate();
    // Designs the pre-filter for the current geometry.
    void tune_prefilter();

    filter_iir* _filter = nullptr;
    std::atomic<size_t> _samples{0};
    double _frequency = 0.0;
    double _resolution = 10.0;
    windows _window = rectangular;
    int _lines = 20;
    int _overlap = 0;
    size_t _N = 0;
    size_t _bins = 0;
    int _size = 0;
    double _decimated_rate = 0.0;
    double _half_decimated_rate = 0.0;
    uint32_t _factor = 1;
    size_t _F = 0;
    std::vector<double> _window_buffer;
    std::vector<double> _frame;
    size_t _fill = 0;
    size_t _overlap_samples = 0;
    std::vector<double> _input;
    // Planned once per layout: planning per frame would run under the
    // device lock and FFTW's process-wide planner lock.
    std::unique_ptr<fftw::plan> _plan;
    varn::device* _device = nullptr;
    double _zero_padding = 0.0;
};

} // namespace varn::math
