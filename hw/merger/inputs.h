#pragma once

#include "hw/adc.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace varn {
class analog_data;
}

namespace varn::hw::merger {

// A device (type "merger") whose channels copy channels of other devices.
// The blocks those devices deliver are lined up sample by sample in one
// interleaved ring, and complete frames leave it as this device's blocks
// from its own thread: the k-th sample every source delivers after `start`
// lands in frame k, whatever the sizes and timing of their blocks. Nothing
// is resampled; all sources are taken at the first source's rate.
//
// Sources write on their own delivery threads and the merger reads on its
// thread; a short lock guards the ring and its counters, never a delivery.
// A source that runs a whole ring ahead of the delivery drops the oldest
// frames whole, so that the frames that stay keep their alignment.
class VARN_HW_EXPORT inputs : public adc
{
    Q_OBJECT

public:
    inputs(const std::vector<varn::analog_data*>& sources, size_t buffer_size, size_t samples,
           QObject* parent = nullptr);
    ~inputs() override;

    bool start(QString id, double rate) override;
    QString type() const override;

protected:
    explicit inputs(size_t samples, QObject* parent = nullptr);

    void init(double rate, size_t buffer_size);
    void run() override;
    // Called before every delivery round with the samples received per
    // source since the start.
    virtual void correct_data_flow(const std::vector<size_t>& received);

    size_t buffer_size() const { return _buffer_size; }
    // Values that every source has filled from the delivery position on:
    // whole frames only.
    size_t size_to_send() const;
    void set_samples(size_t samples) { _samples.store(samples); }
    size_t samples() const { return _samples.load(); }

    std::vector<varn::analog_data*> _inputs;

private Q_SLOTS:
    void data_recieved(varn::device* device);

private:
    size_t size_to_send_locked() const;
    void forget_source(const QObject* gone);

    std::atomic<size_t> _samples{0};
    std::vector<double> _data;
    // Frames written per source and frames delivered, counted since the
    // start: a full ring is never mistaken for an empty one.
    std::vector<uint64_t> _written;
    uint64_t _read = 0;
    std::vector<size_t> _received;
    std::vector<varn::device*> _devices;
    size_t _buffer_size = 0;
    bool _lapped = false;
    mutable std::mutex _ring_lock;
};

} // namespace varn::hw::merger
