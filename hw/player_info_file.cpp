/*
 * Keeps a recording's sidecar, the recording path plus ".info", as one JSON object in memory. The
 * constructor loads it once, the getters read from that copy, and the setters change it and write
 * the whole object only when asked. The device name, rate and channel list live under "hw", while
 * the comment and ranges sit at the top level. The hw setters copy the hw object, change the copy
 * and put it back. A caller can therefore make several changes with saving off and then write once
 * with save().
 */
#include "hw/player_info_file.h"

#include "core/logger.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSaveFile>

#include <algorithm>

namespace varn::hw {

namespace {

const QString hw_key = QStringLiteral("hw");
const QString channels_key = QStringLiteral("channels");
const QString ranges_key = QStringLiteral("ranges");

} // namespace

player_info_file::player_info_file(QString recording_path, QObject* parent)
    : QObject(parent)
    , _path(recording_path + QStringLiteral(".info"))
{
    QFile file(_path);
    // A missing or unreadable sidecar leaves the document empty, so every getter returns its
    // default.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Anything but a JSON object leaves the document empty.
    _data = QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject player_info_file::hw() const
{
    // A missing or non-object hw reads as an empty object, so the channel getters see no channels.
    return _data.value(hw_key).toObject();
}

void player_info_file::set_hw(const QJsonObject& hw, bool save)
{
    _data[hw_key] = hw;
    if (save)
        this->save();
}

QString player_info_file::device() const
{
    return hw().value(QStringLiteral("name")).toString();
}

void player_info_file::set_device(QString name, bool save)
{
    auto h = hw();
    h[QStringLiteral("name")] = name;
    set_hw(h, save);
}

void player_info_file::set_rate(double rate, bool save)
{
    auto h = hw();
    h[QStringLiteral("rate")] = rate;
    set_hw(h, save);
}

QString player_info_file::comment() const
{
    return _data.value(QStringLiteral("comment")).toString();
}

void player_info_file::set_comment(QString comment, bool save)
{
    _data[QStringLiteral("comment")] = comment;
    if (save)
        this->save();
}

int player_info_file::channels() const
{
    return int(hw().value(channels_key).toArray().size());
}

QJsonObject player_info_file::channel_info(int i) const
{
    const auto list = hw().value(channels_key).toArray();
    return i >= 0 && i < list.size() ? list.at(i).toObject() : QJsonObject();
}

QString player_info_file::channel(int i) const
{
    const QString name = channel_info(i).value(QStringLiteral("name")).toString();
    // An unnamed or missing channel shows as the translated "input" and its index, for example
    // "input 3".
    return name.isEmpty() ? tr("input") + QLatin1Char(' ') + QString::number(i) : name;
}

int player_info_file::color(int i) const
{
    // A missing colour reads as 0.
    return channel_info(i).value(QStringLiteral("color")).toInt();
}

QString player_info_file::unit(int i) const
{
    return channel_info(i).value(QStringLiteral("unit")).toString();
}

QJsonObject player_info_file::get_root(int i) const
{
    // Follows the parent chain from the channel's entry up to the first node whose type contains
    // analog_input; the result is empty when no node matches.
    for (auto o = channel_info(i); !o.isEmpty(); o = o.value(QStringLiteral("parent")).toObject())
        if (o.value(QStringLiteral("node")).toString().contains(QLatin1String("analog_input")))
            return o;
    return {};
}

void player_info_file::append_channel(const QJsonObject& info, bool save)
{
    auto h = hw();
    auto list = h.value(channels_key).toArray();
    list.append(info);
    h[channels_key] = list;
    set_hw(h, save);
}

void player_info_file::set_channels(const QJsonArray& list, bool save)
{
    auto h = hw();
    h[channels_key] = list;
    set_hw(h, save);
}

void player_info_file::set_channel_info(int i, const QJsonObject& info, bool save)
{
    auto h = hw();
    auto list = h.value(channels_key).toArray();
    // An index outside the list changes nothing, but with save set the document is still written.
    if (i >= 0 && i < list.size()) {
        list[i] = info;
        h[channels_key] = list;
        _data[hw_key] = h;
    }
    if (save)
        this->save();
}

void player_info_file::set_color(int i, int color, bool save)
{
    // For an index out of range the colour goes into an empty object, which set_channel_info then
    // drops.
    auto info = channel_info(i);
    info[QStringLiteral("color")] = color;
    set_channel_info(i, info, save);
}

void player_info_file::get_ranges(std::back_insert_iterator<std::vector<range>> out) const
{
    for (const auto& r : _data.value(ranges_key).toArray()) {
        const auto o = r.toObject();
        *out++ = {o.value(QStringLiteral("left")).toDouble(), o.value(QStringLiteral("right")).toDouble()};
    }
}

void player_info_file::set_ranges(std::vector<range>::iterator first, std::vector<range>::iterator last, bool save)
{
    // The caller's elements are sorted in place before they are stored.
    std::sort(first, last);
    QJsonArray list;
    for (auto it = first; it != last; ++it)
        list.append(QJsonObject{{QStringLiteral("left"), it->first}, {QStringLiteral("right"), it->second}});
    _data[ranges_key] = list;
    if (save)
        this->save();
}

void player_info_file::clear(bool save)
{
    // Drops everything at once: device, channels, ranges and comment.
    _data = QJsonObject();
    if (save)
        this->save();
}

void player_info_file::save()
{
    // Written beside and then put in place, so that a full disk or a crash
    // mid-write never leaves the user's ranges and calibration half gone.
    QSaveFile file(_path);
    // Where replacing by rename cannot work, the file is written in place instead.
    file.setDirectWriteFallback(true);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved) {
        // A failed write leaves the file uncommitted.
        file.write(QJsonDocument(_data).toJson(QJsonDocument::Indented));
        // commit puts the new file in place of the sidecar, and its result is the only test of
        // success.
        saved = file.commit();
    }
    if (!saved)
        logger::warning(QStringLiteral("player"), tr("cannot save \"%1\": %2").arg(_path, file.errorString()));
}

} // namespace varn::hw
