#pragma once

#include "hw/adc.h"

#include <QtCore/QJsonArray>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace varn::hw {

class player_file;

// Plays a recording (vrec, WAVE or MERA, by the path's suffix) as an
// acquisition device: one input per recorded channel, fed block by block
// from the player's own thread at the recording's pace or faster, through
// the whole recording, the ranges stored with it or ranges set by the user,
// once or cyclically, optionally thinned to a lower rate by an elliptic
// low-pass.
//
// `start(path, rate)` with a rate other than 0 only opens the recording (the
// workspace stores -1, so a loaded workspace never plays by itself);
// `start()` or `start(path, 0)` plays it from its first range. The ring is
// synchronous: channels and their consumers run on the player's thread.
class VARN_HW_EXPORT player : public adc
{
    Q_OBJECT
    Q_PROPERTY(QJsonArray stored_ranges READ stored_ranges)
    Q_PROPERTY(QJsonArray custom_ranges READ custom_ranges WRITE set_custom_ranges)
    Q_PROPERTY(double play_time READ play_time)
    Q_PROPERTY(qulonglong play_samples READ play_samples)
    Q_PROPERTY(bool play_all READ play_all WRITE set_play_all)
    Q_PROPERTY(bool cyclic READ cyclic WRITE set_cyclic)

public:
    using frame_range = std::pair<size_t, size_t>;

    explicit player(QObject* parent = nullptr);
    ~player() override;

    bool start(QString id, double rate) override;
    QString type() const override;

    player_file* file() const { return _file; }
    bool cyclic() const { return _is_cyclic.load(); }
    void set_cyclic(bool value) { _is_cyclic.store(value); }
    bool play_all() const { return _is_play_all.load(); }
    void set_play_all(bool value) { _is_play_all.store(value); }
    // Custom ranges, frames of the recording; empty: the stored ranges. A
    // running playback takes them at its next start.
    void set_ranges(std::vector<frame_range>::const_iterator first, std::vector<frame_range>::const_iterator last);
    void set_target_samples(size_t frames) { _target_samples.store(frames); }
    void set_intervalms(double ms);
    // Custom ranges as [{"min": seconds, "max": seconds}, ...].
    void set_custom_ranges(const QJsonArray& ranges);
    QJsonArray custom_ranges() const;
    // Frames inside the effective ranges (play-all aside).
    size_t total_samples() const;
    double total_time() const;
    // Frames a run plays.
    size_t play_samples() const;
    double play_time() const;

    // Frames of one step of `interval_ms` at `rate`.
    static size_t step_frames(double interval_ms, double rate);
    // Wall-clock milliseconds between two steps at `speed`.
    static double step_pause_ms(double interval_ms, double speed);

public Q_SLOTS:
    void get_parameter(int idx, QVariant& value) override;
    void set_parameter(int idx, const QVariant& value) override;
    void purge();
    void start();

protected:
    void run() override;
    void save(QDomElement& root_element) override;

private:
    QJsonArray stored_ranges() const;
    std::vector<frame_range> effective_ranges() const;
    // Hands `frames` frames of the block to the channels.
    void deliver(std::vector<double>& block, size_t frames);

    player_file* _file = nullptr;
    std::atomic<bool> _is_cyclic{false};
    // Written by the playing thread, read by the owner.
    std::atomic<double> _play_time{0.0};
    std::atomic<double> _file_time{0.0};
    std::atomic<double> _speed{1.0};
    std::atomic<int> _decimation{1};
    std::atomic<bool> _is_play_all{false};
    mutable std::mutex _ranges_mutex;
    std::vector<frame_range> _ranges;
    std::atomic<size_t> _target_samples{0};
    std::atomic<size_t> _interval_ms{100};
};

} // namespace varn::hw
