#pragma once

#include "core/device_lock.h"
#include "math/math_export.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <atomic>
#include <complex>
#include <deque>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace varn {
class analog_data;
}

namespace varn::math {
class filter_iir;
class resampler;
} // namespace varn::math

namespace varn::math::fftw {

class plan;

// Single-channel FFT engine and base of the spectrum kinds: the source
// channel runs through a hidden elliptic low-pass, is decimated by an integer
// ratio, cut into frames of N samples (the last Z of them zeros) that overlap,
// windowed and transformed; the newest `avg` spectra are kept, and a kind's
// update() turns them into the result vector.
//
// Blocks arrive on the delivering thread inside the source's device lock;
// the engine then takes the output mutex that every engine shares with the
// shared output buffer. Every reconfiguration takes the device lock first and
// the output mutex second, the order a delivery holds them in. Signals are
// emitted with both held: directly connected receivers must not call an
// operation that reconfigures the engine. Every consumer in the views
// connects to them queued (Qt::QueuedConnection), so that it runs on its own
// thread with neither held and never stalls a delivery; only the engines'
// own machinery (a two-channel engine pairing its frames) connects directly.
//
// An engine constructed on a source that may be delivering is built with
// make_child (core/make_child.h), which holds the device lock until the kind's
// constructor has run; every kind's destructor calls detach() first.
class VARN_MATH_EXPORT sngl : public QObject, public std::vector<double>
{
    Q_OBJECT
    Q_PROPERTY(QJsonArray data READ data NOTIFY changed)
    Q_PROPERTY(QJsonArray real READ real NOTIFY changed)
    Q_PROPERTY(QJsonArray imag READ imag NOTIFY changed)
    Q_PROPERTY(QJsonArray input_data READ buffer CONSTANT)
    Q_PROPERTY(QJsonArray win_buffer READ win_buffer CONSTANT)
    Q_PROPERTY(double acq_time READ acq_time CONSTANT)
    Q_PROPERTY(uint acq_samples READ acq_source_samples CONSTANT)
    Q_PROPERTY(double resolution READ resolution WRITE set_res NOTIFY res_changed)
    Q_PROPERTY(varn::math::filter_iir* filter READ filter CONSTANT)

public:
    // The longest spectrum the settings offer, and the frame that gives it;
    // every way of setting a frame length is held to it, and the shared
    // output buffer holds a whole frame of it.
    static constexpr size_t max_lines = 1000000;
    static constexpr size_t max_frame_length = 2 * max_lines;

    // Serialises every transform and every reconfiguration of every engine.
    static std::mutex using_out_mutex;
    // Output of every engine's forward transform and work area of the
    // envelope kind; used only while using_out_mutex is held.
    static std::complex<double> _out[max_frame_length];

    sngl(varn::analog_data* source, QJsonObject config);
    sngl();
    ~sngl() override;

    // Moves the engine to another source (null: none) and applies `config`.
    void set_source(varn::analog_data* source, const QJsonObject& config);
    varn::analog_data* source() const;

    virtual void init(const QJsonObject& config);
    virtual QJsonObject config();
    virtual double resolution() const;
    virtual QJsonArray parameter_keys();
    virtual QJsonObject parameter(const QString& key);
    virtual bool set_parameter(const QString& key, const QVariant& value);

    double frequency() const { return _frequency.load(); }
    // Lines: N / 2.
    size_t samples() const { return _frame_length.load() / 2; }
    // Data samples per frame: N − Z (0 before a layout).
    size_t frame_samples() const;
    size_t frame_length() const { return _frame_length.load(); }
    size_t zeros() const { return _zeros.load(); }
    size_t ratio() const { return _ratio.load(); }
    int avg() const { return int(_avg.load()); }
    double overlap() const { return _overlap.load(); }
    size_t overlap_samples() const { return _overlap_samples.load(); }
    int window() const { return _window.load(); }
    double decay() const { return _decay.load(); }
    bool single_shot() const { return _single_shot.load(); }
    size_t delay() const { return _delay.load(); }
    double beta() const { return _beta.load(); }
    // Frames transformed since the last start or layout change; read on the
    // delivering thread or under the device lock.
    size_t frame_count() const { return _count; }
    double progress() const;
    // Decimated samples needed for a full average.
    double acq_samples() const;
    double acq_time() const;

