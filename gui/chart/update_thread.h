#pragma once

#include "gui/gui_export.h"

#include <QtCore/QThread>

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <vector>

namespace chart::series::xy {
class line;
}

namespace varn::gui::chart {

// Writes new y values into a curve off the GUI thread. The delivering thread
// hands a block over with set_data (one copy, under the hand-over lock) and
// never waits for painting; the worker writes the block into the curve's
// existing points and tells the GUI thread once per pass (begin_updating),
// which repaints. Blocks handed over faster than they are written replace
// each other: only the newest waiting one is written.
//
// The worker is started by the first hand-over and then stays, waiting for
// the next block, until stop(): a hand-over at any moment is written, also
// the last one before acquisition stops, and live curves start no thread per
// block. burst_written() follows the last pass of every burst.
//
// The worker never adds or removes points: whoever changes the curve's point
// count, its x values or its y axis calls stop() first (a later set_data
// starts the worker again).
class VARN_GUI_EXPORT update_thread : public QThread
{
    Q_OBJECT

public:
    explicit update_thread(::chart::series::xy::line* target);
    ~update_thread() override;

    // Any thread. Takes a copy of values as the block to write next.
    void set_data(std::vector<double>& values);
    // The same for a block kept in a ring: its older piece, then the newer
    // one, copied straight into place (one copy, as for a vector).
    void set_data(const double* older, size_t older_count, const double* newer, size_t newer_count);
    // Ends a pass in progress after its current piece of the block and
    // waits for the worker to end; returns at once when none runs.
    void stop();
    // A copy of the newest block handed over.
    void get_data(std::back_insert_iterator<std::vector<double>> out) const;

    bool is_running() const { return _running.load(); }

    // Values written between two looks at the running flag.
    static constexpr int piece = 16384;

Q_SIGNALS:
    // From the worker, after each pass over a block.
    void begin_updating();
    // From the worker, when it has written every block handed over so far.
    void burst_written();

protected:
    void run() override;

private:
    void write();

    ::chart::series::xy::line* const _target;
    mutable std::mutex _lock;
    std::condition_variable _wake;
    // Guarded by _lock.
    std::vector<double> _pending;
    bool _is_pending = false;
    bool _started = false;
    bool _quit = false;
    // Read by the worker per piece of a block.
    std::atomic<bool> _running{false};
    // The worker's own block.
    std::vector<double> _working;
};

} // namespace varn::gui::chart
