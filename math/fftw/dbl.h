#pragma once

#include "math/math_export.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <atomic>
#include <complex>
#include <deque>
#include <vector>

namespace varn {
class analog_data;
class device;
} // namespace varn

namespace varn::math::fftw {

class sngl;

// Two-channel FFT engine and base of the two-channel kinds: one
// single-channel engine per source, both on one device, and a result computed
// from each pair of their frames.
//
// The device delivers a block to one engine after the other, so with several
// frames per block the first engine is frames ahead when the second starts.
// Each engine's frame is therefore kept (its result, newest spectrum and time
// frame) until the other engine has transformed the frame of the same index;
// the kind's update() then sees the two frames of one time span.
//
// Reconfiguration takes the device lock, so it never meets a delivery. The
// object owns its engines. Its signals, like its engines', are emitted on the
// delivering thread with the device lock and the output mutex held: every
// consumer in the views connects to them queued. Built on sources of two devices (or of none) it is
// invalid: it has no engines and its operations do nothing.
class VARN_MATH_EXPORT dbl : public QObject, public std::vector<double>
{
    Q_OBJECT
    Q_PROPERTY(QJsonArray data READ data NOTIFY changed)
    Q_PROPERTY(double acq_time READ acq_time CONSTANT)
    Q_PROPERTY(double resolution READ resolution CONSTANT)
    Q_PROPERTY(QObject* fft0 READ fft0_object CONSTANT)
    Q_PROPERTY(QObject* fft1 READ fft1_object CONSTANT)

public:
    // Engines given are configured with `config`; missing ones are created
    // as plain engines on their sources.
    dbl(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config, sngl* engine0 = nullptr,
        sngl* engine1 = nullptr);
    // Engines without sources, for set_source_0 / set_source_1.
    dbl(sngl* engine0, sngl* engine1, QJsonObject config);
    ~dbl() override;

    // Puts engine 0 on `source`; engine 1 follows onto the same channel
    // unless its source is already on the same device.
    void set_source_0(varn::analog_data* source, const QJsonObject& config);
    void set_source_1(varn::analog_data* source, const QJsonObject& config);
    varn::analog_data* source_0() const;
    varn::analog_data* source_1() const;
    sngl* fft0() const { return _fft[0].load(); }
    sngl* fft1() const { return _fft[1].load(); }
    // Whether two channels hang below one device.
    static bool same_device(const varn::analog_data* a, const varn::analog_data* b);

    virtual double resolution() const;
    virtual QJsonObject config();
    virtual QJsonArray parameter_keys();
    virtual QJsonObject parameter(const QString& key);
    virtual bool set_parameter(const QString& key, const QVariant& value);
    virtual void init(const QJsonObject& config);

    double acq_time() const;
    double frequency() const;
    size_t samples() const;
    double progress() const;
    int avg() const { return _avg.load(); }
    QJsonArray data() const;

Q_SIGNALS:
    void deleting();
    void changed();
    void finished();
    void progress_changed();
    void source_changed();
    void inited();

public Q_SLOTS:
    void start();
    void start(double delay);
    void stop();

protected:
    // One engine's frame as the engine left it.
    struct frame
    {
        size_t index = 0;
        // The engine's result after the frame.
        std::vector<double> result;
        // The frame's spectrum (empty for engines that do not transform).
        std::vector<std::complex<double>> spectrum;
        // The frame's samples before windowing.
        std::vector<double> samples;
    };

    // Sizes the result and restarts the pairing.
    virtual void init();
    // Combines the pair of frames of paired(0) and paired(1); runs on the
    // delivering thread with the device lock and the output mutex held.
    virtual void update() = 0;
    const frame& paired(int side) const { return _paired[side]; }

    enum frame_parts
    {
        result_part = 1,
        spectrum_part = 2,
        samples_part = 4,
    };
    // What of each frame update() reads.
    virtual int frame_parts() const { return result_part | spectrum_part | samples_part; }

    // The device, whose lock guards every reconfiguration.
    varn::device* common_device() const { return _device.load(); }

    // Stops the pairing for good; kinds call it first thing in their
    // destructors, so that no frame reaches a half-destroyed kind.
    void detach();

private Q_SLOTS:
    void fft_changed(int side);
    void fft_deleted(int side);
    void fft_progress_changed();
    void fft_inited();
    void device_deleted();

private:
    QObject* fft0_object() const;
    QObject* fft1_object() const;
    void connect_engines();
    void disconnect_engines();
    void watch(varn::device* d);
    void set_source(int side, varn::analog_data* source, const QJsonObject& config);
    // Runs `action` on both engines under the device lock, then init().
    template <class F>
    void restart(F action);
    // The frame the engine of `side` just made, paired when the other
    // engine has made the frame of the same index.
    void take_frame(int side, size_t index);
    void forget_frames();

    std::atomic<sngl*> _fft[2]{nullptr, nullptr};
    std::atomic<int> _avg{1};
    std::atomic<varn::device*> _device{nullptr};
    // An engine left alone when the other was deleted elsewhere; still ours.
    sngl* _orphan = nullptr;
    size_t _progress_count = 0;
    size_t _inited_count = 0;
    // Frames waiting for their partner, oldest first, per engine.
    std::deque<frame> _pending[2];
    // The index of the newest frame seen of each engine.
    size_t _last_index[2]{0, 0};
    frame _paired[2];
    bool _detached = false;
};

} // namespace varn::math::fftw
