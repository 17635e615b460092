/*
 * Parses a RIFF or BW64 WAVE head chunk by chunk, then serves its frames as doubles. parse walks
 * the chunks that follow the 12-byte form head and lets fmt, ds64 and JUNK fill members. It stops
 * at the first data chunk, which needs an earlier fmt chunk; ds64 must also come before data for
 * its 64-bit size to be used. The rate and duration are worked out once at the end, while
 * samples() is worked out again on every call, so an open-ended data chunk grows with the file.
 * Both get_data overloads lock _mutex and share read_frames for the bytes and convert for the
 * scaling.
 */
#include "hw/player_file_wav.h"

#include "hw/adc.h"

#include "core/logger.h"
#include "core/tolerance.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace varn::hw {

namespace {

// A data size of all ones: in a RIFF head the data runs to the end of the file; in BW64 with a
// ds64 chunk the size comes from ds64.
constexpr quint32 open_ended = 0xFFFFFFFFu;
// Format tags taken as they are; the extensible tag is replaced by the tag in its sub-format GUID.
constexpr quint16 pcm = 1;
constexpr quint16 ieee_float = 3;
constexpr quint16 extensible = 0xFFFE;
// The sub-format GUID of an extensible fmt after its first two bytes (the
// format tag): 00000000-0010-0080-00aa00389b71.
constexpr char sub_format_tail[14] = {0, 0, 0, 0, 0x10, 0, char(0x80), 0, 0, char(0xAA), 0, 0x38, char(0x9B), 0x71};

// Reads a four-byte chunk id. The result is empty when the stream runs out, and an empty id
// matches no known id.
QByteArray read_id(QDataStream& s)
{
    QByteArray id(4, '\0');
    if (s.readRawData(id.data(), 4) != 4)
        return {};
    return id;
}

} // namespace

player_file_wav::player_file_wav(QObject* parent, QString path)
    : player_file(parent, path)
{
    if (_is_ok)
        parse();
}

player_file_wav::~player_file_wav() = default;

bool player_file_wav::refuse(const QString& why)
{
    logger::warning(QStringLiteral("player"), tr("\"%1\" is not a readable WAVE file: %2").arg(_path, why));
    _is_ok = false;
    return false;
}

void player_file_wav::parse()
{
    // Cleared first so that any early return leaves the reader not OK.
    _is_ok = false;
    QDataStream& s = *_stream;
    const qint64 file_size = _file->size();
    const QByteArray head = read_id(s);
    quint32 riff_size = 0;
    s >> riff_size;
    const QByteArray wave = read_id(s);
    // One status check covers the three reads before it.
    if (s.status() != QDataStream::Ok) {
        refuse(tr("too short for a WAVE head"));
        return;
    }
    if (head != "RIFF" && head != "BW64") {
        refuse(tr("no RIFF or BW64 head"));
        return;
    }
    if (wave != "WAVE") {
        refuse(tr("no WAVE form"));
        return;
    }
    // Only BW64 lets ds64 settle an all-ones data size.
    _bw64 = head == "BW64";
    while (true) {
        const qint64 at = _file->pos();
        // Fewer than 8 bytes left cannot hold another chunk header, so the walk ends without data.
        if (at + 8 > file_size) {
            refuse(tr("no data chunk"));
            return;
        }
        const QByteArray id = read_id(s);
        quint32 size = 0;
        s >> size;
        if (s.status() != QDataStream::Ok) {
            refuse(tr("no data chunk"));
            return;
        }
        if (id == "data") {
            // The data chunk ends the walk with the file at its first sample; chunks after it are
            // never read.
            if (read_data_chunk(size))
                break;
            return;
        }
        // A bad fmt chunk stops the parse; the ds64 and JUNK readers never do.
        if (id == "fmt ") {
            if (!read_fmt_chunk(size))
                return;
        } else if (id == "ds64") {
            read_ds64_chunk(size);
        } else if (id == "JUNK") {
            read_junk_chunk(size);
        }
        // Every chunk but data is passed by its size and its pad byte.
        const qint64 next = at + 8 + qint64(size) + qint64(size & 1u);
        // Example: a 13-byte chunk whose header is at 36 has a pad byte, so the next header is at
        // 36 + 8 + 13 + 1 = 58. A chunk reaching past the end of the file is refused.
        if (!_file->seek(next) || next > file_size) {
            refuse(tr("chunk \"%1\" runs past the end of the file").arg(QString::fromLatin1(id.toHex())));
            return;
        }
        // The chunk readers may leave the stream failed; clearing the status keeps the next header
        // read valid.
        s.resetStatus();
    }
    // Worked out after the walk, so a fmt chunk and a JUNK chunk anywhere before the data both
    // count.
    _rate = rate_of_samples();
    // Duration in seconds of the whole frames present now.
    _time = double(samples()) / _rate;
    // The file is left at its end; the positioned get_data seeks to the requested frame before
    // each read.
    _file->seek(_file->size());
    _is_ok = true;
}

