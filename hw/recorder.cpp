#include "hw/recorder.h"

#include "hw/plain_name.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"

#include <QtCore/QDataStream>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <new>
#include <thread>

namespace varn::hw {

namespace {

const QString tag = QStringLiteral("recorder");

// Values collected before they go to the file in one piece.
constexpr size_t values_per_write = size_t(1) << 16;

// Values the delivery may queue ahead of the disk (64 MiB of doubles)
// before it waits for the writer; it waits at most a second per block, so a
// receiver of the writer's signals that takes the device lock slows the
// delivery down but never locks it up.
constexpr size_t max_queued_values = size_t(8) << 20;
constexpr auto max_queue_wait = std::chrono::seconds(1);

// Seconds at a rate to frames, halves away from zero; 0 for anything that is
// not a positive count, and clamped far below overflow.
uint64_t to_frames(double seconds, double rate)
{
    const double f = std::round(seconds * rate);
    if (!(f > 0.0))
        return 0;
    return uint64_t(std::min(f, 9.0e18));
}

// The state object of a channel, with its parents' objects nested up to the
// child of the device.
QJsonObject state_of(data_model_node* node, const data_model_node* root)
{
    QJsonObject state;
    node->get_state(state);
    auto parent = node->parent_node();
    if (parent && parent != root)
        state[QStringLiteral("parent")] = state_of(parent, root);
    return state;
}

#ifdef Q_OS_WIN
constexpr auto name_case = QRegularExpression::CaseInsensitiveOption;
#else
constexpr auto name_case = QRegularExpression::NoPatternOption;
#endif

// True when the recording `stem`.`extension` would meet any file of its
// family: the recording, its sidecar, a fragment or a fragment's sidecar.
bool family_taken(const QStringList& entries, const QString& stem, const QString& extension)
{
    const QRegularExpression family(QStringLiteral("^%1(\\.\\d{4,})?\\.%2(\\.info)?$")
                                        .arg(QRegularExpression::escape(stem), QRegularExpression::escape(extension)),
                                    name_case);
    return std::any_of(entries.begin(), entries.end(), [&](const QString& e) { return family.match(e).hasMatch(); });
}

bool finite_non_negative(double v)
{
    return std::isfinite(v) && v >= 0.0;
}

} // namespace

// One piece of the writer's work, queued by the delivery (or by the owner)
// and run on the writer thread in the order queued.
struct recorder::task
{
    enum class kind
    {
        open,     // the recording's first file: head, then `values` (the history)
        fragment, // the next file of the recording, from `head.first_frame` on
        values,   // values of the open file
        progress, // the progress of a block
        finish,   // the end of the recording
        call,     // an operation of the owner
    };
    kind what = kind::values;
    uint64_t recording = 0;
    QString path;
    file_head head;
    std::vector<double> values;
    double fraction = 0.0;
    // For a finish queued by `stop`: set when the task ended the recording,
    // so that `stop` announces it on its own thread.
    std::shared_ptr<std::atomic<bool>> ended_by_stop;
    std::function<void()> call;
};

// The thread that does a recorder's file work, and the queue that feeds it.
class recorder::writer_thread
{
public:
    explicit writer_thread(recorder* owner)
        : _owner(owner)
        , _thread([this] { loop(); })
    {
    }

    // Everything queued is done before the thread ends.
    ~writer_thread()
    {
        {
            std::lock_guard lock(_mutex);
            _quit = true;
        }
        _changed.notify_all();
        _thread.join();
    }

    bool on_this_thread() const { return std::this_thread::get_id() == _thread.get_id(); }

    void push(task t)
    {
        std::unique_lock lock(_mutex);
        if (!t.values.empty() && !on_this_thread())
            _changed.wait_for(lock, max_queue_wait, [&] { return _queued_values < max_queued_values; });
        _queued_values += t.values.size();
        _tasks.push_back(std::move(t));
        ++_pushed;
        _changed.notify_all();
    }

    void wait_done()
    {
        if (on_this_thread())
            return;
        std::unique_lock lock(_mutex);
        const uint64_t ticket = _pushed;
        _changed.wait(lock, [&] { return _done >= ticket; });
    }

