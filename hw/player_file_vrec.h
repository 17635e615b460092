#pragma once

#include "hw/player_file.h"

#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

namespace varn::hw {

// Reads vrec files: a little-endian 32-bit length, the XML head
// "vrec_header" in Windows-1251, then interleaved float32 frames.
//
// The head is the one authority on the channels: the sidecar's channel list
// is replaced by the head's inputs, so a sidecar saved earlier (with ranges,
// say) never changes how the samples are split. Only whole frames count; a
// frame cut off at the end (a crash while recording) is not played. A head
// that is unusable (no rate, a length past the end of the file, XML that
// does not parse, no "vrec_header") leaves the reader not OK with a log line.
class VARN_HW_EXPORT player_file_vrec : public player_file
{
    Q_OBJECT

public:
    player_file_vrec(QObject* parent, QString path);
    ~player_file_vrec() override;

    bool get_data(double* out, size_t& pos, size_t& count, bool cyclic) override;
    bool get_data(double* out, size_t& count, bool cyclic, bool& more) override;
    using player_file::get_data;

    virtual QString comment();
    QString getFreq() const { return _freq; }
    QDomElement* device_element() { return &_recorder; }

private:
    void read_header();
    bool refuse(const QString& why);
    // Whole frames in the file as it is now.
    uint64_t frames() const;
    // Reads up to `count` frames from frame `at` into the scratch block,
    // going on from frame 0 at the end with `cyclic`; `at` ends after the
    // last frame read. The frames read; `failed` when the file refused.
    size_t read_frames(uint64_t& at, size_t count, bool cyclic, bool& failed);
    // The scratch block's first `count` frames as doubles, zeros after
    // `read` of them.
    void convert(double* out, size_t read, size_t count) const;

    QDomDocument _document;
    QDomElement _recorder;
    QString _device;
    QString _comment;
    QString _freq;
    std::vector<char> _bytes;
};

} // namespace varn::hw