bool player_file_wav::read_fmt_chunk(quint32 size)
{
    QDataStream& s = *_stream;
    // 16 bytes is the plain fmt body: tag, channels, rate, byte rate, block align and bits.
    if (size < 16)
        return refuse(tr("fmt chunk of %1 bytes").arg(size));
    quint16 tag = 0, channels = 0, align = 0, bits = 0;
    quint32 rate = 0, byte_rate = 0;
    s >> tag >> channels >> rate >> byte_rate >> align >> bits;
    // Extensible fmt: the real tag is the first two bytes of the sub-format GUID. It is accepted
    // only when the chunk holds at least 40 bytes, the extension is at least 22 bytes and the
    // other 14 GUID bytes match the known tail.
    if (tag == extensible) {
        quint16 extra = 0, valid_bits = 0;
        quint32 mask = 0;
        char guid[16] = {};
        if (size >= 40)
            s >> extra >> valid_bits >> mask;
        if (size < 40 || extra < 22 || s.readRawData(guid, 16) != 16 ||
            std::memcmp(guid + 2, sub_format_tail, sizeof sub_format_tail) != 0)
            return refuse(tr("unknown extensible sub-format"));
        tag = qFromLittleEndian<quint16>(guid);
    }
    if (s.status() != QDataStream::Ok)
        return refuse(tr("truncated fmt chunk"));
    if (tag != pcm && tag != ieee_float)
        return refuse(tr("format %1 is neither integer PCM nor IEEE float").arg(tag));
    if (channels == 0 || channels > adc::max_inputs)
        return refuse(tr("%1 channels").arg(channels));
    // Each channel must take the same whole number of bytes. For example, align 6 with 2 channels
    // gives 3-byte samples, while align 5 is refused.
    if (align == 0 || align % channels != 0)
        return refuse(tr("block align %1 for %2 channels").arg(align).arg(channels));
    const int bytes = align / channels;
    // Integer samples take 1 to 4 bytes and float samples exactly 4. The width comes from the
    // block align; the bits field is only stored.
    if ((tag == pcm && bytes > 4) || (tag == ieee_float && bytes != 4))
        return refuse(tr("samples of %1 bytes").arg(bytes));
    if (rate == 0)
        return refuse(tr("sample rate 0"));
    // Members are set only after every check has passed, so a refused fmt chunk changes none of
    // them.
    _format_tag = tag;
    _channels = channels;
    _sample_rate = rate;
    _block_align = align;
    _bits_per_sample = bits;
    _has_fmt = true;
    return true;
}

bool player_file_wav::read_data_chunk(quint32 size)
{
    // Data that comes before any fmt chunk cannot be split into frames.
    if (!_has_fmt)
        return refuse(tr("no fmt chunk before the data"));
    _data_pos = uint64_t(_file->pos());
    // Open-ended only for an all-ones size without a BW64 ds64; the size is then asked of the file
    // system on each call.
    _open_ended = size == open_ended && !(_bw64 && _has_ds64);
    // An all-ones size takes the ds64 size, which is 0 when there was no ds64.
    _data_size = size == open_ended ? _ds64_data_size : size;
    const uint64_t file_size = uint64_t(_file->size());
    // A closed chunk that claims more than the file holds is cut to the bytes present, with a log
    // line. For example, data at 44 declared as 1000 bytes in a 544-byte file keeps 500.
    if (!_open_ended && _data_pos + _data_size > file_size) {
        logger::warning(QStringLiteral("player"),
                        tr("\"%1\" ends %2 bytes short of its data").arg(_path).arg(_data_pos + _data_size - file_size));
        _data_size = file_size - _data_pos;
    }
    return true;
}

