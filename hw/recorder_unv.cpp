#include "hw/recorder_unv.h"

#include "core/logger.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>

namespace varn::hw {

namespace {

const QString tag = QStringLiteral("recorder");

// One line of the data area: six values of 13 characters and a line feed.
constexpr qsizetype line_size = 79;
// A channel's values go to the file once they fill this many lines.
constexpr qsizetype lines_per_write = 1000;

QByteArray rj(qint64 v, int width)
{
    return QByteArray::number(v).rightJustified(width, ' ');
}

QByteArray lj(const char* text, int width)
{
    return QByteArray(text).leftJustified(width, ' ');
}

// Exponent notation with five decimals, right-justified in 13 characters:
// 0.001 is "  1.00000e-03".
void append_e13(QByteArray& out, double v)
{
    const QByteArray text = QByteArray::number(v, 'e', 5);
    if (text.size() < 13)
        out.append(13 - text.size(), ' ');
    out += text;
}

QByteArray e13(double v)
{
    QByteArray text;
    append_e13(text, v);
    return text;
}

// An axis line: 0 or 17 rj10, three zeros rj5, then the label and the unit.
QByteArray axis(int type, const char* label, const char* unit)
{
    return rj(type, 10) + rj(0, 5) + rj(0, 5) + rj(0, 5) + ' ' + lj(label, 20) + ' ' + lj(unit, 20) + '\n';
}

} // namespace

recorder_unv::recorder_unv(const std::vector<varn::analog_data*>& channels, size_t samples, QObject* parent)
    : recorder(channels, 0.0, QStringLiteral("unv"), parent)
    , _samples_per_channel(samples)
{
}

bool recorder_unv::put(const QByteArray& bytes)
{
    if (file()->write(bytes) == bytes.size())
        return true;
    writing_failed();
    return false;
}

recorder_unv::~recorder_unv()
{
    // Stopped here, so that this writer's buffers reach the file before the
    // base closes it.
    _stop_on_destroy = false;
    stop();
}

void recorder_unv::write_header()
{
    if (!file())
        return;
    _data_positions.clear();
    _buffers.clear();
    _values_written = 0;
    _overflow_logged = false;
    write_header_164();
    for (int c = 0; c < int(head().channels.size()); ++c) {
        _data_positions.push_back(write_header_58(c));
        _buffers.emplace_back();
        _buffers.back().reserve(line_size * lines_per_write);
    }
}

uint64_t recorder_unv::write_header_164()
{
    QFile& f = *file();
    put(rj(-1, 6) + '\n' + rj(164, 6) + '\n' + rj(9, 10) + "USER_DEFINED\n" +
               "  1.00000000000000000D+00  1.00000000000000000D+00  1.00000000000000000D+00\n" +
               " -2.73149999999999977D+02\n" + rj(-1, 6) + '\n');
    return uint64_t(f.pos());
}

uint64_t recorder_unv::write_header_58(int channel)
{
    QFile& f = *file();
    const channel_head& c = head().channels[size_t(channel)];
    // Thinned frames are further apart than the channel's own samples.
    const double increment = double(head().step) / c.rate;
    // The name is a line of its own: a line break in it would shift every
    // later line of the file.
    QByteArray text = rj(-1, 6) + '\n' + rj(58, 6) + '\n';
    text += single_line(c.name).left(80).toUtf8() + '\n';
    text += "Identification line 2\n";
    text += QDateTime::currentDateTime().toString(QStringLiteral("dd-MMM-yy hh:mm:ss")).left(80).toUtf8() + '\n';
    text += "Identification line 4\nIdentification line 5\n";
    text += rj(1, 5) + rj(0, 10) + rj(1, 5) + rj(0, 10) + ' ' + lj("NONE", 10) + rj(1, 10) + rj(1, 4) + ' ' +
            lj("NONE", 10) + rj(1, 10) + rj(1, 4) + '\n';
    text += rj(2, 10) + rj(qint64(_samples_per_channel), 10) + rj(1, 10) + e13(0.0) + e13(increment) + e13(0.0) +
            '\n';
    text += axis(17, "X-axis", "s");
    text += axis(0, "4", "V");
    text += axis(0, "NONE", "NONE");
    text += axis(0, "NONE", "NONE");
    if (!put(text))
        return uint64_t(f.pos());
    const uint64_t data = uint64_t(f.pos());

    // The reserved area, written a thousand lines at a time.
    const QByteArray line = e13(0.0).repeated(6) + '\n';
    const uint64_t lines = (_samples_per_channel + 5) / 6;
    const QByteArray many = line.repeated(lines_per_write);
    for (uint64_t done = 0; done < lines;) {
        const uint64_t n = std::min<uint64_t>(lines - done, uint64_t(lines_per_write));
        if (!put(n == uint64_t(lines_per_write) ? many : line.repeated(qsizetype(n))))
            break;
        done += n;
    }
    put(rj(-1, 6) + '\n');
    return data;
}

void recorder_unv::write(double value)
{
    const size_t count = _buffers.size();
    if (count == 0)
        return;
    const size_t c = size_t(_values_written % count);
    const uint64_t index = _values_written / count;
    ++_values_written;
    // Each channel owns exactly the area its dataset declares: a value past
    // it would overwrite the next dataset.
    if (index >= _samples_per_channel) {
        if (!_overflow_logged)
            logger::warning(tag, tr("%1 holds %2 values per channel: further values are dropped")
                                     .arg(file() ? file()->fileName() : QString())
                                     .arg(_samples_per_channel));
        _overflow_logged = true;
        return;
    }
    QByteArray& buffer = _buffers[c];
    // In place: this runs for every value.
    append_e13(buffer, value);
    if ((buffer.size() + 1) % line_size == 0)
        buffer += '\n';
    if (buffer.size() % (line_size * lines_per_write) == 0)
        write_buffer(c);
}

void recorder_unv::write_buffer(size_t c)
{
    QByteArray& buffer = _buffers[c];
    if (buffer.isEmpty() || !file())
        return;
    file()->seek(qint64(_data_positions[c]));
    put(buffer);
    _data_positions[c] += uint64_t(buffer.size());
    buffer.clear();
}

void recorder_unv::finish_writing(bool finish)
{
    for (size_t c = 0; c < _buffers.size(); ++c)
        write_buffer(c);
    recorder::finish_writing(finish);
}

} // namespace varn::hw
