#include "hw/player_file_mera.h"

#include "hw/plain_name.h"
#include "hw/player_info_file.h"
#include "hw/windows_1251.h"

#include "core/logger.h"
#include "core/tolerance.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace varn::hw {

namespace {

const QString tag = QStringLiteral("player");

// One group of an INI text: its keys by name, letter case aside, in the
// order Qt's settings reader lists them; a later key of the same name wins.
struct ini_group
{
    QString name;
    std::map<QString, std::pair<QString, QString>> keys;

    bool has(const char* key) const { return keys.count(QString::fromLatin1(key).toLower()) != 0; }
    QString text(const char* key) const
    {
        const auto it = keys.find(QString::fromLatin1(key).toLower());
        return it == keys.end() ? QString() : it->second.second;
    }
    // A number in the C locale; 0 when absent or not a number.
    double number(const char* key) const
    {
        bool ok = false;
        const double v = text(key).toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0.0;
    }
};

// The INI text of a MERA head, read by the rules of Qt's settings reader
// (which in Qt 6 no longer decodes Windows-1251): "[group]" lines open a
// group, "key = value" lines fill it, lines starting with ";" are comments,
// and so is whatever follows a ";" in an unquoted value. Groups come out
// sorted by name, letter case aside, groups of one name merged.
std::vector<ini_group> read_ini(const QByteArray& bytes)
{
    std::map<QString, ini_group> groups;
    ini_group* current = nullptr;
    const QString text = windows_1251::decode(bytes);
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            current = &groups[name.toLower()];
            if (current->name.isEmpty())
                current->name = name;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Keys before the first group are no channel's and nobody's.
        if (eq <= 0 || !current)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
            value = value.mid(1, value.size() - 2);
        } else {
            const qsizetype comment = value.indexOf(QLatin1Char(';'));
            if (comment >= 0)
                value = value.left(comment).trimmed();
        }
        current->keys[key.toLower()] = {key, value};
    }
    std::vector<ini_group> list;
    for (auto& [name, group] : groups)
        list.push_back(std::move(group));
    return list;
}

} // namespace

player_file_mera::player_file_mera(QObject* parent, QString path)
    : player_file(parent, path)
{
    read_header();
    // A recording whose head cannot be read has no channels; it is still a
    // reader, as every reader of this format is.
    _is_ok = true;
}

player_file_mera::~player_file_mera()
{
    for (auto& c : _files)
        delete c.file;
}

bool player_file_mera::parse_type(const QString& format, sample_type& type, int& size)
{
    static const std::pair<const char*, sample_type> types[] = {
        {"I1", sample_type::i1}, {"U1", sample_type::u1}, {"I2", sample_type::i2}, {"U2", sample_type::u2},
        {"I4", sample_type::i4}, {"I8", sample_type::i8}, {"R4", sample_type::r4}, {"R8", sample_type::r8},
    };
    const QString f = format.trimmed().toUpper();
    for (const auto& [name, t] : types)
        if (f == QLatin1String(name)) {
            type = t;
            size = name[1] - '0';
            return true;
        }
    return false;
}

double player_file_mera::decode(const char* b, sample_type type)
{
    switch (type) {
    case sample_type::i1: return double(qint8(b[0]));
    case sample_type::u1: return double(quint8(b[0]));
    case sample_type::i2: return double(qFromLittleEndian<qint16>(b));
    case sample_type::u2: return double(qFromLittleEndian<quint16>(b));
    case sample_type::i4: return double(qFromLittleEndian<qint32>(b));
    case sample_type::i8: return double(qFromLittleEndian<qint64>(b));
    case sample_type::r4: return double(qFromLittleEndian<float>(b));
    case sample_type::r8: return qFromLittleEndian<double>(b);
    }
    return 0.0;
}

