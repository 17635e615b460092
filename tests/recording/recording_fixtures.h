#pragma once

#include "support/device_rig.h"
#include "support/log_capture.h"

#include "core/device.h"
#include "hw/analog_input.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace varn::test {

// The device rig with the inputs of an acquisition object, named in0, in1,
// … and calibrated 1:1, on a device named "fed".
class fed_device : public device_rig
{
public:
    fed_device(int channels, double rate);
    hw::analog_input* input(int i) const;
};

// Every frame a device delivers, interleaved, and when each block came,
// taken on the delivering thread.
class collector
{
public:
    explicit collector(varn::device* dev);
    ~collector();
    // The frame index at which `recorded` begins, taking every step-th
    // frame from one frame before (compared as float32); -1 when it is
    // nowhere.
    long find(const std::vector<float>& recorded, int channels, int step);
    std::vector<double> frames() const;
    size_t values() const;
    // Frames and arrival of each block.
    std::vector<std::pair<size_t, std::chrono::steady_clock::time_point>> blocks() const;

private:
    mutable std::mutex _mutex;
    std::vector<double> _frames;
    std::vector<std::pair<size_t, std::chrono::steady_clock::time_point>> _blocks;
    varn::device* _dev;
    QMetaObject::Connection _connection;
};

// What our reader makes of a WAVE file.
struct wav_content
{
    bool ok = false;
    int channels = 0;
    double rate = 0.0;
    uint64_t frames = 0;
    std::vector<double> values;
};
wav_content read_wav(const QString& path);

QByteArray read_file(const QString& path);
void write_file(const QString& path, const QByteArray& bytes);
// Runs a program to its end; a failure to run fails the calling test.
QByteArray run(const QString& program, const QStringList& arguments);

// WAVE bytes for hand-built heads.
QByteArray le16(quint16 v);
QByteArray le32(quint32 v);
QByteArray le64(quint64 v);
QByteArray chunk(const char* id, const QByteArray& body);
QByteArray chunk(const char* id, quint32 size, const QByteArray& body);
QByteArray fmt(quint16 tag, quint16 channels, quint32 rate, quint16 align, quint16 bits);
QByteArray wave(const char* head, const QList<QByteArray>& chunks);
QByteArray floats(const std::vector<float>& values);

// vrec bytes: the head's bytes as given, then the samples.
QByteArray vrec_bytes(const QByteArray& head, const std::vector<float>& samples = {});
// A head of `channels` inputs named c0, c1, ... at `rate` (as written).
QByteArray vrec_head(int channels, const char* rate);
// A vrec file of `frames` frames of `value(channel, frame)`.
void write_vrec(const QString& path, int channels, double rate, size_t frames,
                const std::function<float(int, size_t)>& value);

} // namespace varn::test
