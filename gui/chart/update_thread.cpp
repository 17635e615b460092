#include "gui/chart/update_thread.h"

#include "chart/series/line.h"

#include <algorithm>

namespace varn::gui::chart {

update_thread::update_thread(::chart::series::xy::line* target)
    : _target(target)
{
    setObjectName(QStringLiteral("chart update"));
}

update_thread::~update_thread()
{
    stop();
}

void update_thread::set_data(std::vector<double>& values)
{
    set_data(values.data(), values.size(), nullptr, 0);
}

void update_thread::set_data(const double* older, size_t older_count, const double* newer, size_t newer_count)
{
    std::lock_guard lock(_lock);
    _pending.resize(older_count + newer_count);
    std::copy_n(older, older_count, _pending.begin());
    std::copy_n(newer, newer_count, _pending.begin() + std::ptrdiff_t(older_count));
    _is_pending = true;
    if (_started) {
        _wake.notify_one();
        return;
    }
    // Started under the lock: stop() sees either no worker or one that has
    // been started, never one about to start.
    _started = true;
    start(QThread::InheritPriority);
}

void update_thread::stop()
{
    {
        std::lock_guard lock(_lock);
        _quit = true;
        _running.store(false);
    }
    _wake.notify_all();
    if (QThread::currentThread() != this)
        wait();
    std::lock_guard lock(_lock);
    _quit = false;
    _started = false;
}

void update_thread::get_data(std::back_insert_iterator<std::vector<double>> out) const
{
    std::lock_guard lock(_lock);
    // After a pass the newest block is the one just written.
    const std::vector<double>& newest = _is_pending ? _pending : _working;
    std::copy(newest.begin(), newest.end(), out);
}

void update_thread::run()
{
    std::unique_lock lock(_lock);
    _running.store(!_quit);
    while (true) {
        _wake.wait(lock, [this] { return _is_pending || _quit; });
        if (_quit)
            return;
        while (_is_pending && !_quit) {
            // The buffers change places: the next hand-over fills the one
            // just written, without a new allocation.
            _working.swap(_pending);
            _is_pending = false;
            lock.unlock();
            write();
            Q_EMIT begin_updating();
            lock.lock();
        }
        if (_quit)
            return;
        lock.unlock();
        Q_EMIT burst_written();
        lock.lock();
    }
}

void update_thread::write()
{
    const int count = int(std::min<size_t>(_working.size(), size_t(_target->size())));
    for (int first = 0; first < count && _running.load(); first += piece)
        _target->set_y(first, _working.data() + first, std::min(piece, count - first), false);
}

} // namespace varn::gui::chart
