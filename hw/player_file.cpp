/*
 * Holds the shared side of every recording reader. It opens the file for little-endian, 32-bit
 * float stream reads, converts seconds to frames, and reads per-channel calibration factors from
 * the sidecar. It also turns the stored ranges into frame indices. The ranged read finds the range
 * holding the current frame and calls the concrete reader's positional read once per stretch. Each
 * stretch lands in a reusable interleaved buffer and is copied to the output.
 */
#include "hw/player_file.h"

#include "hw/player_info_file.h"

#include "core/logger.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cmath>

namespace varn::hw {

namespace {

// Seconds to a frame index, halves away from zero; negative times are frame
// 0 and times beyond any file are clamped instead of overflowing.
size_t to_frame(double seconds, double rate)
{
    // Example: 1.5 s at 1000 Hz gives 1500, and 0.0004 s rounds 0.4 to frame 0. A NaN product
    // fails the test below and also gives 0.
    const double f = std::round(seconds * rate);
    if (!(f > 0.0))
        return 0;
    // The cap stays below 2^63, so converting even an infinite product to size_t is defined.
    constexpr double largest = 9.0e18;
    return size_t(std::min(f, largest));
}

} // namespace

player_file::player_file(QObject* parent, QString path)
    : QObject(parent)
    , _path(path)
{
    _info = new player_info_file(path, this);
    _file = new QFile(path);
    // On failure _stream stays null and _is_ok false, while the sidecar reader already exists.
    if (!_file->open(QIODevice::ReadOnly)) {
        logger::warning(QStringLiteral("player"), tr("cannot open \"%1\": %2").arg(path, _file->errorString()));
        return;
    }
    _stream = new QDataStream(_file);
    _stream->setByteOrder(QDataStream::LittleEndian);
    _stream->setFloatingPointPrecision(QDataStream::SinglePrecision);
    _is_ok = true;
}

player_file::~player_file()
{
    delete _stream;
    _file->close();
    delete _file;
}

uint64_t player_file::samples() const
{
    // The length in frames, e.g. 2.5 s at 48000 Hz gives 120000.
    return to_frame(_time, _rate);
}

QDateTime player_file::creation_time()
{
    if (!_file || !_file->exists())
        return {};
    return _file->fileTime(QFileDevice::FileBirthTime);
}

double player_file::dt() const
{
    // A rate of 0 returns 0 instead of dividing by zero.
    return _rate == 0.0 ? 0.0 : 1.0 / _rate;
}

QString player_file::description() const
{
    return _info->comment();
}

QString player_file::info() const
{
    return tr("rate: ") + QString::number(_rate, 'f', 0) + tr(" hz") + QStringLiteral(";\r\n") + tr("time: ") +
           QString::number(_time, 'g', 6) + tr(" sec") + QStringLiteral(";\r\n") + QStringLiteral("\r\n") +
           _info->comment();
}

void player_file::seek_to_start()
{
    // Puts the file at the first frame, past the head, so reads from the current position start
    // over.
    _file->seek(qint64(_data_pos));
}

void player_file::purge_buffer()
{
    // Swapping with a fresh vector releases the buffer's capacity, leaving one zero.
    std::vector<double>(1, 0.0).swap(_items);
}

int player_file::color(int index) const
{
    return _info->get_root(index).value(QStringLiteral("color")).toInt();
}

namespace {

// A calibration factor of 0 (or none) means "not calibrated": 1.
double factor(const QJsonObject& o, const char* key)
{
    const double v = o.value(QLatin1String(key)).toDouble();
    // Example: a gain of 0 or no gain gives 1, and 2.5 stays 2.5. Offset reads the raw value
    // instead, since 0 is a real offset.
    return v == 0.0 ? 1.0 : v;
}

} // namespace

double player_file::gain(int index) const
{
    return factor(_info->get_root(index), "gain");
}

double player_file::offset(int index) const
{
    return _info->get_root(index).value(QStringLiteral("offset")).toDouble();
}

double player_file::sensitivity(int index) const
{
    return factor(_info->get_root(index), "sensitivity");
}

double player_file::reference(int index) const
{
    return factor(_info->get_root(index), "reference");
}

void player_file::get_ranges(std::back_insert_iterator<std::vector<std::pair<double, double>>> out) const
{
    _info->get_ranges(out);
}

void player_file::set_ranges(std::vector<std::pair<double, double>>::iterator first,
                             std::vector<std::pair<double, double>>::iterator last)
{
    _info->set_ranges(first, last, false);
    _info->save();
}

void player_file::get_ranges_indices(std::back_insert_iterator<std::vector<frame_range>> out) const
{
    // What is on disk now, not what this reader loaded.
    const player_info_file stored(_path);
    std::vector<std::pair<double, double>> seconds;
    stored.get_ranges(std::back_inserter(seconds));
    bool any = false;
    for (const auto& [left, right] : seconds) {
        const size_t l = to_frame(left, _rate);
        const size_t r = to_frame(right, _rate);
        // Ranges that are reversed, or that round to no frame, are dropped. Example: 0.1 to 0.3 s
        // at 100 Hz gives {10, 30}.
        if (r > l) {
            *out++ = {l, r};
            any = true;
        }
    }
    if (!any)
        *out++ = {0, size_t(samples())};
}

bool player_file::get_data(std::vector<frame_range>::const_iterator first,
                           std::vector<frame_range>::const_iterator last,
                           std::back_insert_iterator<std::vector<double>> out, size_t& pos, size_t& count, bool cyclic)
{
    const size_t channels = size_t(std::max(_channels, 0));
    // The buffer only grows. It holds channels × count values, and no single read below asks for
    // more than count frames.
    if (_items.size() < channels * count)
        _items.resize(channels * count);
    if (channels == 0 || count == 0 || first == last) {
        count = 0;
        return true;
    }
    const size_t wanted = count;
    size_t delivered = 0;
    bool finished = false;
    // Empty ranges hold no frame and are passed over.
    const auto holds = [&](const frame_range& x) { return x.first <= pos && pos < x.second; };
    const auto ahead = [&](const frame_range& x) { return x.first > pos && x.second > x.first; };
    const auto usable = [](const frame_range& x) { return x.second > x.first; };
    while (true) {
        // A range holding pos comes first. Failing that, the next non-empty range past pos is
        // used, or with cyclic the first non-empty range. pos then jumps to that range's start.
        auto r = std::find_if(first, last, holds);
        if (r == last) {
            r = std::find_if(first, last, ahead);
            if (r == last && cyclic)
                r = std::find_if(first, last, usable);
            if (r == last) {
                finished = true;
                break;
            }
            pos = r->first;
        }
        // Example: ranges {0,100} and {200,300}, pos 90, count 50. The first pass reads 10 frames
        // and leaves pos at 100. No range holds 100, so pos jumps to 200 and the second pass reads
        // 40. count stays 50 and the result is false.
        size_t n = std::min(wanted - delivered, r->second - pos);
        const bool end = get_data(_items.data(), pos, n, cyclic);
        std::copy_n(_items.begin(), std::ptrdiff_t(channels * n), out);
        delivered += n;
        // A read that brings nothing (a failing or shrunken file) would
        // otherwise go round for ever.
        if (end || n == 0) {
            finished = true;
            break;
        }
        if (delivered >= wanted)
            break;
    }
    count = delivered;
    return finished;
}

} // namespace varn::hw
