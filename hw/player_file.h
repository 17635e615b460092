#pragma once

#include "hw/hw_export.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

class QDataStream;
class QFile;

namespace varn::hw {

class player_info_file;

// Reader of one recording file. A concrete reader parses its format's head
// in its constructor (rate, length, channels, where the frames begin) and
// implements the two primitive reads; the base adds reading through a list
// of playback ranges, the stored ranges as frame indices and the channels'
// calibration from the recording's sidecar.
//
// A frame is one sample of every channel; frames are numbered from 0, and
// every position, count and range here is in frames (64-bit throughout, so
// recordings of many hours at high rates are addressed exactly).
class VARN_HW_EXPORT player_file : public QObject
{
    Q_OBJECT

public:
    using frame_range = std::pair<size_t, size_t>;

    player_file(QObject* parent, QString path);
    ~player_file() override;

    virtual uint64_t samples() const;
    // Reads `count` frames from frame `pos` into `out` (interleaved); at the
    // end of the recording goes on from frame 0 with `cyclic`, else shortens
    // `count`. `pos` ends at the frame after the last one delivered. True
    // when the end was reached and `cyclic` is false.
    virtual bool get_data(double* out, size_t& pos, size_t& count, bool cyclic) = 0;
    // Reads `count` frames from the file's current position. At the end
    // without `cyclic`, shortens `count` and clears `more`. False when the
    // file could not be read.
    virtual bool get_data(double* out, size_t& count, bool cyclic, bool& more) = 0;
    virtual QDateTime creation_time();

    // Appends up to `count` frames lying inside the ranges (each covering
    // begin to end - 1, sorted by begin) to `out`, from `pos` on; `count`
    // becomes the frames appended and `pos` the frame to read next. True
    // when reading has finished.
    bool get_data(std::vector<frame_range>::const_iterator first, std::vector<frame_range>::const_iterator last,
                  std::back_insert_iterator<std::vector<double>> out, size_t& pos, size_t& count, bool cyclic);

    QString path() const { return _path; }
    QFile* file() const { return _file; }
    player_info_file* file_info() const { return _info; }
    bool is_ok() const { return _is_ok; }
    double rate() const { return _rate; }
    double time() const { return _time; }
    int channels() const { return _channels; }
    uint64_t data_pos() const { return _data_pos; }
    double dt() const;
    QString description() const;
    QString info() const;
    void seek_to_start();
    void purge_buffer();

    int color(int index) const;
    double gain(int index) const;
    double offset(int index) const;
    double sensitivity(int index) const;
    double reference(int index) const;

    // Stored ranges in seconds.
    void get_ranges(std::back_insert_iterator<std::vector<std::pair<double, double>>> out) const;
    // Stores the ranges (seconds) in the sidecar and saves it.
    void set_ranges(std::vector<std::pair<double, double>>::iterator first,
                    std::vector<std::pair<double, double>>::iterator last);
    // The stored ranges as frame indices, or the whole recording when none
    // is usable.
    void get_ranges_indices(std::back_insert_iterator<std::vector<frame_range>> out) const;

protected:
    QString _path;
    QFile* _file = nullptr;
    QDataStream* _stream = nullptr;
    bool _is_ok = false;
    double _rate = 0.0;
    double _time = 0.0;
    int _channels = 0;
    uint64_t _data_pos = 0;
    // Held by a reader's positional read for the whole read, so that reads
    // from several threads do not interleave their seeks.
    std::mutex _mutex;
    player_info_file* _info = nullptr;
    std::vector<double> _items;
};

} // namespace varn::hw
