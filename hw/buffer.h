#pragma once

#include "hw/hw_export.h"
#include "hw/join_fence.h"
#include "hw/sleeper.h"

#include <QtCore/QThread>

#include <atomic>
#include <mutex>
#include <vector>

namespace varn::hw {

// Ring of interleaved samples between a device's acquisition thread and its
// channels. The acquisition loop appends pieces of any length; the ring's
// own high-priority thread (or, for a synchronous ring, the append itself)
// hands them out in blocks of a whole number of frames through `pop`.
//
// The ring length is always a whole number of frames, so an overrun never
// rotates the channels of later blocks. A short lock guards the positions
// and the copies in and out (never the delivery of a block), so a block is
// never torn by an overrunning append.
class VARN_HW_EXPORT buffer : public QThread, public std::vector<double>
{
    Q_OBJECT

public:
    buffer(bool synchronous, QObject* parent);
    ~buffer() override;

    void set(double rate, double seconds, int channels);
    void push(double* data, int size);
    void pop_tail();
    double data_block() const { return _data_block.load(); }
    double set_data_block(double seconds);
    void set_data_block();

    int channels() const { return _channels; }
    int block_size() const { return _block_size.load(); }
    // Values stored and not yet handed out.
    int available() const;
    // Stops the ring's thread and waits for it; `set` starts it again.
    void stop_thread();

    // The largest ring accepted, in values (2 GiB of samples).
    static constexpr qint64 max_length = qint64(1) << 28;

Q_SIGNALS:
    void pop(qreal* data, int size);
    void lost_data();

private:
    void run() override;
    bool pop_data(bool all);
    // Takes up to `count` stored values (all when count is 0 or more than
    // stored) into the block and hands it out; false when nothing is stored.
    bool hand_out(int count, bool whole_blocks_only);
    int stored_locked() const;

    mutable std::mutex _lock;
    int _write_pos = 0;
    int _read_pos = 0;
    std::atomic<bool> _is_running{false};
    std::atomic<int> _block_size{0};
    std::atomic<double> _data_block{0.1};
    int _channels = 0;
    double _rate = 0.0;
    std::vector<double> _block;
    const bool _is_synchronous;
    sleeper _sleeper;
    join_fence _joined;
};

} // namespace varn::hw
