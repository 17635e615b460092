#pragma once

#include "hw/hw_export.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <iterator>
#include <utility>
#include <vector>

class QJsonArray;

namespace varn::hw {

// The JSON file beside a recording (its path with ".info" appended): the
// device's name and rate, one information object per channel, a free
// comment and the playback ranges the user marked.
//
// The document is read once, by the constructor. Every setter takes a final
// `save`: true writes the whole document at once, false keeps the change in
// memory only.
class VARN_HW_EXPORT player_info_file : public QObject
{
    Q_OBJECT

public:
    using range = std::pair<double, double>;

    player_info_file(QString recording_path, QObject* parent = nullptr);

    QString path() const { return _path; }
    const QJsonObject& data() const { return _data; }

    QString device() const;
    void set_device(QString name, bool save);
    void set_rate(double rate, bool save);
    QString comment() const;
    void set_comment(QString comment, bool save);

    int channels() const;
    QJsonObject channel_info(int i) const;
    // The channel's name, or "input i" when it has none.
    QString channel(int i) const;
    int color(int i) const;
    QString unit(int i) const;
    // The object of the hardware input a channel was derived from, so that a
    // derived channel plays with its input's calibration; empty when the
    // chain holds no input.
    QJsonObject get_root(int i) const;
    void append_channel(const QJsonObject& info, bool save);
    // Replaces the whole channel list.
    void set_channels(const QJsonArray& list, bool save);
    void set_channel_info(int i, const QJsonObject& info, bool save);
    void set_color(int i, int color, bool save);

    // (left, right) in seconds, in stored order.
    void get_ranges(std::back_insert_iterator<std::vector<range>> out) const;
    // Sorts the given ranges in place (by left, then right) and stores them.
    void set_ranges(std::vector<range>::iterator first, std::vector<range>::iterator last, bool save);

    void clear(bool save);
    void save();

private:
    QJsonObject hw() const;
    void set_hw(const QJsonObject& hw, bool save);

    QString _path;
    QJsonObject _data;
};

} // namespace varn::hw