void player_file_wav::read_ds64_chunk(quint32 size)
{
    // A ds64 chunk under 24 bytes is ignored; of the sizes read, only the data size is kept.
    if (size < 24)
        return;
    QDataStream& s = *_stream;
    quint32 riff_low = 0, riff_high = 0, data_low = 0, data_high = 0;
    s >> riff_low >> riff_high >> data_low >> data_high;
    if (s.status() != QDataStream::Ok)
        return;
    // The data size is stored as a low and then a high 32-bit half.
    _ds64_data_size = (uint64_t(data_high) << 32) | data_low;
    _has_ds64 = true;
}

void player_file_wav::read_junk_chunk(quint32 size)
{
    QDataStream& s = *_stream;
    // The fields are read in order, each only while enough bytes remain; a shorter chunk keeps the
    // defaults for the rest.
    quint32 left = size;
    // A chunk under 8 bytes holds no time.
    if (left < 8)
        return;
    qint64 ms = 0;
    s >> ms;
    // A JUNK chunk of zeros is padding, not a time.
    if (ms != 0)
        _creation_time = QDateTime::fromMSecsSinceEpoch(ms);
    left -= 8;
    if (left >= 8) {
        qint64 first = 0;
        s >> first;
        _first_frame = first;
        left -= 8;
    }
    if (left >= 16) {
        char id[16] = {};
        s.readRawData(id, 16);
        // The 16 bytes are taken in RFC 4122 byte order.
        _id = QUuid::fromRfc4122(QByteArrayView(id, 16));
        left -= 16;
    }
    if (left >= 4) {
        qint32 step = 1;
        s >> step;
        if (step < 0)
            logger::warning(QStringLiteral("player"), tr("\"%1\": samples step %2 read as 1").arg(_path).arg(step));
        // A step of zero or below reads as 1, so the rate division never divides by zero; only a
        // negative step is logged.
        _samples_step = std::max(step, 1);
        left -= 4;
    }
    if (left >= 8) {
        quint64 bits = 0;
        s >> bits;
        // The exact rate is kept as the raw bits of a 64-bit double.
        _junk_rate = std::bit_cast<double>(bits);
    }
    // A stream failure anywhere in the chunk drops the time and the exact rate.
    if (s.status() != QDataStream::Ok) {
        _creation_time = QDateTime();
        _junk_rate = 0.0;
    }
}

double player_file_wav::rate_of_samples() const
{
    // Example: an fmt rate of 1000 with step 3 declares 333.33 Hz. A JUNK rate of 333.3 replaces
    // it; a JUNK rate of 48000 does not.
    const double declared = double(_sample_rate) / double(_samples_step);
    // The exact rate our writer keeps beside a rounded fmt rate. A JUNK
    // chunk of another program holds anything: a value is taken only
    // within 1 Hz of the declared rate (a rate below 0.5 Hz is declared as
    // 1).
    if (std::isfinite(_junk_rate) && _junk_rate > 0.0 && !differs(_junk_rate, declared, 1.0))
        return _junk_rate;
    return declared;
}

QDateTime player_file_wav::creation_time()
{
    return _creation_time;
}

uint64_t player_file_wav::data_end() const
{
    // No fmt chunk read yet: no frames.
    if (_block_align == 0)
        return _data_pos;
    // The size of an open data chunk is the file's, which may grow while it
    // is read: asked of the file system, not of the file object that another
    // thread may be reading through.
    const uint64_t end = _open_ended ? uint64_t(QFileInfo(_path).size()) : _data_pos + _data_size;
    // Rounded down to whole frames. For example, with align 4 and 10 bytes past the data start,
    // the end is the data start + 8.
    const uint64_t bytes = end > _data_pos ? end - _data_pos : 0;
    return _data_pos + bytes / _block_align * _block_align;
}

uint64_t player_file_wav::samples() const
{
    // The whole frames between the data start and data_end().
    return _block_align == 0 ? 0 : (data_end() - _data_pos) / _block_align;
}

