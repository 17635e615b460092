#include "hw/merger/files.h"

#include "hw/analog_input.h"
#include "hw/player.h"

#include "core/device.h"
#include "core/logger.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::hw::merger {

namespace {

const QString tag = QStringLiteral("adc");

// The inner players play at this pace: as fast as the merger lets them.
constexpr int speed_parameter = 3;
constexpr double speed = 100.0;

} // namespace

files::files(std::vector<std::pair<QString, int>> channels, size_t samples, QObject* parent)
    : inputs(samples, parent)
{
    for (const auto& channel : channels) {
        // Named copies: a lambda may not capture structured bindings in
        // every compiler this builds with.
        const QString& path = channel.first;
        const int index = channel.second;
        auto p = [&]() -> player* {
            for (auto existing : _players)
                if (existing->id() == path)
                    return existing;
            auto opened = new player(this);
            opened->start(path, -1);
            opened->set_parameter(speed_parameter, speed);
            opened->set_target_samples(samples);
            if (index >= 0 && index < opened->count_ai()) {
                _players.push_back(opened);
                _first_source.push_back(_inputs.size());
                // The device node's notice of the thread's end: it is passed
                // on before the player's join fence, so that deleting the
                // player after its wait never meets this connection's work.
                connect(opened->varn_device(), &varn::device::stopped, this, &files::playing_finished);
                return opened;
            }
            delete opened;
            return nullptr;
        }();
        if (p && index >= 0 && index < p->count_ai())
            _inputs.push_back(p->ai(index));
        else
            logger::warning(tag, QStringLiteral("merger::files error init: invalid idx %1 for file %2").arg(index).arg(path));
    }
    if (_inputs.empty()) {
        init(0.0, 0);
        return;
    }
    const double rate = _players.front()->rate();
    fit_samples(samples);
    // 50 s of frames: room for the 10-s blocks and for the players' lead.
    init(rate, size_t(std::llround(rate * 100.0 * 0.1 * 5.0)));
}

files::~files()
{
    // The delivery ends first, then the players, whose channels are the
    // sources.
    adc::stop();
    stop_players();
    for (auto p : _players)
        delete p;
    _players.clear();
}

void files::stop_players()
{
    for (auto p : _players)
        p->stop();
}

void files::fit_samples(size_t wanted)
{
    // A player ends only when it has played its target: a target beyond
    // the shortest recording would keep the merger waiting for frames that
    // never come.
    size_t samples = wanted;
    for (auto p : _players)
        samples = std::min(samples, p->play_samples());
    set_samples(samples);
    for (auto p : _players)
        p->set_target_samples(samples);
}

void files::start()
{
    if (_players.empty())
        return;
    // No block of an earlier run may reach the new one.
    stop_players();
    if (!inputs::start(QStringLiteral("files_merger"), _players.front()->rate()))
        return;
    _finished = 0;
    for (auto p : _players) {
        p->purge();
        p->start(p->id(), 0);
    }
}

void files::run()
{
    inputs::run();
    // Nothing more is delivered: the recordings stop being read.
    stop_players();
}

void files::correct_data_flow(const std::vector<size_t>& received)
{
    const size_t half = buffer_size() / 2;
    const size_t n = std::max<size_t>(_inputs.size(), 1);
    // Frames waiting for delivery, like the half of the ring they are
    // compared with.
    const size_t waiting = size_to_send() / n;
    if (waiting > half) {
        for (auto p : _players)
            p->suspend(true);
        return;
    }
    if (_players.size() < 2 || received.empty()) {
        for (auto p : _players)
            p->suspend(false);
        return;
    }
    const size_t least = *std::min_element(received.begin(), received.end());
    for (size_t k = 0; k < _players.size(); ++k) {
        const size_t count = _first_source[k] < received.size() ? received[_first_source[k]] : least;
        _players[k]->suspend(count - least > half);
    }
}

void files::set_custom_ranges(const QJsonArray& ranges)
{
    if (_players.empty())
        return;
    for (auto p : _players)
        p->set_custom_ranges(ranges);
    fit_samples(std::numeric_limits<size_t>::max());
}

QJsonArray files::custom_ranges() const
{
    return _players.empty() ? QJsonArray() : _players.front()->custom_ranges();
}

void files::set_ranges(std::vector<std::pair<size_t, size_t>>::const_iterator first,
                       std::vector<std::pair<size_t, size_t>>::const_iterator last)
{
    if (_players.empty())
        return;
    for (auto p : _players)
        p->set_ranges(first, last);
    fit_samples(std::numeric_limits<size_t>::max());
}

void files::set_target_samples(size_t samples)
{
    fit_samples(samples);
}

void files::set_play_all(bool value)
{
    for (auto p : _players)
        p->set_play_all(value);
}

bool files::play_all() const
{
    return !_players.empty() && _players.front()->play_all();
}

void files::set_cyclic(bool value)
{
    for (auto p : _players)
        p->set_cyclic(value);
}

bool files::cyclic() const
{
    return !_players.empty() && _players.front()->cyclic();
}

qulonglong files::play_samples() const
{
    return _players.empty() ? 0 : qulonglong(_players.front()->play_samples());
}

double files::play_time() const
{
    return _players.empty() ? 0.0 : _players.front()->play_time();
}

void files::playing_finished()
{
    ++_finished;
}

} // namespace varn::hw::merger
