/*
 * Supports recording tests with a fake device, a capture of what it delivers, and builders for
 * test files. fed_device pushes generated values into its analog inputs in blocks, emitting the
 * received-data signal for each block while holding the input lock. collector listens on that
 * signal with a direct connection and, under its own mutex, appends each block's values frame by
 * frame with the block size and arrival time, so tests can read while deliveries continue. The
 * byte builders put together little-endian WAV and vrec files, including deliberately wrong ones,
 * and read_wav, read_file, write_file and run read, write and run for checks.
 */
#include "recording_fixtures.h"

#include "hw/player_file_wav.h"

#include "core/device_lock.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

namespace varn::test {

fed_device::fed_device(int channels, double rate)
{
    _dev.set_name(QStringLiteral("fed"));
    _dev.set_rate(rate);
    for (int i = 0; i < channels; ++i) {
        auto in = new hw::analog_input(rate, QStringLiteral("in%1").arg(i), false, false, &_dev);
        in->set_sensitivity(1.0);
        _dev.add_ai(in);
        _inputs.push_back(in);
    }
}

// Splits frames into blocks of at most block: 10 frames with block 4 gives 4, 4 and 2. value
// receives the channel and the absolute frame index _fed + k, so later calls continue the same
// sequence.
void fed_device::feed(size_t frames, const std::function<double(int, size_t)>& value, size_t block)
{
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(block, frames - done);
        _dev.lock_ai();
        // Walks channels until ai returns no input.
        for (int c = 0; auto in = _dev.ai(size_t(c)); ++c) {
            in->resize(n);
            for (size_t k = 0; k < n; ++k)
                (*in)[k] = value(c, _fed + k);
            in->set_data(in->begin(), in->end());
        }
        // Emitted while still holding the input lock, so receivers read a block that is not being
        // refilled.
        _dev.emit_received_data();
        _dev.unlock_ai();
        _fed += n;
        done += n;
    }
}

collector::collector(varn::device* dev)
    : _dev(dev)
{
    // Under the device lock, which every delivery takes: the delivering
    // thread sees this object whole.
    device_lock lock(_dev);
    _connection = QObject::connect(
        dev, &device::recieved_data, dev,
        [this](device* d) {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard lock(_mutex);
            // Block length is taken from the first input; values are stored frame by frame, every
            // channel in turn.
            const size_t n = d->count_ai() > 0 ? d->ai(0)->size() : 0;
            for (size_t k = 0; k < n; ++k)
                for (int c = 0; c < d->count_ai(); ++c)
                    _frames.push_back((*d->ai(size_t(c)))[k]);
            _blocks.emplace_back(n, now);
        },
        Qt::DirectConnection);
}

collector::~collector()
{
    // Disconnecting under the device lock means no delivery is inside the lambda while the
    // collector is destroyed.
    device_lock lock(_dev);
    QObject::disconnect(_connection);
}

// Finds the first collected frame start where recorded frame f equals collected frame start +
// f*step + step - 1, the last of each group of step frames. With step 3 and start 5, recorded
// frames 0 and 1 match collected frames 7 and 10. Values are compared as float; -1 if nothing
// matches.
long collector::find(const std::vector<float>& recorded, int channels, int step)
{
    std::lock_guard lock(_mutex);
    const size_t total = _frames.size() / size_t(channels);
    const size_t wanted = recorded.size() / size_t(channels);
    // Keeps the highest index, start + wanted*step - 1, below total.
    for (size_t start = 0; start + wanted * size_t(step) <= total; ++start) {
        bool same = true;
        for (size_t i = 0; same && i < recorded.size(); ++i) {
            const size_t frame = start + (i / size_t(channels)) * size_t(step) + size_t(step - 1);
            same = float(_frames[frame * size_t(channels) + i % size_t(channels)]) == recorded[i];
        }
        if (same)
            return long(start);
    }
    return -1;
}

std::vector<double> collector::frames() const
{
    // Returns a copy so the caller reads it without holding the mutex.
    std::lock_guard lock(_mutex);
    return _frames;
}

size_t collector::values() const
{
    std::lock_guard lock(_mutex);
    return _frames.size();
}

std::vector<std::pair<size_t, std::chrono::steady_clock::time_point>> collector::blocks() const
{
    std::lock_guard lock(_mutex);
    return _blocks;
}

wav_content read_wav(const QString& path)
{
    wav_content w;
    hw::player_file_wav reader(nullptr, path);
    w.ok = reader.is_ok();
    // When the reader fails, the remaining fields stay at their defaults.
    if (!w.ok)
        return w;
    w.channels = reader.channels();
    w.rate = reader.rate();
    w.frames = reader.samples();
    w.values.resize(size_t(w.frames) * size_t(w.channels));
    size_t pos = 0, count = size_t(w.frames);
    // Reads all frames from position 0; count comes back as the number actually read.
    reader.get_data(w.values.data(), pos, count, false);
    EXPECT_EQ(count, w.frames) << path.toStdString();
    return w;
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT in a void function returns early, so nothing is written if opening fails.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    // Allows 10 s to start and 30 s to finish; a timeout, crash or nonzero exit reports stderr and
    // returns an empty array.
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed:\n"
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le64(quint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The size field is taken as given, so it can disagree with the body to build broken files; an odd
// body gets one zero pad byte that the size does not count.
QByteArray chunk(const char* id, quint32 size, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(size) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    return chunk(id, quint32(body.size()), body);
}

QByteArray fmt(quint16 tag, quint16 channels, quint32 rate, quint16 align, quint16 bits)
{
    // The byte-rate field is rate * align: 48000 with align 8 gives 384000.
    return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits));
}

QByteArray wave(const char* head, const QList<QByteArray>& chunks)
{
    QByteArray body = "WAVE";
    for (const auto& c : chunks)
        body += c;
    // The first four bytes come from head and the size covers everything after the size field,
    // "WAVE" included.
    return QByteArray(head, 4) + le32(quint32(body.size())) + body;
}

QByteArray floats(const std::vector<float>& values)
{
    QByteArray b;
    for (float v : values) {
        QByteArray x(4, '\0');
        qToLittleEndian(v, x.data());
        b += x;
    }
    return b;
}

QByteArray vrec_bytes(const QByteArray& head, const std::vector<float>& samples)
{
    // A 32-bit length of the header, the header text, then the samples as little-endian floats.
    return le32(quint32(head.size())) + head + floats(samples);
}

QByteArray vrec_head(int channels, const char* rate)
{
    QByteArray h = "<vrec_header device=\"dev\" rate=\"" + QByteArray(rate) + "\"><recorder>";
    for (int c = 0; c < channels; ++c)
        h += "<input name=\"c" + QByteArray::number(c) + "\"/>";
    return h + "</recorder></vrec_header>";
}

void write_vrec(const QString& path, int channels, double rate, size_t frames,
                const std::function<float(int, size_t)>& value)
{
    std::vector<float> samples(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[f * size_t(channels) + size_t(c)] = value(c, f);
    // Values are stored frame by frame; the rate is written with 17 significant digits so the
    // double reads back unchanged.
    write_file(path, vrec_bytes(vrec_head(channels, QByteArray::number(rate, 'g', 17).constData()), samples));
}

} // namespace varn::test