void player_file_wav::convert(const char* bytes, double* out, size_t values) const
{
    // Float samples are passed on unscaled.
    if (_format_tag == ieee_float) {
        for (size_t i = 0; i < values; ++i)
            out[i] = double(qFromLittleEndian<float>(bytes + 4 * i));
        return;
    }
    // The sample's bytes are the low bytes of a word that is shifted up
    // until the sample's top bit is the sign bit; 8-bit samples are
    // unsigned.
    const int width = _block_align / _channels;
    const int shift = 32 - 8 * width;
    for (size_t i = 0; i < values; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes) + size_t(width) * i;
        quint32 word = 0;
        for (int k = 0; k < width; ++k)
            word |= quint32(b[k]) << (8 * k);
        // 8-bit samples are unsigned around 128: 0 becomes -128 and 255 becomes 127.
        if (width == 1)
            word = quint32(int(word) - 128);
        // The shift puts the sample's top bit on the sign bit. For example, a 16-bit 0x8000
        // becomes 0x80000000 and reads as -10.0.
        const auto v = qint32(word << shift);
        // The positive and negative halves are scaled separately, so both ends of full scale come
        // out at exactly ±10.0.
        out[i] = v >= 0 ? double(v) * 10.0 / 2147483647.0 : double(v) * 10.0 / 2147483648.0;
    }
}

bool player_file_wav::read_frames(size_t& count, bool cyclic, bool rewind)
{
    const uint64_t align = _block_align;
    // The end is worked out once per call from the whole frames present now.
    const uint64_t end = _data_pos + samples() * align;
    // Only the frames read are converted: the block needs room, not zeros.
    if (_bytes.size() < size_t(align * count))
        _bytes.resize(size_t(align * count));
    char* const bytes = _bytes.data();
    size_t read = 0;
    while (read < count) {
        const uint64_t position = uint64_t(_file->pos());
        // Whole frames left before the end from the current position; a position at or past the
        // end leaves none.
        const uint64_t available = position < end ? (end - position) / align : 0;
        const bool short_of_end = available < count - read;
        const uint64_t wanted = short_of_end ? available : count - read;
        const qint64 got = _file->read(bytes + read * align, qint64(wanted * align));
        if (got < 0) {
            count = read;
            return false;
        }
        // A partial frame read at the end is not counted.
        read += size_t(uint64_t(got) / align);
        if (short_of_end) {
            // The end of the data: go on from its start, or stop there.
            if (cyclic || rewind)
                _file->seek(qint64(_data_pos));
            // An empty data chunk stops a cyclic read instead of looping for ever.
            if (!cyclic || samples() == 0)
                break;
        } else if (uint64_t(got) < wanted * align) {
            // The file shrank under the reader.
            break;
        }
    }
    count = read;
    return true;
}

bool player_file_wav::get_data(double* out, size_t& pos, size_t& count, bool cyclic)
{
    // Checked before the lock is taken; a position at or past the end reads nothing and returns
    // true.
    if (!_is_ok || pos >= samples()) {
        count = 0;
        return true;
    }
    std::lock_guard lock(_mutex);
    // Every call seeks to the requested frame, so the position left by the other overload does not
    // matter.
    _file->seek(qint64(_data_pos + uint64_t(_block_align) * pos));
    if (!read_frames(count, cyclic, false))
        return false;
    convert(_bytes.data(), out, count * size_t(_channels));
    // A non-cyclic read stays at the end, so pos there equals the frame count; a cyclic read that
    // reached the end goes back to frame 0.
    const bool at_end = uint64_t(_file->pos()) >= data_end();
    if (at_end && cyclic)
        _file->seek(qint64(_data_pos));
    // Example: with 100 frames, pos 90, count 20 and no cycling, count becomes 10, pos becomes 100
    // and the call returns true.
    pos = size_t((uint64_t(_file->pos()) - _data_pos) / _block_align);
    return at_end && !cyclic;
}

bool player_file_wav::get_data(double* out, size_t& count, bool cyclic, bool& more)
{
    if (!_is_ok || samples() == 0) {
        count = 0;
        more = false;
        return true;
    }
    std::lock_guard lock(_mutex);
    // A position still inside the head is moved to the first frame.
    if (uint64_t(_file->pos()) < _data_pos)
        _file->seek(qint64(_data_pos));
    const size_t wanted = count;
    // rewind puts a read that reached the end back at the data start for the next call.
    if (!read_frames(count, cyclic, true))
        return false;
    // Fewer frames than asked for only at a non-cyclic end or when the file shrank; this overload
    // never sets more to true.
    if (count < wanted)
        more = false;
    convert(_bytes.data(), out, count * size_t(_channels));
    return true;
}

} // namespace varn::hw
