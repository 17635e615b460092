#pragma once

#include "hw/hw_export.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

class QDataStream;
class QDateTime;
class QFile;

namespace varn {
class analog_data;
class device;
} // namespace varn

namespace varn::hw {

// Records channels of one device into files. The base owns everything that
// does not depend on the format: the device connection, start and stop
// triggers, the prehistory ring, the time limit, fragments, unique file
// names and the sidecar written beside each recording; a writer supplies the
// header, the values and the end of a file.
//
// Blocks are walked frame by frame on the device's delivery thread, inside
// the device lock. `start`, `stop` and the other calls of the owner take the
// same lock, so they never interleave with a block.
//
// A recording never overwrites a file and never leaves its folder: the file
// name is a plain name, and a name whose recording, sidecar or fragments
// exist gets a number in parentheses.
class VARN_HW_EXPORT recorder : public QObject
{
    Q_OBJECT

public:
    static constexpr uint64_t unlimited = std::numeric_limits<uint64_t>::max();

    recorder(const std::vector<varn::analog_data*>& channels, double prehistory_seconds, QString extension,
             QObject* parent = nullptr);
    ~recorder() override;

    virtual bool set_creation_time(const QDateTime& time);

    // Frames counted since the current recording began writing, prehistory
    // included.
    uint64_t samples() const { return _samples.load(); }
    // Milliseconds since the epoch: when the first file of the recording
    // was created.
    uint64_t creation_time() const { return _creation_time.load(); }
    const QUuid& id() const { return _id; }
    // Only every step-th frame is written.
    void set_samples_step(int step);

public Q_SLOTS:
    bool start(QJsonObject config);
    bool start(double time, QString comment, QString dir, QString file_name);
    void stop();
    bool is_writing() const { return _writing.load(); }
    double time() const;
    // The file being written (the current fragment), or "".
    QString path() const;

Q_SIGNALS:
    void started();
    void finished();
    void progress(double fraction);

protected:
    virtual void write(double value);
    virtual void finish_writing(bool finish);
    virtual void write_header();
    virtual void write_history();

    // The rate of the written frames: the device's rate divided by the
    // samples step; 0 without a device.
    double rate() const;
    int samples_step() const { return _samples_step.load(); }
    // The recorded channels and their device, for a writer's header.
    const std::vector<varn::analog_data*>& channels() const { return _channels; }
    varn::device* device() const { return _device.load(); }
    QFile* file() const { return _file; }
    QDataStream* stream() const { return _stream; }
    // Hands the values `write` collected to the file; false when the file
    // refused them.
    bool flush_values();
    // The device lock, for a writer's own calls from its owner.
    void lock_device();
    void unlock_device();

    // Cleared by a writer whose destructor stops the recording itself, so
    // that its own finish_writing completes the file.
    bool _stop_on_destroy = true;

private Q_SLOTS:
    void device_recieved_data();
    void reset_device();

private:
    struct trigger
    {
        double level = 0.0;
        uint64_t history = 0;
        int channel = 0;
        bool enabled = false;
        bool front = false;
        bool fires(double previous, double value) const;
    };

    bool read_trigger(const QJsonObject& config, trigger& t, bool& has_history, double& history) const;
    void set_prehistory(uint64_t frames);
    void open_file();
    bool open_fragment(uint64_t index);
    bool open(const QString& path);
    void set_current_path(const QString& path);

    std::atomic<uint64_t> _samples{0};
    uint64_t _fragment_length = 0;
    uint64_t _to_write = 0;
    std::vector<double> _prehistory;
    size_t _ring_index = 0;
    QString _extension;
    QJsonObject _device_description;
    uint64_t _prehistory_length = 0;
    trigger _start_trigger;
    trigger _stop_trigger;
    std::atomic<uint64_t> _creation_time{0};
    QUuid _id;
    std::vector<varn::analog_data*> _channels;
    QDataStream* _stream = nullptr;
    QFile* _file = nullptr;
    QString _path;
    double _time = 0.0;
    double _fragment_time = 0.0;
    std::atomic<bool> _armed{false};
    std::vector<double> _previous;
    std::atomic<int> _samples_step{1};
    std::atomic<varn::device*> _device{nullptr};

    // The device's rate when the recording last started, so that `time`
    // still answers after the device is gone.
    std::atomic<double> _device_rate{0.0};
    std::atomic<bool> _writing{false};
    mutable std::mutex _path_mutex;
    QString _current_path;
    std::vector<float> _values;
    bool _write_failed = false;
};

} // namespace varn::hw
