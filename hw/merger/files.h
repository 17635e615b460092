#pragma once

#include "hw/merger/inputs.h"

#include <QtCore/QJsonArray>

#include <utility>

namespace varn::hw {
class player;
}

namespace varn::hw::merger {

// Plays channels of several recordings as one device (id "files_merger"):
// one inner player per recording, played as fast as the merge ring lets it,
// paced so that none runs further ahead of the slowest than half the ring.
// Ranges and the cyclic and play-all flags go to every player, so that all
// recordings play the same stretch. A run delivers what the shortest
// recording plays, so recordings of different lengths end together.
class VARN_HW_EXPORT files : public inputs
{
    Q_OBJECT
    Q_PROPERTY(QJsonArray custom_ranges READ custom_ranges WRITE set_custom_ranges)
    Q_PROPERTY(double play_time READ play_time)
    Q_PROPERTY(qulonglong play_samples READ play_samples)
    Q_PROPERTY(bool play_all READ play_all WRITE set_play_all)
    Q_PROPERTY(bool cyclic READ cyclic WRITE set_cyclic)

public:
    // Each pair names a recording and a channel index in it.
    files(std::vector<std::pair<QString, int>> channels, size_t samples, QObject* parent = nullptr);
    ~files() override;

    using inputs::start;

    virtual void set_play_all(bool value);
    virtual bool play_all() const;
    virtual void set_custom_ranges(const QJsonArray& ranges);
    virtual QJsonArray custom_ranges() const;
    bool cyclic() const;
    void set_cyclic(bool value);
    qulonglong play_samples() const;
    double play_time() const;

public Q_SLOTS:
    virtual void start();

protected:
    void correct_data_flow(const std::vector<size_t>& received) override;
    void run() override;
    void set_ranges(std::vector<std::pair<size_t, size_t>>::const_iterator first,
                    std::vector<std::pair<size_t, size_t>>::const_iterator last);
    void set_target_samples(size_t samples);

private Q_SLOTS:
    void playing_finished();

private:
    // A run delivers `wanted` frames, or what the shortest recording plays
    // when that is less; every player gets it as its target.
    void fit_samples(size_t wanted);
    void stop_players();

    std::vector<player*> _players;
    // Per player, the index of one of its channels among the sources.
    std::vector<size_t> _first_source;
    int _finished = 0;
};

} // namespace varn::hw::merger
