#pragma once

#include "gui/gui_export.h"
#include "gui/revscope/revolution_frame.h"
#include "gui/revscope/sample_block.h"

#include <QtCore/QMutex>
#include <QtCore/QObject>

#include <map>
#include <vector>

namespace varn::gui::revscope {

struct test_access;

// Cuts the multichannel sample stream of the revolution-synchronous view into
// shaft revolutions. One channel carries tacho pulses (one per revolution),
// optionally one carries angular pulses (several per revolution at known
// angles); every channel of the stream is buffered since the last tacho edge,
// and each accepted edge closes the open revolution into a revolution_frame.
//
// Blocks arrive on the acquisition thread inside the device lock, settings
// from the GUI thread: one mutex of its own (not recursive) guards all state,
// and revolution_ready is emitted with it held. A receiver connected directly
// must copy the frame and return without calling back into the extractor.
class VARN_GUI_EXPORT revolution_extractor : public QObject
{
    Q_OBJECT

public:
    // The state of one threshold pulse detector.
    struct pulse_detector
    {
        bool initialised = false; // has seen a sample
        bool below = false; // armed: below the minimum since the last pulse
        bool active = false; // inside a pulse
        double peak = 0;
        qint64 start = -1; // first sample at or above the minimum
        qint64 end = -1; // first sample back below it
    };

    // Also registers the sample_block and revolution_frame meta-types, so
    // both travel in queued signals.
    explicit revolution_extractor(QObject* parent = nullptr);
    // Waits for a block in extraction on another thread; its owner makes
    // sure no further block comes (disconnects the source first).
    ~revolution_extractor() override;

    // The whole pulse configuration, as the revolution-synchronous chart
    // holds it. A pulse is a run of samples at or above the minimum whose
    // highest sample does not exceed the maximum; `front_edge` puts its
    // position at its first sample, else at the first sample back below the
    // minimum, for both detectors. The same values again keep what has been
    // collected; any change starts over. An unusable combination (a window
    // that is empty, windows that overlap on one channel) makes
    // process_block ignore every block.
    void configure(bool tacho_detection, int tacho_channel, double tacho_minimum, double tacho_maximum,
                   bool angular_detection, int angular_channel, double angular_minimum, double angular_maximum,
                   int angular_pulses_per_revolution, double first_angular_pulse_degrees, bool front_edge);
    // Discards everything collected; the configuration stays.
    void reset();
    // The longest accepted revolution, limited to 1 … 120 s (10 s to start
    // with); starts over even when unchanged. Values that are not finite or
    // not above 0 are ignored.
    void set_maximum_revolution_seconds(double seconds);

public slots:
    // Feeds one block; emits revolution_ready for every revolution it closes.
    void process_block(const varn::gui::revscope::sample_block& block);

signals:
    void revolution_ready(const varn::gui::revscope::revolution_frame& frame);

private:
    friend struct test_access;

    void handle_tacho_edge(qint64 position, int maximum_samples);
    void trim_buffer_before(qint64 position);
    void discard_angular_pulses_before(qint64 position);
    void reset_locked();
    // One sample through a detector: the accepted pulse's position, reported
    // on the first sample after the pulse, else -1.
    static qint64 process_pulse_sample(pulse_detector& detector, double value, double minimum, double maximum,
                                       qint64 position, bool report_start);
    static void reset_detector(pulse_detector& detector);

    // One channel's identity (samples unused) and its samples from the
    // buffer start on: those before `head` are already dropped. Dropping
    // only moves `head`; the vector is compacted once the dropped part is
    // half the kept one, so a long buffer cut back after every block is not
    // moved or reallocated each time.
    struct channel_buffer
    {
        channel_frame identity;
        std::vector<double> samples;
        size_t head = 0;

        qsizetype size() const { return qsizetype(samples.size() - head); }
        void append(const double* from, const double* to) { samples.insert(samples.end(), from, to); }
        void drop_front(qsizetype count);
    };

    QMutex _mutex;

    // Configuration.
    bool _tacho_detection = false;
    int _tacho_channel = -1;
    double _tacho_minimum = 0;
    double _tacho_maximum = 1;
    bool _angular_detection = false;
    int _angular_channel = -1;
    double _angular_minimum = 0;
    double _angular_maximum = 1;
    int _pulses_per_revolution = 0;
    double _first_pulse_degrees = 0;
    bool _front_edge = true;
    double _maximum_revolution_seconds = 10;

    // Run state. Positions count the tacho channel's samples since the last
    // reset.
    double _rate = 0;
    pulse_detector _tacho;
    pulse_detector _angular;
    qint64 _sample_counter = 0;
    qint64 _buffer_start = 0; // position of the first buffered sample
    qint64 _last_edge = -1; // opened the current revolution; -1: none open
    std::vector<qint64> _angular_positions; // ascending
    std::map<int, channel_buffer> _buffers; // by id, ascending
};

} // namespace varn::gui::revscope