    // A buffer for the next block's values, with the room an earlier block
    // left in it.
    std::vector<double> spare()
    {
        std::lock_guard lock(_mutex);
        if (_spare.empty())
            return {};
        auto v = std::move(_spare.back());
        _spare.pop_back();
        return v;
    }

private:
    void loop()
    {
        std::unique_lock lock(_mutex);
        while (true) {
            _changed.wait(lock, [&] { return !_tasks.empty() || _quit; });
            if (_tasks.empty())
                return;
            task t = std::move(_tasks.front());
            _tasks.pop_front();
            const size_t values = t.values.size();
            lock.unlock();
            _owner->run(t);
            lock.lock();
            _queued_values -= values;
            if (t.values.capacity() > 0 && _spare.size() < 2) {
                t.values.clear();
                _spare.push_back(std::move(t.values));
            }
            ++_done;
            _changed.notify_all();
        }
    }

    recorder* const _owner;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<task> _tasks;
    std::vector<std::vector<double>> _spare;
    uint64_t _pushed = 0;
    uint64_t _done = 0;
    size_t _queued_values = 0;
    bool _quit = false;
    std::thread _thread;
};

recorder::recorder(const std::vector<varn::analog_data*>& channels, double prehistory_seconds, QString extension,
                   QObject* parent)
    : QObject(parent)
    , _extension(extension)
    , _writer(std::make_unique<writer_thread>(this))
{
    varn::device* dev = nullptr;
    for (auto c : channels)
        if (c) {
            dev = c->root();
            break;
        }
    if (!dev) {
        logger::warning(tag, QStringLiteral("nothing record"));
        return;
    }
    // The device may be delivering: the recorder joins it between blocks.
    device_lock lock(dev);
    QJsonArray states;
    for (auto c : channels) {
        if (!c || c->root() != dev)
            continue;
        states.append(state_of(c, dev));
        _channels.push_back(c);
        _previous.push_back(0.0);
        connect(c, &data_model_node::deleting, this, &recorder::stop, Qt::DirectConnection);
    }
    _device_description = QJsonObject{
        {QStringLiteral("name"), dev->name()},
        {QStringLiteral("rate"), dev->rate()},
        {QStringLiteral("channels"), states},
    };
    _device_rate.store(dev->rate());
    if (finite_non_negative(prehistory_seconds))
        set_prehistory(to_frames(prehistory_seconds, dev->rate()));
    _device.store(dev);
    connect(dev, &varn::device::recieved_data, this, &recorder::device_recieved_data, Qt::DirectConnection);
    connect(dev, &data_model_node::deleting, this, &recorder::reset_device, Qt::DirectConnection);
}

recorder::~recorder()
{
    if (_stop_on_destroy)
        stop();
    // A block may follow the stop; it must not reach a recorder in pieces.
    if (auto dev = _device.load()) {
        device_lock lock(dev);
        disconnect(dev, nullptr, this, nullptr);
    }
    // Whatever is still queued is done before the members it uses go.
    _writer.reset();
    delete _stream;
    delete _file;
}

bool recorder::set_creation_time(const QDateTime&)
{
    return false;
}

void recorder::set_samples_step(int step)
{
    if (step >= 1)
        _samples_step.store(step);
    else
        logger::warning(tag, tr("samples step %1 refused, %2 kept").arg(step).arg(_samples_step.load()));
}

double recorder::rate() const
{
    auto dev = _device.load();
    return dev ? dev->rate() / double(_samples_step.load()) : 0.0;
}

double recorder::time() const
{
    auto dev = _device.load();
    const double r = dev ? dev->rate() : _device_rate.load();
    return double(_samples.load()) / r;
}

QString recorder::path() const
{
    std::lock_guard lock(_path_mutex);
    return _current_path;
}

void recorder::set_current_path(const QString& path)
{
    std::lock_guard lock(_path_mutex);
    _current_path = path;
}

void recorder::wait_written()
{
    _writer->wait_done();
}

bool recorder::on_writer(const std::function<bool()>& operation)
{
    if (_writer->on_this_thread())
        return operation();
    auto result = std::make_shared<std::atomic<bool>>(false);
    task t;
    t.what = task::kind::call;
    t.call = [operation, result] { result->store(operation()); };
    _writer->push(std::move(t));
    _writer->wait_done();
    return result->load();
}

QString recorder::single_line(const QString& text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : line) {
        const char16_t u = c.unicode();
        // Control characters, and with them every line break a reader may
        // split at: LF, VT, FF, CR, the file/group/record separators, NEL
        // and the Unicode line and paragraph separators.
        if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return line;
}

bool recorder::start(double time, QString comment, QString dir, QString file_name)
{
    return start(QJsonObject{
        {QStringLiteral("dir"), dir},
        {QStringLiteral("file_name"), file_name},
        {QStringLiteral("comment"), comment},
        {QStringLiteral("time"), time},
    });
}

bool recorder::read_trigger(const QJsonObject& config, trigger& t, bool& has_history, double& history) const
{
    t = trigger();
    if (config.isEmpty())
        return true;
    t.enabled = true;
    t.channel = config.value(QStringLiteral("channel")).toInt();
    t.level = config.value(QStringLiteral("level")).toDouble();
    t.front = config.value(QStringLiteral("front")).toBool();
    has_history = config.contains(QStringLiteral("history"));
    history = config.value(QStringLiteral("history")).toDouble();
    if (t.channel < 0 || size_t(t.channel) >= _channels.size()) {
        logger::warning(tag, tr("trigger channel %1 is not a recorded channel").arg(t.channel));
        return false;
    }
    if (!finite_non_negative(history)) {
        logger::warning(tag, tr("trigger history %1 is not a time").arg(history));
        return false;
    }
    return true;
}

bool recorder::start(QJsonObject config)
{
    auto dev = _device.load();
    if (!dev) {
        logger::info(tag, QStringLiteral("nothing record"));
        _armed.store(false);
        return false;
    }
    if (_writing.load()) {
        logger::warning(tag, QStringLiteral("file already recording"));
        return false;
    }
    const QString dir_name = config.value(QStringLiteral("dir")).toString();
    const QString file_name = config.value(QStringLiteral("file_name")).toString();
    const QString comment = config.value(QStringLiteral("comment")).toString();
    const double time = config.value(QStringLiteral("time")).toDouble();
    const double fragment_time = config.value(QStringLiteral("fragment_time")).toDouble();
    // The configuration comes from scripts as well: whatever would write
    // outside the folder, or is not a length of time, is refused whole.
    if (!is_plain_name(file_name)) {
        logger::warning(tag, tr("\"%1\" is not a plain file name").arg(file_name));
        return false;
    }
    if (!finite_non_negative(time) || !finite_non_negative(fragment_time)) {
        logger::warning(tag, tr("recording time %1 or fragment time %2 is not a time").arg(time).arg(fragment_time));
        return false;
    }

    QDir dir(dir_name);
    dir.mkpath(QStringLiteral("."));
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QString stem = file_name;
    for (int n = 1; family_taken(entries, stem, _extension); ++n)
        stem = file_name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    const QString path = dir.absoluteFilePath(stem + QLatin1Char('.') + _extension);

    trigger start_trigger, stop_trigger;
    bool start_has_history = false, stop_has_history = false;
    double start_history = 0.0, stop_history = 0.0;
    std::vector<channel_head> heads;
    {
        device_lock lock(dev);
        notice_writer_gave_up();
        if (_open) {
            lock.unlock();
            logger::warning(tag, QStringLiteral("file already recording"));
            return false;
        }
        if (!read_trigger(config.value(QStringLiteral("start_trigger")).toObject(), start_trigger,
                          start_has_history, start_history) ||
            !read_trigger(config.value(QStringLiteral("stop_trigger")).toObject(), stop_trigger, stop_has_history,
                          stop_history))
            return false;
        // No file opens while the sidecar is written outside the lock.
        _armed.store(false);
        for (auto c : _channels)
            heads.push_back({c->name(), c->get_rate()});
    }

    // Opened only when the name is free, so that nothing is overwritten.
    QFile info(path + QStringLiteral(".info"));
    if (info.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        info.write(QJsonDocument(QJsonObject{{QStringLiteral("hw"), _device_description},
                                             {QStringLiteral("comment"), comment}})
                       .toJson(QJsonDocument::Indented));
    info.close();

    device_lock lock(dev);
    const double device_rate = dev->rate();
    ++_recording;
    _id = QUuid::createUuid();
    _path = path;
    _time = time;
    _fragment_time = fragment_time;
    _channel_heads = std::move(heads);
    _device_rate.store(device_rate);
    _start_trigger = start_trigger;
    if (start_trigger.enabled && start_has_history)
        set_prehistory(to_frames(start_history, device_rate));
    _stop_trigger = stop_trigger;
    _stop_trigger.history = to_frames(stop_history, device_rate);
    _samples.store(0);
    _armed.store(true);
    return true;
}

void recorder::set_prehistory(uint64_t frames)
{
    if (frames == _prehistory_length)
        return;
    try {
        const size_t channels = std::max<size_t>(_channels.size(), 1);
        if (frames > _prehistory.max_size() / channels)
            throw std::bad_alloc();
        std::vector<double>(size_t(frames) * _channels.size(), 0.0).swap(_prehistory);
        _prehistory_length = frames;
    } catch (const std::bad_alloc&) {
        logger::error(tag, tr("a prehistory of %1 frames does not fit in memory").arg(frames));
        std::vector<double>().swap(_prehistory);
        _prehistory_length = 0;
    }
    _ring_index = 0;
}

void recorder::stop()
{
    const bool on_writer_thread = _writer->on_this_thread();
    std::shared_ptr<std::atomic<bool>> ended;
    bool armed_only = false;
    if (auto dev = _device.load()) {
        device_lock lock(dev);
        if (!_channels.empty()) {
            _channels.clear();
            notice_writer_gave_up();
            if (_open) {
                task t;
                t.what = task::kind::finish;
                t.recording = _recording;
                // Called from a receiver of the writer's own signals, the
                // writer announces the end itself.
                if (!on_writer_thread)
                    t.ended_by_stop = ended = std::make_shared<std::atomic<bool>>(false);
                queue_values();
                _writer->push(std::move(t));
            } else {
                armed_only = _armed.load();
            }
            _open = false;
            _armed.store(false);
        }
    }
    // The file is complete when stop returns.
    wait_written();
    if (armed_only || (ended && ended->load()))
        Q_EMIT finished();
}

void recorder::reset_device()
{
    auto dev = _device.load();
    if (!dev)
        return;
    device_lock lock(dev);
    disconnect(dev, &varn::device::recieved_data, this, &recorder::device_recieved_data);
    _device.store(nullptr);
}

bool recorder::trigger::fires(double previous, double value) const
{
    return front ? (previous < level && level <= value) : (previous > level && level >= value);
}

void recorder::notice_writer_gave_up()
{
    if (_open && _given_up.load() == _recording) {
        _open = false;
        _armed.store(false);
    }
}

void recorder::device_recieved_data()
{
    if (_channels.empty())
        return;
    notice_writer_gave_up();
    const size_t channels = _channels.size();
    // A derived channel of another rate would run short: only frames that
    // every channel has are walked.
    size_t frames = _channels.front()->size();
    for (auto c : _channels)
        frames = std::min(frames, c->size());
    const uint64_t step = uint64_t(_samples_step.load());
    uint64_t counter = _samples.load(std::memory_order_relaxed);
    if (_open)
        _values_of_block.reserve(frames * channels / step + channels);

    for (size_t i = 0; i < frames; ++i) {
        bool trigger_frame = false;
        if (_armed.load(std::memory_order_relaxed) && counter == 0 && !_open) {
            if (!_start_trigger.enabled) {
                open_file(_device.load());
            } else {
                const size_t c = size_t(_start_trigger.channel);
                if (_start_trigger.fires(_previous[c], (*_channels[c])[i])) {
                    open_file(_device.load());
                    trigger_frame = true;
                }
            }
            counter = _samples.load(std::memory_order_relaxed);
        }
        const bool writing = _open && counter < _to_write;
        const bool written = writing && (counter + 1) % step == 0;
        for (size_t c = 0; c < channels; ++c) {
            const double v = (*_channels[c])[i];
            if (!_prehistory.empty()) {
                _prehistory[_ring_index] = v;
                if (++_ring_index == _prehistory.size())
                    _ring_index = 0;
            }
            if (written)
                _values_of_block.push_back(v);
        }
        if (writing) {
            ++counter;
            _samples.store(counter, std::memory_order_relaxed);
            if (_fragment_length != 0 && counter < _to_write && counter % _fragment_length == 0)
                open_fragment(counter / _fragment_length);
            if (_stop_trigger.enabled && !trigger_frame) {
                const size_t c = size_t(_stop_trigger.channel);
                if (_stop_trigger.fires(_previous[c], (*_channels[c])[i])) {
                    _stop_trigger.enabled = false;
                    // Saturating: an unlimited recording gets its limit.
                    const uint64_t limit = _stop_trigger.history > unlimited - counter ? unlimited
                                                                                       : counter + _stop_trigger.history;
                    _to_write = std::min(_to_write, limit);
                }
            }
        }
        for (size_t c = 0; c < channels; ++c)
            _previous[c] = (*_channels[c])[i];
    }

    queue_values();
    task progress;
    progress.what = task::kind::progress;
    progress.fraction = double(counter) / double(_to_write);
    _writer->push(std::move(progress));
    if (_open && counter >= _to_write) {
        task finish;
        finish.what = task::kind::finish;
        finish.recording = _recording;
        _writer->push(std::move(finish));
        _open = false;
        _armed.store(false);
    }
}

void recorder::queue_values()
{
    if (_values_of_block.empty())
        return;
    task t;
    t.what = task::kind::values;
    t.recording = _recording;
    t.values.swap(_values_of_block);
    _writer->push(std::move(t));
    _values_of_block = _writer->spare();
}

std::vector<double> recorder::history() const
{
    uint64_t frames = _prehistory_length;
    const size_t size = _prehistory.size();
    size_t read = _ring_index;
    if (_to_write != unlimited && _to_write < frames) {
        read = size_t((uint64_t(_ring_index) + (frames - _to_write) * _channels.size()) % size);
        frames = _to_write;
    }
    // Thinned like the live frames that follow, so that the whole file is
    // at the rate its head declares.
    const uint64_t step = uint64_t(_samples_step.load());
    const size_t channels = _channels.size();
    std::vector<double> values;
    values.reserve(size_t(frames / step) * channels);
    for (uint64_t f = 0; f < frames; ++f) {
        const bool written = (f + 1) % step == 0;
        for (size_t c = 0; c < channels; ++c) {
            if (written)
                values.push_back(_prehistory[read]);
            if (++read == size)
                read = 0;
        }
    }
    return values;
}

void recorder::open_file(varn::device* dev)
{
    const double device_rate = dev->rate();
    const int step = _samples_step.load();
    _device_rate.store(device_rate);
    _to_write = to_frames(_time, device_rate);
    if (_to_write == 0)
        _to_write = unlimited;
    _fragment_length = to_frames(_fragment_time, device_rate);

    task t;
    t.what = task::kind::open;
    t.recording = _recording;
    t.path = _path;
    t.head.channels = _channel_heads;
    t.head.device_rate = device_rate;
    t.head.step = step;
    t.head.rate = device_rate / double(step);
    t.head.id = _id;
    t.values = history();
    _samples.store(std::min(_prehistory_length, _to_write), std::memory_order_relaxed);
    _open = true;
    _writer->push(std::move(t));
}

void recorder::open_fragment(uint64_t index)
{
    // The values so far belong to the file that closes.
    queue_values();
    const QFileInfo first(_path);
    task t;
    t.what = task::kind::fragment;
    t.recording = _recording;
    t.path = first.absolutePath() + QLatin1Char('/') + first.completeBaseName() + QLatin1Char('.') +
             QStringLiteral("%1").arg(qulonglong(index), 4, 10, QLatin1Char('0')) + QLatin1Char('.') + first.suffix();
    t.head.first_frame = _samples.load(std::memory_order_relaxed);
    _writer->push(std::move(t));
}

void recorder::run(task& t)
{
    // Work of a recording the writer gave up is dropped: its end was
    // announced when the writer gave up.
    if (t.what != task::kind::progress && t.what != task::kind::call && t.recording == _given_up.load())
        return;
    switch (t.what) {
    case task::kind::open:
        _head = std::move(t.head);
        _first_path = t.path;
        if (!open(t.path)) {
            give_up(t.recording, QStringLiteral("error creating file: ") + t.path);
            return;
        }
        {
            const QDateTime birth = _file->fileTime(QFileDevice::FileBirthTime);
            // Some file systems keep no birth time: the moment of creation
            // then.
            _creation_time.store(
                uint64_t(birth.isValid() ? birth.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch()));
        }
        write_header();
        write_values(t.values.data(), t.values.size());
        if (!flush_values() || _write_failed) {
            give_up(t.recording, QStringLiteral("error writing file: ") + t.path);
            return;
        }
        Q_EMIT started();
        Q_EMIT progress(0.0);
        return;
    case task::kind::fragment: {
        const QString closing = _file ? _file->fileName() : QString();
        finish_writing(false);
        if (_write_failed) {
            give_up(t.recording, QStringLiteral("error writing file: ") + closing);
            return;
        }
        QFile::copy(_first_path + QStringLiteral(".info"), t.path + QStringLiteral(".info"));
        _head.first_frame = t.head.first_frame;
        if (!open(t.path)) {
            give_up(t.recording, QStringLiteral("error creating file: ") + t.path);
            return;
        }
        write_header();
        if (!flush_values() || _write_failed) {
            give_up(t.recording, QStringLiteral("error writing file: ") + t.path);
            return;
        }
        Q_EMIT started();
        return;
    }
    case task::kind::values:
        if (!_file)
            return;
        write_values(t.values.data(), t.values.size());
        if (!flush_values() || _write_failed)
            give_up(t.recording, QStringLiteral("error writing file: ") + _file->fileName());
        return;
    case task::kind::progress:
        Q_EMIT progress(t.fraction);
        return;
    case task::kind::finish: {
        const QString closing = _file ? _file->fileName() : QString();
        finish_writing(true);
        // The last of the file did not reach it; what did stays.
        if (_write_failed)
            logger::error(tag, QStringLiteral("error writing file: ") + closing);
        if (t.ended_by_stop)
            t.ended_by_stop->store(true);
        else
            Q_EMIT finished();
        return;
    }
    case task::kind::call:
        t.call();
        return;
    }
}

void recorder::give_up(uint64_t recording, const QString& message)
{
    logger::error(tag, message);
    _given_up.store(recording);
    // What was written so far is completed as at any end.
    finish_writing(true);
    Q_EMIT finished();
}

bool recorder::open(const QString& path)
{
    auto file = new QFile(path);
    // Never over an existing file, even one that appeared after the name
    // was chosen.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        delete file;
        return false;
    }
    _file = file;
    _stream = new QDataStream(_file);
    _stream->setByteOrder(QDataStream::LittleEndian);
    _stream->setFloatingPointPrecision(QDataStream::SinglePrecision);
    _values.reserve(values_per_write);
    _write_failed = false;
    _writing.store(true);
    set_current_path(path);
    return true;
}

void recorder::write(double value)
{
    _values.push_back(float(value));
    if (_values.size() >= values_per_write)
        flush_values();
}

void recorder::write_values(const double* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        write(values[i]);
}

void recorder::write_floats(const double* values, size_t count)
{
    while (count > 0) {
        const size_t held = _values.size();
        // Pieces of the size write(double) flushes at; without room (no file
        // took the last piece) the run is held whole, as write(double) would.
        const size_t room = held < values_per_write ? values_per_write - held : count;
        const size_t n = std::min(count, room);
        _values.resize(held + n);
        std::transform(values, values + n, _values.begin() + std::ptrdiff_t(held),
                       [](double v) { return float(v); });
        values += n;
        count -= n;
        if (_values.size() >= values_per_write)
            flush_values();
    }
}

bool recorder::flush_values()
{
    if (_values.empty() || !_file)
        return true;
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        for (auto& v : _values)
            v = qToLittleEndian(v);
    const qint64 bytes = qint64(_values.size() * sizeof(float));
    const bool ok = _file->write(reinterpret_cast<const char*>(_values.data()), bytes) == bytes;
    _values.clear();
    if (!ok)
        _write_failed = true;
    return ok;
}

void recorder::write_header()
{
}

void recorder::finish_writing(bool finish)
{
    if (_file) {
        // A failure is marked for the caller, who ends the recording.
        flush_values();
        _file->close();
        delete _stream;
        _stream = nullptr;
        delete _file;
        _file = nullptr;
        set_current_path(QString());
    }
    if (finish)
        _writing.store(false);
}

} // namespace varn::hw
