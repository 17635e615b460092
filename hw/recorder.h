#pragma once

#include "hw/hw_export.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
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
// Two threads share the work. Blocks are walked frame by frame on the
// device's delivery thread, inside the device lock: the triggers, the count
// of frames, the limit and the fragment boundaries are decided there, and the
// values to write are queued in their order. Every file operation (opening,
// the header, the values, the sidecar copy of a fragment, closing) runs on
// the recorder's own writer thread, in the order it was queued, so that a
// slow disk never holds the device lock. `started`, `progress` and the
// `finished` of a recording that ends by itself come on the writer thread;
// a receiver connected directly must not take the device lock.
//
// Every `start` that returns true is followed by exactly one `finished`:
// when the limit is reached, when a file cannot be created or written, or
// when `stop` ends the recording (then on the thread that calls `stop`).
//
// A recording never overwrites a file and never leaves its folder: the file
// name is a plain name, and a name whose recording, sidecar or fragments
// exist gets a number in parentheses.
//
// A writer's virtual operations (`write_header`, `write`, `finish_writing`)
// run on the writer thread. A writer that overrides any of them stops the
// recording in its own destructor (clearing `_stop_on_destroy`), so that the
// writer thread is idle before the writer's part of the object is gone.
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
    // Waits until everything delivered so far has reached the file (or
    // been given up with its recording): a file read after this holds every
    // frame counted so far. Returns at once on the writer thread.
    void wait_written();

    // The text on one line: every control character and line break (CR LF
    // counting as one) becomes a blank, so that a name cannot add lines to
    // a text format.
    static QString single_line(const QString& text);

public Q_SLOTS:
    bool start(QJsonObject config);
    bool start(double time, QString comment, QString dir, QString file_name);
    void stop();
    // True while a file of the recording is open on the writer thread.
    bool is_writing() const { return _writing.load(); }
    double time() const;
    // The file being written (the current fragment), or "".
    QString path() const;

Q_SIGNALS:
    void started();
    void finished();
    void progress(double fraction);

protected:
    // One recorded channel as a file's head describes it.
    struct channel_head
    {
        QString name;
        double rate = 0.0;
    };
    // What the head of the file being written says: taken when the
    // recording's first file opens, so that a later change of a channel or
    // of the step cannot reach the middle of a recording.
    struct file_head
    {
        std::vector<channel_head> channels;
        // The rate of the written frames: the device's rate divided by the
        // step.
        double rate = 0.0;
        double device_rate = 0.0;
        int step = 1;
        QUuid id;
        // The recording's frame count when this file's head was written: 0
        // for the first file, the fragment's first frame for a fragment.
        uint64_t first_frame = 0;
    };

    // On the writer thread.
    virtual void write(double value);
    // A run of values, frames in order and channels in order within a
    // frame. The base hands each value to write(double); a writer whose
    // values are the base's float32 takes the run whole (write_floats).
    virtual void write_values(const double* values, size_t count);
    virtual void finish_writing(bool finish);
    virtual void write_header();

    // On the writer thread: the head of the file being written.
    const file_head& head() const { return _head; }
    QFile* file() const { return _file; }
    QDataStream* stream() const { return _stream; }
    // Hands the values `write` collected to the file; false when the file
    // refused them.
    bool flush_values();
    // What write(double) does for each of a run of values, in one pass.
    void write_floats(const double* values, size_t count);
    // A writer's own write to the file failed: the recording ends after the
    // work at hand, with one log line.
    void writing_failed() { _write_failed = true; }
    // Runs `operation` on the writer thread after everything queued so far
    // and returns its result.
    bool on_writer(const std::function<bool()>& operation);

    // The rate of the written frames: the device's rate divided by the
    // samples step; 0 without a device.
    double rate() const;
    // The recorded channels and their device, for a writer's constructor;
    // the delivery thread changes the list under the device lock.
    const std::vector<varn::analog_data*>& channels() const { return _channels; }
    varn::device* device() const { return _device.load(); }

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
    struct task;
    class writer_thread;

    bool read_trigger(const QJsonObject& config, trigger& t, bool& has_history, double& history) const;
    void set_prehistory(uint64_t frames);
    std::vector<double> history() const;
    // Delivery side, under the device lock.
    void open_file(varn::device* dev);
    void open_fragment(uint64_t index);
    void queue_values();
    void notice_writer_gave_up();
    // Writer side.
    void run(task& t);
    bool open(const QString& path);
    void give_up(uint64_t recording, const QString& message);
    void set_current_path(const QString& path);

    // Delivery side: guarded by the device lock.
    uint64_t _fragment_length = 0;
    uint64_t _to_write = 0;
    std::vector<double> _prehistory;
    size_t _ring_index = 0;
    QString _extension;
    QJsonObject _device_description;
    uint64_t _prehistory_length = 0;
    trigger _start_trigger;
    trigger _stop_trigger;
    QUuid _id;
    std::vector<varn::analog_data*> _channels;
    std::vector<channel_head> _channel_heads;
    QString _path;
    double _time = 0.0;
    double _fragment_time = 0.0;
    std::vector<double> _previous;
    // The number of the current recording, and whether its file is open as
    // far as the frames are concerned.
    uint64_t _recording = 0;
    bool _open = false;
    // Values of the block being walked, not yet queued.
    std::vector<double> _values_of_block;

    // Writer side: only the writer thread touches these.
    QDataStream* _stream = nullptr;
    QFile* _file = nullptr;
    file_head _head;
    QString _first_path;
    std::vector<float> _values;
    bool _write_failed = false;

    // Shared between the threads.
    std::atomic<uint64_t> _samples{0};
    std::atomic<uint64_t> _creation_time{0};
    std::atomic<bool> _armed{false};
    std::atomic<int> _samples_step{1};
    std::atomic<varn::device*> _device{nullptr};
    // The device's rate when the recording last started, so that `time`
    // still answers after the device is gone.
    std::atomic<double> _device_rate{0.0};
    std::atomic<bool> _writing{false};
    // The number of the last recording the writer gave up (a file it could
    // not create or write): its queued work is dropped, and the delivery
    // side stops counting for it at its next block.
    std::atomic<uint64_t> _given_up{0};
    mutable std::mutex _path_mutex;
    QString _current_path;
    std::unique_ptr<writer_thread> _writer;
};

} // namespace varn::hw
