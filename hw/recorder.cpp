#include "hw/recorder.h"

#include "hw/plain_name.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/logger.h"

#include <QtCore/QDataStream>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <new>

namespace varn::hw {

namespace {

const QString tag = QStringLiteral("recorder");

// Values collected before they go to the file in one piece.
constexpr size_t values_per_write = size_t(1) << 16;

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

recorder::recorder(const std::vector<varn::analog_data*>& channels, double prehistory_seconds, QString extension,
                   QObject* parent)
    : QObject(parent)
    , _extension(extension)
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
    dev->lock_ai();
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
    dev->unlock_ai();
}

recorder::~recorder()
{
    if (_stop_on_destroy)
        stop();
    // A block may follow the stop; it must not reach a recorder in pieces.
    if (auto dev = _device.load()) {
        dev->lock_ai();
        disconnect(dev, nullptr, this, nullptr);
        dev->unlock_ai();
    }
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

void recorder::lock_device()
{
    if (auto dev = _device.load())
        dev->lock_ai();
}

void recorder::unlock_device()
{
    if (auto dev = _device.load())
        dev->unlock_ai();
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
        finish_writing(true);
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

    dev->lock_ai();
    if (_file) {
        dev->unlock_ai();
        logger::warning(tag, QStringLiteral("file already recording"));
        return false;
    }
    trigger start_trigger, stop_trigger;
    bool start_has_history = false, stop_has_history = false;
    double start_history = 0.0, stop_history = 0.0;
    if (!read_trigger(config.value(QStringLiteral("start_trigger")).toObject(), start_trigger, start_has_history,
                      start_history) ||
        !read_trigger(config.value(QStringLiteral("stop_trigger")).toObject(), stop_trigger, stop_has_history,
                      stop_history)) {
        dev->unlock_ai();
        return false;
    }
    const double device_rate = dev->rate();

    // Opened only when the name is free, so that nothing is overwritten.
    QFile info(path + QStringLiteral(".info"));
    if (info.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        info.write(QJsonDocument(QJsonObject{{QStringLiteral("hw"), _device_description},
                                             {QStringLiteral("comment"), comment}})
                       .toJson(QJsonDocument::Indented));
    info.close();

    _armed.store(false);
    _id = QUuid::createUuid();
    _path = path;
    _time = time;
    _fragment_time = fragment_time;
    _device_rate.store(device_rate);
    _start_trigger = start_trigger;
    if (start_trigger.enabled && start_has_history)
        set_prehistory(to_frames(start_history, device_rate));
    _stop_trigger = stop_trigger;
    _stop_trigger.history = to_frames(stop_history, device_rate);
    _samples.store(0);
    _armed.store(true);
    dev->unlock_ai();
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
    auto dev = _device.load();
    if (!dev)
        return;
    dev->lock_ai();
    if (!_channels.empty()) {
        _channels.clear();
        finish_writing(true);
    }
    dev->unlock_ai();
}

void recorder::reset_device()
{
    auto dev = _device.load();
    if (!dev)
        return;
    dev->lock_ai();
    disconnect(dev, &varn::device::recieved_data, this, &recorder::device_recieved_data);
    _device.store(nullptr);
    dev->unlock_ai();
}

bool recorder::trigger::fires(double previous, double value) const
{
    return front ? (previous < level && level <= value) : (previous > level && level >= value);
}

void recorder::device_recieved_data()
{
    if (_channels.empty())
        return;
    const size_t channels = _channels.size();
    // A derived channel of another rate would run short: only frames that
    // every channel has are walked.
    size_t frames = _channels.front()->size();
    for (auto c : _channels)
        frames = std::min(frames, c->size());
    const uint64_t step = uint64_t(_samples_step.load());
    uint64_t counter = _samples.load(std::memory_order_relaxed);

    for (size_t i = 0; i < frames; ++i) {
        bool trigger_frame = false;
        if (_armed.load(std::memory_order_relaxed) && counter == 0 && !_file) {
            if (!_start_trigger.enabled) {
                open_file();
            } else {
                const size_t c = size_t(_start_trigger.channel);
                if (_start_trigger.fires(_previous[c], (*_channels[c])[i])) {
                    open_file();
                    trigger_frame = true;
                }
            }
            counter = _samples.load(std::memory_order_relaxed);
        }
        const bool writing = _file && counter < _to_write;
        const bool written = writing && (counter + 1) % step == 0;
        for (size_t c = 0; c < channels; ++c) {
            const double v = (*_channels[c])[i];
            if (!_prehistory.empty()) {
                _prehistory[_ring_index] = v;
                if (++_ring_index == _prehistory.size())
                    _ring_index = 0;
            }
            if (written)
                write(v);
        }
        if (writing) {
            ++counter;
            _samples.store(counter, std::memory_order_relaxed);
            if (_fragment_length != 0 && counter < _to_write && counter % _fragment_length == 0 &&
                !open_fragment(counter / _fragment_length)) {
                counter = _to_write;
                _samples.store(counter, std::memory_order_relaxed);
            }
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

    Q_EMIT progress(double(counter) / double(_to_write));
    if (!_file)
        return;
    if (!flush_values() || _write_failed) {
        logger::error(tag, QStringLiteral("error writing file: ") + _file->fileName());
        finish_writing(true);
        return;
    }
    if (counter >= _to_write)
        finish_writing(true);
}

void recorder::open_file()
{
    const double device_rate = rate() * double(_samples_step.load());
    _device_rate.store(device_rate);
    _to_write = to_frames(_time, device_rate);
    if (_to_write == 0)
        _to_write = unlimited;
    _fragment_length = to_frames(_fragment_time, device_rate);
    if (!open(_path)) {
        logger::error(tag, QStringLiteral("error creating file: ") + _path);
        finish_writing(true);
        return;
    }
    const QDateTime birth = _file->fileTime(QFileDevice::FileBirthTime);
    // Some file systems keep no birth time: the moment of creation then.
    _creation_time.store(uint64_t(birth.isValid() ? birth.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch()));
    write_header();
    write_history();
    flush_values();
    Q_EMIT started();
    Q_EMIT progress(0.0);
}

bool recorder::open_fragment(uint64_t index)
{
    const QFileInfo first(_path);
    const QString path = first.absolutePath() + QLatin1Char('/') + first.completeBaseName() + QLatin1Char('.') +
                         QStringLiteral("%1").arg(qulonglong(index), 4, 10, QLatin1Char('0')) + QLatin1Char('.') +
                         first.suffix();
    finish_writing(false);
    QFile::copy(_path + QStringLiteral(".info"), path + QStringLiteral(".info"));
    if (!open(path)) {
        logger::error(tag, QStringLiteral("error creating file: ") + path);
        finish_writing(true);
        return false;
    }
    write_header();
    flush_values();
    Q_EMIT started();
    return true;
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
    if (_values.size() >= values_per_write && !flush_values())
        _write_failed = true;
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
    return ok;
}

void recorder::write_header()
{
}

void recorder::write_history()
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
    for (uint64_t f = 0; f < frames; ++f) {
        const bool written = (f + 1) % step == 0;
        for (size_t c = 0; c < channels; ++c) {
            if (written)
                write(_prehistory[read]);
            if (++read == size)
                read = 0;
        }
    }
    _samples.store(frames);
}

void recorder::finish_writing(bool finish)
{
    if (finish)
        _armed.store(false);
    if (!_file)
        return;
    if (!flush_values())
        logger::error(tag, QStringLiteral("error writing file: ") + _file->fileName());
    _file->close();
    delete _stream;
    _stream = nullptr;
    delete _file;
    _file = nullptr;
    _writing.store(false);
    set_current_path(QString());
    if (finish)
        Q_EMIT finished();
}

} // namespace varn::hw
