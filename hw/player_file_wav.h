#pragma once

#include "hw/player_file.h"

#include <QtCore/QUuid>

namespace varn::hw {

// Reads WAVE files with a "RIFF" or "BW64" head: float32 or 8- to 32-bit
// integer samples (plain or extensible fmt), this system's metadata from the
// JUNK chunk and the 64-bit sizes from ds64. Integer full scale reads as
// ±10.0.
//
// The rate is the fmt rate divided by the JUNK step (1 without one), or the
// exact rate that follows the step in JUNK when it lies within 1 Hz of that:
// the fmt rate of a thinned recording is an integer, its true rate rarely
// is.
//
// Chunks are walked by their sizes and pad bytes; the data chunk's size is
// honoured, except that an open-ended data chunk (size 0xFFFFFFFF) of a RIFF
// head runs to the end of the file, so a recording still being written, or
// cut short, is read whole. A head that is not a usable WAVE head leaves the
// reader not OK with a log line.
class VARN_HW_EXPORT player_file_wav : public player_file
{
    Q_OBJECT

public:
    player_file_wav(QObject* parent, QString path);
    ~player_file_wav() override;

    QDateTime creation_time() override;
    uint64_t samples() const override;
    bool get_data(double* out, size_t& pos, size_t& count, bool cyclic) override;
    bool get_data(double* out, size_t& count, bool cyclic, bool& more) override;
    using player_file::get_data;

    int format_tag() const { return _format_tag; }
    int bits_per_sample() const { return _bits_per_sample; }
    int samples_step() const { return _samples_step; }
    int64_t first_frame() const { return _first_frame; }
    QUuid id() const { return _id; }

private:
    bool read_fmt_chunk(quint32 size);
    bool read_data_chunk(quint32 size);
    void read_ds64_chunk(quint32 size);
    void read_junk_chunk(quint32 size);
    double rate_of_samples() const;
    void parse();
    bool refuse(const QString& why);
    // Byte offset after the last whole frame of the data.
    uint64_t data_end() const;
    void convert(const char* bytes, double* out, size_t values) const;
    // Reads up to `count` frames from the file's position into the scratch
    // block, going on from the data start at the end with `cyclic`; `rewind`
    // puts a non-cyclic read that met the end back at the start. `count`
    // becomes the frames read; false when the file refused to be read. The
    // caller holds the reader's lock.
    bool read_frames(size_t& count, bool cyclic, bool rewind);

    quint16 _format_tag = 0;
    quint16 _block_align = 0;
    quint16 _bits_per_sample = 0;
    QDateTime _creation_time;
    int _samples_step = 1;
    int64_t _first_frame = 0;
    QUuid _id;
    // The exact rate from the JUNK chunk; 0 when it holds none.
    double _junk_rate = 0.0;

    bool _bw64 = false;
    bool _has_fmt = false;
    quint32 _sample_rate = 0;
    // Bytes of samples in the data chunk; the end of the file when open.
    uint64_t _data_size = 0;
    bool _open_ended = false;
    uint64_t _ds64_data_size = 0;
    bool _has_ds64 = false;
    std::vector<char> _bytes;
};

} // namespace varn::hw