    QJsonArray data() const;
    QJsonArray real() const;
    QJsonArray imag() const;
    QJsonArray buffer() const;
    QJsonArray win_buffer() const;
    void get_buffer(std::back_insert_iterator<std::vector<double>> out) const;
    void get_data(std::back_insert_iterator<std::vector<std::complex<double>>> out) const;
    void get_ffts(std::back_insert_iterator<std::list<std::vector<std::complex<double>>>> out) const;

    void set_freq(double value);
    void set_res(double value);

Q_SIGNALS:
    void deleting();
    void changed();
    void finished();
    void freq_changed();
    void res_changed();
    void samples_changed();
    void progress_changed();
    void source_changed();
    void inited();

public Q_SLOTS:
    void start();
    void start(double delay);
    void stop();
    bool is_running() const { return _running.load(); }
    // Frees the buffers; the engine ignores blocks until it is started or
    // laid out again.
    void purge();

protected:
    // Device lock of the source, then the output mutex, for the lifetime of
    // the guard (nothing without a source).
    class VARN_MATH_EXPORT locked
    {
    public:
        explicit locked(const sngl* engine);

    private:
        device_lock _device;
        std::lock_guard<std::mutex> _output;
    };

    // Recomputes the frame layout.
    virtual void init();
    // Turns the stored spectra into the result; runs with the output mutex
    // held.
    virtual void update();
    // Runs between the transform and the storing of its output.
    virtual void preprocess();
    virtual void do_fft();

    // Stops deliveries to this engine for good; kinds call it first thing in
    // their destructors, so that no block reaches a half-destroyed kind.
    void detach();

    // The newest spectra, oldest first; read with the output mutex held.
    const std::deque<std::vector<std::complex<double>>>& spectra() const { return _spectra; }
    // N values: the windowed frame followed by zeros.
    std::vector<double>& transform_input() { return _input; }
    // One frame of frame_samples() decimated samples, collected: windowed,
    // transformed, stored and made into the result; with the output mutex
    // held.
    void transform(const double* frame);
    // The forward transform of the transform input into _out.
    void forward();
    // The source's reference level, or the last one known without a source.
    double reference() const;

    // Helpers of the kinds' own options.
    // Recomputes the result from the stored spectra and announces it.
    void refresh();
    // Stores the int under `key` or `alias` of a configuration, where given.
    static void read_option(const QJsonObject& config, const QString& key, const QString& alias,
                            std::atomic<int>& field);
    // An int in lo … hi, or -1 for anything else.
    static int option_value(const QVariant& value, int lo, int hi);
    // The engine's keys with a kind's own inserted before the last one.
    static QJsonArray with_keys(QJsonArray keys, const QStringList& own);

private Q_SLOTS:
    void data_recieved();
    void reset_filter();

private:
    varn::math::filter_iir* filter() const { return _filter.load(); }
    uint acq_source_samples() const;
    // Real or imaginary parts of the newest stored spectrum.
    QJsonArray newest_part(bool imaginary) const;
    // The layout under both locks; signals as it changes things.
    void layout();
    void build_window();
    void restart();
    // Transforms the full frame buffer and keeps its overlap.
    void complete_frame();

    std::vector<double> _frame;
    std::vector<double> _last_frame;
    std::atomic<double> _frequency{1000.0};
    std::atomic<double> _resolution{1.0};
    std::atomic<double> _overlap{0.0};
    std::atomic<size_t> _overlap_samples{0};
    std::atomic<int> _window{0};
    std::atomic<double> _beta{1.0};
    std::atomic<size_t> _zeros{0};
    std::atomic<size_t> _ratio{1};
    std::atomic<bool> _single_shot{false};
    std::atomic<bool> _running{true};
    std::atomic<size_t> _delay{0};
    size_t _input_count = 0;
    std::vector<double> _window_values;
    std::atomic<double> _decay{1.0};
    resampler* _resampler;
    std::atomic<size_t> _avg{1};
    std::atomic<varn::math::filter_iir*> _filter{nullptr};
    std::deque<std::vector<std::complex<double>>> _spectra;
    std::vector<double> _input;
    std::atomic<size_t> _frame_length{2000};
    size_t _count = 0;
    std::unique_ptr<plan> _forward;
    mutable std::atomic<double> _reference{0.0};
    bool _detached = false;
};

} // namespace varn::math::fftw
