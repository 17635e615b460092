/*
 * Opens a vrec recording, checks its length-prefixed XML head and copies the device, rate and
 * inputs into the sidecar, then serves the interleaved float32 frames as doubles. The constructor
 * runs read_header only when _is_ok is already set. read_header leaves the file at the first frame
 * and sets _data_pos, _channels and _rate, which every later read relies on. Both get_data
 * overloads take _mutex and share two helpers: read_frames fills the _bytes scratch block, and
 * convert turns it into doubles and zero-pads the rest. frames() is worked out again from the file
 * size on every call, so the playable length follows a file that grows or shrinks.
 */
#include "hw/player_file_vrec.h"

#include "hw/adc.h"
#include "hw/player_info_file.h"
#include "hw/windows_1251.h"

#include "core/logger.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>

namespace varn::hw {

namespace {

// A length prefix of all ones is refused as a file without a head.
constexpr quint32 null_header = 0xFFFFFFFFu;

} // namespace

player_file_vrec::player_file_vrec(QObject* parent, QString path)
    : player_file(parent, path)
{
    if (_is_ok)
        read_header();
}

player_file_vrec::~player_file_vrec() = default;

// Logs why the head is unusable, marks the reader not OK and returns false.
bool player_file_vrec::refuse(const QString& why)
{
    logger::warning(QStringLiteral("player"), tr("\"%1\" is not a readable vrec file: %2").arg(_path, why));
    _is_ok = false;
    return false;
}

void player_file_vrec::read_header()
{
    // Cleared first so that every early return below leaves the reader not OK; only the last line
    // of a fully parsed head sets it again.
    _is_ok = false;
    const qint64 size = _file->size();
    char prefix[4] = {};
    if (_file->read(prefix, 4) != 4) {
        refuse(tr("too short for a head"));
        return;
    }
    // The head length. For example, a prefix of 10 00 00 00 gives 16, so the frames start at byte
    // 4 + 16 = 20.
    const quint32 length = qFromLittleEndian<quint32>(prefix);
    if (length == null_header) {
        refuse(tr("no head"));
        return;
    }
    // Checked before anything is allocated for it.
    if (qint64(length) > size - 4) {
        refuse(tr("a head of %1 bytes runs past the end of the file").arg(length));
        return;
    }
    QByteArray bytes = _file->read(qint64(length));
    if (bytes.size() != qint64(length)) {
        refuse(tr("the head cannot be read"));
        return;
    }
    // The text is decoded here; its declaration must not make the parser
    // decode it again.
    bytes.replace("windows-1251", "UTF-8");
    QString error;
    int line = 0;
    // line receives the parser's error line for the log message.
    if (!_document.setContent(windows_1251::decode(bytes), &error, &line)) {
        refuse(tr("the head does not parse (line %1: %2)").arg(line).arg(error));
        return;
    }
    const QDomElement root = _document.documentElement();
    if (root.tagName() != QLatin1String("vrec_header")) {
        refuse(tr("no \"vrec_header\""));
        return;
    }
    _device = root.attribute(QStringLiteral("device"));
    // A missing rate defaults to 0, which the check below refuses.
    const QString rate_text = root.attribute(QStringLiteral("rate"), QStringLiteral("0"));
    _comment = root.attribute(QStringLiteral("comment"));
    _freq = root.attribute(QStringLiteral("freq"), QStringLiteral("0"));
    bool ok = false;
    const double rate = rate_text.toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate <= 0.0) {
        refuse(tr("rate \"%1\" is not a rate").arg(rate_text));
        return;
    }
    // Stored with saving off; in this method only the branch without a recorder writes the
    // sidecar.
    _info->set_device(_device, false);
    _info->set_rate(rate, false);
    _recorder = root.firstChildElement(QStringLiteral("recorder"));
    // Without a recorder the device, rate and comment are still saved to the sidecar before
    // refusing, so that metadata is kept even though the file cannot play.
    if (_recorder.isNull()) {
        _info->set_comment(_comment, false);
        _info->save();
        refuse(tr("no \"recorder\" element"));
        return;
    }

    QJsonArray list;
    // Each input element becomes one channel entry, in document order; a missing attribute falls
    // back to the default passed to text().
    for (auto input = _recorder.firstChildElement(QStringLiteral("input")); !input.isNull();
         input = input.nextSiblingElement(QStringLiteral("input"))) {
        const auto text = [&](const char* name, const char* fallback) {
            return input.attribute(QLatin1String(name), QLatin1String(fallback));
        };
        list.append(QJsonObject{
            {QStringLiteral("color"), text("color", "0").toInt()},
            {QStringLiteral("gain"), text("gain", "1").toDouble()},
            {QStringLiteral("is_coupling"), text("coupling", "0").toInt() == 1},
            {QStringLiteral("is_iepe"), text("iepe", "0").toInt() == 1},
            {QStringLiteral("is_inverting"), false},
            {QStringLiteral("name"), input.attribute(QStringLiteral("name"),
                                                     QStringLiteral("input_") + QString::number(list.size()))},
            {QStringLiteral("node"), QStringLiteral("varn::analog_input")},
            {QStringLiteral("offset"), text("offset", "0").toDouble()},
            {QStringLiteral("reference"), text("reference", "1").toDouble()},
            {QStringLiteral("sensitivity"), text("sensitivity", "1").toDouble()},
            {QStringLiteral("unit"), input.attribute(QStringLiteral("unit"))},
        });
        // Checked after the append, so the refusal comes when the count first goes past
        // adc::max_inputs; the sidecar's channel list is left alone because set_channels runs
        // later.
        if (list.size() > adc::max_inputs) {
            refuse(tr("more than %1 inputs").arg(adc::max_inputs));
            return;
        }
    }
    // The head's inputs replace the sidecar's whole channel list.
    _info->set_channels(list, false);
    _channels = int(list.size());
    _rate = rate;
    // The frames start right after the 4-byte prefix and the head.
    _data_pos = uint64_t(4) + length;
    // _data_pos and _channels must already be set, since frames() reads them. For example, 500
    // frames at 1000 Hz last 0.5 s.
    _time = _channels == 0 ? 0.0 : double(frames()) / rate;
    _file->seek(qint64(_data_pos));
    _is_ok = true;
}

