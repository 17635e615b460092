#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace varn {
class device;
namespace hw {
class adc;
class hw;
} // namespace hw
} // namespace varn

namespace varn::test {

// One device of a device plug-in, made the way the program makes it: the
// registry loads the plug-ins of a folder (bin/hw beside the test program
// unless told otherwise) and creates the device by its type code; the test
// never links the plug-in. It records, from whichever thread reports them,
// the node's status changes, the device's error reports, the node's loss and
// run notices and every delivered block.
class plugin_device
{
public:
    struct error_report
    {
        QString title;
        QString message;
    };

    explicit plugin_device(const QString& type, const QString& folder = QString());
    // Stops and deletes the device before the registry goes.
    ~plugin_device();

    // Null when the registry has no plug-in of that type.
    hw::adc* adc() const { return _adc.get(); }
    varn::device* node() const { return _node; }

    // The node's own requests, as the configuration panel sends them.
    void request_start(const QString& id, double rate);
    void request_stop();

    int status() const;
    // Every status the node reported, in order.
    std::vector<int> statuses() const
    {
        return locked([&] { return _statuses; });
    }
    std::vector<error_report> errors() const
    {
        return locked([&] { return _errors; });
    }
    int errors_titled(const QString& title) const;
    // The node's notices: lost data (`lost_buffer`, `data_discontinuity`)
    // and thread runs (`started`, `stopped`).
    int lost_buffers() const
    {
        return locked([&] { return _lost_buffers; });
    }
    int discontinuities() const
    {
        return locked([&] { return _discontinuities; });
    }
    int runs_started() const
    {
        return locked([&] { return _started; });
    }
    int runs_stopped() const
    {
        return locked([&] { return _stopped; });
    }

    // Frames delivered so far, and every delivered sample of every channel
    // (taken together, between two deliveries).
    std::size_t frames() const
    {
        return locked([&] { return _samples.empty() ? std::size_t(0) : _samples.front().size(); });
    }
    std::vector<std::vector<double>> samples() const
    {
        return locked([&] { return _samples; });
    }

    // Runs the event loop until `done` holds or `ms` pass; true when it held.
    static bool wait_until(const std::function<bool()>& done, int ms = 10000);
    bool wait_for_status(int status, int ms = 10000);
    bool wait_for_frames(std::size_t frames, int ms = 10000);
    bool wait_for_errors(const QString& title, int count, int ms = 10000);

private:
    template <class F>
    auto locked(F&& f) const -> decltype(f())
    {
        std::lock_guard lock(_mutex);
        return f();
    }
    void record_block();

    std::unique_ptr<hw::hw> _registry;
    std::unique_ptr<hw::adc> _adc;
    varn::device* _node = nullptr;
    QObject _receiver;

    mutable std::mutex _mutex;
    std::vector<int> _statuses;
    std::vector<error_report> _errors;
    int _lost_buffers = 0;
    int _discontinuities = 0;
    int _started = 0;
    int _stopped = 0;
    std::vector<std::vector<double>> _samples;
};

} // namespace varn::test