void player_file_mera::read_header()
{
    if (!_file || !_file->isOpen())
        return;
    const QString folder = QFileInfo(_path).absolutePath();
    const auto skip = [&](const QString& group, const QString& why) {
        logger::warning(tag, tr("\"%1\": channel \"%2\" left out: %3").arg(_path, group, why));
    };
    double rate = 0.0;
    QString comment;
    QJsonArray list;
    uint64_t samples = 0;
    for (const auto& group : read_ini(_file->readAll())) {
        if (group.name.compare(QLatin1String("MERA"), Qt::CaseInsensitive) == 0) {
            for (const auto& [lower, entry] : group.keys)
                comment += entry.first + QStringLiteral(" = ") + entry.second + QLatin1Char('\n');
            continue;
        }
        const double f = group.number("Freq");
        if (!(f > 0.0)) {
            skip(group.name, tr("rate \"%1\"").arg(group.text("Freq")));
            continue;
        }
        if (rate == 0.0)
            rate = f;
        if (differs(f, rate))
            continue;
        // The name becomes a file name beside the head and must stay there.
        if (!is_plain_name(group.name)) {
            skip(group.name, tr("not a plain file name"));
            continue;
        }
        const QString format = group.text("YFormat");
        channel c;
        if (!parse_type(format, c.type, c.size)) {
            skip(group.name, tr("sample type \"%1\"").arg(format));
            continue;
        }
        auto file = new QFile(folder + QLatin1Char('/') + group.name + QStringLiteral(".dat"));
        if (!file->open(QIODevice::ReadOnly)) {
            skip(group.name, file->errorString());
            delete file;
            continue;
        }
        c.file = file;
        c.k0 = group.number("k0");
        c.k1 = group.number("k1");
        const uint64_t count = uint64_t(file->size()) / uint64_t(c.size);
        samples = _files.empty() ? count : std::min(samples, count);
        _files.push_back(c);
        list.append(QJsonObject{
            {QStringLiteral("name"), group.name},
            {QStringLiteral("color"), 255},
            {QStringLiteral("unit"), group.text("YUnits")},
            {QStringLiteral("format"), format},
            {QStringLiteral("k0"), c.k0},
            {QStringLiteral("k1"), c.k1},
            {QStringLiteral("comment"), group.number("Comment")},
            {QStringLiteral("ChanNo"), group.text("ChanNo").toInt()},
        });
    }

    // The sidecar follows the head; what the user keeps there (a channel's
    // colour and other entries, the comment, the ranges) stays, and an
    // unchanged sidecar is not written.
    const QJsonObject before = _info->data();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject head = list[i].toObject();
        for (int k = 0; k < _info->channels(); ++k) {
            QJsonObject kept = _info->channel_info(k);
            if (kept.value(QStringLiteral("name")).toString() != head.value(QStringLiteral("name")).toString())
                continue;
            for (auto it = head.begin(); it != head.end(); ++it)
                if (it.key() != QLatin1String("color") || !kept.contains(it.key()))
                    kept[it.key()] = it.value();
            list[i] = kept;
            break;
        }
    }
    _info->set_channels(list, false);
    _info->set_rate(rate, false);
    if (!before.contains(QStringLiteral("comment")))
        _info->set_comment(comment, false);
    if (_info->data() != before)
        _info->save();

    _samples = samples;
    _rate = rate;
    _channels = int(list.size());
    _time = rate > 0.0 ? double(samples) / rate : 0.0;
}

bool player_file_mera::get_data(double* out, size_t& pos, size_t& count, bool cyclic)
{
    if (_files.empty()) {
        count = 0;
        return true;
    }
    std::lock_guard lock(_mutex);
    const size_t channels = _files.size();
    uint64_t at = pos;
    size_t read = 0;
    while (read < count) {
        if (at >= _samples) {
            if (!cyclic || _samples == 0)
                break;
            at = 0;
        }
        const size_t wanted = size_t(std::min<uint64_t>(count - read, _samples - at));
        size_t got = wanted;
        for (size_t k = 0; k < channels; ++k) {
            const channel& c = _files[k];
            const size_t size = size_t(c.size);
            if (_bytes.size() < wanted * size)
                _bytes.resize(wanted * size);
            qint64 bytes = -1;
            if (c.file->seek(qint64(at * size)))
                bytes = c.file->read(_bytes.data(), qint64(wanted * size));
            // A channel that cannot be read ends the read where it stopped.
            const size_t whole = bytes < 0 ? 0 : size_t(bytes) / size;
            got = std::min(got, whole);
            double* o = out + read * channels + k;
            for (size_t j = 0; j < whole; ++j, o += channels)
                *o = decode(_bytes.data() + j * size, c.type) * c.k1 + c.k0;
        }
        read += got;
        at += got;
        if (got < wanted)
            break;
    }
    std::fill(out + read * channels, out + count * channels, 0.0);
    const bool at_end = at >= _samples;
    if (at_end && cyclic)
        at = 0;
    pos = size_t(at);
    count = read;
    return at_end && !cyclic;
}

bool player_file_mera::get_data(double*, size_t& count, bool, bool& more)
{
    count = 0;
    more = false;
    return true;
}

} // namespace varn::hw