QString player_file_vrec::comment()
{
    return _comment;
}

uint64_t player_file_vrec::frames() const
{
    // A frame is one float32 per channel. For example, with 3 channels a frame is 12 bytes; a
    // 1030-byte file with data at 20 holds 1010 / 12 = 84 frames, and the 2 bytes left over are
    // ignored.
    const uint64_t frame = uint64_t(4) * uint64_t(_channels);
    const uint64_t size = uint64_t(std::max<qint64>(_file->size(), 0));
    return frame == 0 || size <= _data_pos ? 0 : (size - _data_pos) / frame;
}

size_t player_file_vrec::read_frames(uint64_t& at, size_t count, bool cyclic, bool& failed)
{
    const size_t frame = size_t(4) * size_t(_channels);
    const uint64_t total = frames();
    // The block only grows, so repeated reads of the same size reuse it.
    if (_bytes.size() < frame * count)
        _bytes.resize(frame * count);
    failed = false;
    size_t read = 0;
    while (read < count) {
        // Past the last frame: a cyclic read wraps to frame 0 and keeps filling after the frames
        // already read.
        if (at >= total) {
            // An empty recording has nothing to go round.
            if (!cyclic || total == 0)
                break;
            at = 0;
        }
        // Never asks for more than the end allows, so one pass reads at most up to the last whole
        // frame before wrapping.
        const size_t wanted = size_t(std::min<uint64_t>(count - read, total - at));
        // Seeking on every pass makes the read independent of the file position left by the other
        // overload.
        if (!_file->seek(qint64(_data_pos + at * frame))) {
            failed = true;
            break;
        }
        const qint64 got = _file->read(_bytes.data() + read * frame, qint64(wanted * frame));
        if (got < 0) {
            failed = true;
            break;
        }
        // A partial frame at the end of what was read is not counted, and at moves on only by
        // whole frames.
        const size_t whole = size_t(got) / frame;
        read += whole;
        at += whole;
        // The file shrank under the reader: what is left is not there.
        if (whole < wanted)
            break;
    }
    return read;
}

void player_file_vrec::convert(double* out, size_t read, size_t count) const
{
    // Values are interleaved frame by frame, so read frames give read × channels values.
    const size_t channels = size_t(_channels);
    const char* bytes = _bytes.data();
    for (size_t i = 0, n = read * channels; i < n; ++i)
        out[i] = double(qFromLittleEndian<float>(bytes + 4 * i));
    // Frames that were not read are zeroed, so every value in the caller's block of count frames
    // is set.
    std::fill(out + read * channels, out + count * channels, 0.0);
}

bool player_file_vrec::get_data(double* out, size_t& pos, size_t& count, bool cyclic)
{
    std::lock_guard lock(_mutex);
    // With no usable head or no channels nothing is read, and true reports the recording as ended.
    if (!_is_ok || _channels == 0) {
        count = 0;
        return true;
    }
    uint64_t at = pos;
    bool failed = false;
    const size_t read = read_frames(at, count, cyclic, failed);
    // When a read is refused, the caller's pos and count stay as they were.
    if (failed)
        return false;
    convert(out, read, count);
    // Reaching the end wraps pos to 0 in both modes; the return value still tells a non-cyclic
    // caller that playback ended.
    const bool at_end = at >= frames();
    if (at_end)
        at = 0;
    // Leaves the file at the new position, which the positionless overload reads from.
    _file->seek(qint64(_data_pos + at * uint64_t(4 * _channels)));
    pos = size_t(at);
    count = read;
    // Example: with 100 frames, pos 90, count 20 and no cycling, 10 frames are read and 10 zeroed;
    // pos becomes 0, count becomes 10 and the call returns true.
    return at_end && !cyclic;
}

bool player_file_vrec::get_data(double* out, size_t& count, bool cyclic, bool& more)
{
    std::lock_guard lock(_mutex);
    if (!_is_ok || _channels == 0) {
        count = 0;
        more = false;
        return true;
    }
    const uint64_t frame = uint64_t(4) * uint64_t(_channels);
    // The current frame comes from the file position left by the last call or by read_header; a
    // position inside the head counts as frame 0.
    const uint64_t position = uint64_t(std::max<qint64>(_file->pos(), 0));
    uint64_t at = position > _data_pos ? (position - _data_pos) / frame : 0;
    bool failed = false;
    const size_t read = read_frames(at, count, cyclic, failed);
    if (failed) {
        // count reports the frames read, but out is not filled.
        count = read;
        return false;
    }
    convert(out, read, count);
    // A short read means a non-cyclic end or a file that shrank: more is cleared and the position
    // goes back to frame 0.
    if (read < count) {
        more = false;
        at = 0;
    }
    _file->seek(qint64(_data_pos + at * frame));
    count = read;
    return true;
}

} // namespace varn::hw
