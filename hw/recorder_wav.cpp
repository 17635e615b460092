#include "hw/recorder_wav.h"

#include <QtCore/QDataStream>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>

namespace varn::hw {

namespace {

constexpr qint64 riff_size_pos = 4;
constexpr qint64 creation_time_pos = 20;
constexpr qint64 data_size_pos = recorder_wav::head_size - 4;
constexpr quint32 open_ended = 0xFFFFFFFFu;

void write_id(QDataStream& s, const char* id)
{
    s.writeRawData(id, 4);
}

void write_u64(QDataStream& s, uint64_t v)
{
    s << quint32(v & 0xFFFFFFFFu) << quint32(v >> 32);
}

} // namespace

recorder_wav::recorder_wav(const std::vector<varn::analog_data*>& channels, double prehistory_seconds,
                           QObject* parent)
    : recorder(channels, prehistory_seconds, QStringLiteral("wav"), parent)
{
}

recorder_wav::~recorder_wav()
{
    _stop_on_destroy = false;
    stop();
}

void recorder_wav::write_header()
{
    if (!file())
        return;
    _values_written = 0;
    QDataStream& s = *stream();
    const file_head& h = head();
    const int count = int(std::min<size_t>(h.channels.size(), 0xFFFF));
    // Outside programs know only the fmt rate, an integer: a thinned
    // recording carries its own rate there, rounded, and a step of 1. The
    // exact rate follows in JUNK for our reader.
    const double r = std::isfinite(h.rate) ? std::round(h.rate) : 0.0;
    const quint32 fmt_rate = quint32(std::clamp(r, 1.0, 4294967295.0));
    _sizes_period = uint64_t(std::max(1.0, r));

    write_id(s, "RIFF");
    s << open_ended;
    write_id(s, "WAVE");
    write_id(s, "JUNK");
    s << quint32(junk_size);
    s << qint64(creation_time()) << qint64(h.first_frame);
    const QByteArray id = h.id.toRfc4122();
    s.writeRawData(id.constData(), 16);
    s << qint32(1) << std::bit_cast<quint64>(h.rate);
    write_id(s, "ds64");
    s << quint32(28);
    _ds64_pos = file()->pos();
    write_u64(s, uint64_t(head_size - 8));
    write_u64(s, 0);
    write_u64(s, 0);
    s << quint32(0);
    write_id(s, "fmt ");
    s << quint32(16) << quint16(3) << quint16(count) << fmt_rate << quint32(double(count) * fmt_rate * 4.0)
      << quint16(count * 4) << quint16(32);
    write_id(s, "data");
    s << open_ended;
}

void recorder_wav::write(double value)
{
    recorder::write(value);
    if (++_values_written % _sizes_period == 0)
        wirte_sizes();
}

void recorder_wav::write_values(const double* values, size_t count)
{
    // As write(double) value by value: the sizes are brought up to date
    // whenever the count of values written reaches a multiple of the period.
    while (count > 0) {
        const uint64_t to_update = _sizes_period - _values_written % _sizes_period;
        const size_t n = size_t(std::min<uint64_t>(count, to_update));
        write_floats(values, n);
        _values_written += n;
        if (_values_written % _sizes_period == 0)
            wirte_sizes();
        values += n;
        count -= n;
    }
}

void recorder_wav::wirte_sizes()
{
    if (!file())
        return;
    flush_values();
    QFile& f = *file();
    const uint64_t size = uint64_t(f.size());
    f.seek(_ds64_pos);
    write_u64(*stream(), size - 8);
    write_u64(*stream(), _values_written * 4);
    f.seek(qint64(size));
}

void recorder_wav::finish_writing(bool finish)
{
    if (file()) {
        wirte_sizes();
        // A file that fits 32-bit sizes gets them too, so that every outside
        // program reads its true length; a longer one keeps the open-ended
        // marks and its sizes in ds64. While recording they stay open-ended:
        // a file cut short by a crash is read to its end.
        QFile& f = *file();
        const uint64_t size = uint64_t(f.size());
        const uint64_t data = _values_written * 4;
        if (size - 8 < open_ended && data < open_ended) {
            f.seek(riff_size_pos);
            *stream() << quint32(size - 8);
            f.seek(data_size_pos);
            *stream() << quint32(data);
            f.seek(qint64(size));
        }
    }
    recorder::finish_writing(finish);
}

bool recorder_wav::set_creation_time(const QDateTime& time)
{
    // After everything delivered so far: the stamp goes into the file those
    // frames are in, and only while it is open.
    return on_writer([&] {
        if (!file())
            return false;
        flush_values();
        const qint64 end = file()->size();
        file()->seek(creation_time_pos);
        *stream() << qint64(time.toMSecsSinceEpoch());
        file()->seek(end);
        return true;
    });
}

} // namespace varn::hw
