#pragma once

#include "hw/hw_export.h"

#include <QtCore/QIODevice>

#include <cstdint>
#include <iterator>
#include <mutex>
#include <vector>

namespace varn::hw {

// Byte ring between an audio input, which writes whatever it captured, and
// the device thread, which takes whole frames out of it. It never refuses
// bytes: when the writer laps the reader, the oldest unread frames are
// dropped whole, so the frames that stay keep their channel order, and the
// loss is logged and announced through `lost_data`.
//
// The positions count bytes since `set_buffer`, so a full ring is never
// mistaken for an empty one. A short lock guards them and the copies in and
// out; the audio side and the device thread never wait long for each other.
class VARN_HW_EXPORT audio_input_device : public QIODevice
{
    Q_OBJECT

public:
    explicit audio_input_device(QObject* parent = nullptr);

    // One second of frames of `frame_size` bytes at `rate`, empty.
    void set_buffer(double rate, int frame_size);
    // Appends every whole frame written since the last call; a partial
    // frame stays for the next one.
    void get_data(std::back_insert_iterator<std::vector<char>> out);

    bool isSequential() const override { return true; }
    int frame_size() const;
    qint64 capacity() const;

Q_SIGNALS:
    // Unread frames were dropped; once for every stretch of losses between
    // two reads, on the writing thread.
    void lost_data();

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    mutable std::mutex _lock;
    std::vector<char> _ring;
    uint64_t _written = 0;
    uint64_t _read = 0;
    int _frame_size = 1;
    bool _lapped = false;
};

} // namespace varn::hw
