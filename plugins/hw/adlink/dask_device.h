#pragma once

#include "adlink/buffer_rules.h"
#include "adlink/convert_pass.h"
#include "adlink/module_buffers.h"

#include "hw/adc.h"
#include "hw/buffer.h"
#include "USB-DASK64/usb_dask.h"

#include "core/device.h"

#include <QtCore/QDebug>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <vector>

namespace varn::adlink {

// What both ADLINK devices do alike: register their modules, give each a
// double buffer and start it, poll the modules in turn for a filled half,
// hand the halves on as interleaved volts and release the modules again.
// `Card` names the card type and its raw word, and the driver calls that
// differ between the card types:
//   using word;                    raw word of a module
//   static constexpr card_type;    the type UD_Register_Card takes
//   static constexpr debug_output; whether the loop writes to Qt's debug output
//   static transfer(handle, word*), scale(handle, word, double*),
//   release_port(handle)           the port configuration at release
template <class Card>
class dask_device : public hw::adc
{
public:
    using word = typename Card::word;

    explicit dask_device(QObject* parent)
        : adc(parent, false)
    {
    }
    ~dask_device() override { dask_device::stop(); }

    // Four channels per module in use.
    virtual int channel_count() const { return inputs_per_module * int(_modules.size()); }

    // Stops the acquisition from outside (the loop ends once every module
    // reports stopped) and releases every module, each once.
    bool stop() override
    {
        if (isRunning())
            for (const auto h : _modules) {
                std::uint32_t count = 0;
                UD_AI_AsyncClear(h, &count);
            }
        // Clears the running flag, which the loop also heeds, and waits.
        adc::stop();
        release_modules();
        return true;
    }

protected:
    // A registration that was refused before it reached the driver: a module
    // number that has no buffer.
    static constexpr int refused = -1;

    void run() override
    {
        _device->set_status(varn::device::status_ok);
        if constexpr (Card::debug_output)
            qDebug() << "device started";
        for (;;) {
            if (_modules.empty() || !_is_running.load())
                break;
            bool all_stopped = true;
            for (std::size_t k = 0; k < _modules.size(); ++k) {
                bool stopped = false;
                switch (poll(k, stopped)) {
                case poll_end::half:
                    break;
                case poll_end::failed:
                    // The status stays 4.
                    return;
                case poll_end::stop_asked:
                    _device->set_status(varn::device::status_idle);
                    return;
                }
                if (!stopped)
                    all_stopped = false;
            }
            if (all_stopped)
                break;
            convert_pass(_transfers, _modules, &Card::scale, _samples);
            set_ai_data(_samples.data(), int(_samples.size()));
        }
        _device->set_status(varn::device::status_idle);
    }

    // The first steps of every start: a running acquisition ends first, so
    // nothing changes under the loop; the lists of the last start go.
    void begin_start(const QString& id)
    {
        stop();
        _device->set_status(varn::device::status_init);
        _registrations.clear();
        _modules.clear();
        _module_numbers_in_use.clear();
        _id = id;
    }

    // A rate no module can run at (a tenth of it sizes the buffers, the
    // shared clock divides by it) fails the start.
    bool refuse_rate(double rate)
    {
        if (usable_rate(rate))
            return false;
        _device->set_status(varn::device::status_fail);
        qDebug() << Card::name << "refuses the rate" << rate;
        return true;
    }

    // Registers the modules in order; those that register are used.
    void register_modules(const std::vector<int>& numbers)
    {
        for (std::size_t p = 0; p < numbers.size(); ++p) {
            const int number = numbers[p];
            const int handle = number >= 0 && number < module_slots
                                   ? int(UD_Register_Card(Card::card_type, std::uint16_t(number)))
                                   : refused;
            _registrations[int(p)] = handle;
            if (handle >= 0 && handle < module_slots) {
                _modules.push_back(std::uint16_t(handle));
                _module_numbers_in_use.push_back(number);
            }
        }
    }

    // A rate whose ring the acquisition base cannot hold for the modules in
    // use fails the start, and so does one whose ring is shorter than the
    // smallest half a module delivers at once: the channels would get
    // nothing, or lose every pass.
    bool refuse_ring(double rate)
    {
        const double frames = std::round(rate * _buffer_time);
        if (frames >= double(min_half_frames) && frames * double(channel_count()) <= double(hw::buffer::max_length))
            return false;
        _device->set_status(varn::device::status_fail);
        qDebug() << Card::name << "has no ring for" << channel_count() << "channels at" << rate;
        release_modules();
        return true;
    }

    // Makes the channels of the modules in use and sizes the ring.
    void adopt_modules(double rate)
    {
        _transfers.resize(_modules.size());
        _count_ai = channel_count();
        _rate = rate;
        set_ai();
        apply_config();
        Q_EMIT channels_changed();
    }

    // Sizes module k's half buffer from the rate and the driver memory, and
    // its double buffer and transfer buffer with it; false when the module
    // cannot have one.
    bool allocate(std::size_t k, double rate)
    {
        std::uint32_t kilobytes = 0;
        if (UD_AI_InitialMemoryAllocated(_modules[k], &kilobytes) != 0)
            return false;
        const long long s =
            half_buffer_frames(rate, std::uint64_t(kilobytes) * 1024u, channel_count(), int(sizeof(word)));
        if (s <= 0 || 2 * inputs_per_module * s > std::numeric_limits<std::uint32_t>::max())
            return false;
        try {
            buffer_of(k).resize(std::size_t(2 * inputs_per_module * s));
            _transfers[k].resize(std::size_t(inputs_per_module * s));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Starts module k acquiring its four inputs into its double buffer.
    std::int16_t start_reading(std::size_t k, double rate)
    {
        std::array<std::uint16_t, inputs_per_module> inputs{0, 1, 2, 3};
        std::array<std::uint16_t, inputs_per_module> ranges{1, 1, 1, 1};
        constexpr std::uint16_t asynchronous = 2;
        auto& buffer = buffer_of(k);
        return UD_AI_ContReadMultiChannels(_modules[k], inputs_per_module, inputs.data(), ranges.data(),
                                           buffer.data(), std::uint32_t(buffer.size()), rate, asynchronous);
    }

    // A start that failed while configuring: nothing runs half configured.
    bool fail_start(const QString& title, const QString& message)
    {
        _device->set_status(varn::device::status_fail);
        Q_EMIT error(title, message);
        release_modules();
        return false;
    }

    bool launch(const QString& name)
    {
        _device->set_name(name + QLatin1Char('[') + _id + QLatin1Char(']'));
        _device->set_id(_id);
        _device->set_rate(_rate);
        _is_running.store(true);
        QThread::start(QThread::HighestPriority);
        return true;
    }

    std::map<int, int> _registrations;
    std::vector<std::uint16_t> _modules;
    std::vector<double> _samples;
    std::vector<std::vector<word>> _transfers;

private:
    enum class poll_end
    {
        half,
        failed,
        stop_asked,
    };

    std::vector<word>& buffer_of(std::size_t k) { return module_buffers<word>()[std::size_t(_module_numbers_in_use[k])]; }

    // Polls module k without pause until it reports a filled half or a
    // stop, copying a half out after every poll.
    poll_end poll(std::size_t k, bool& stopped)
    {
        const std::uint16_t h = _modules[k];
        for (;;) {
            std::uint8_t ready = 0;
            std::uint8_t halted = 0;
            const auto code = UD_AI_AsyncDblBufferHalfReady(h, &ready, &halted);
            if (code != 0) {
                report_failure(h, QStringLiteral("UD_AI_AsyncDblBufferHalfReady error. code: "), code);
                return poll_end::failed;
            }
            stopped = halted != 0;
            if (const auto transferred = Card::transfer(h, _transfers[k].data()); transferred != 0) {
                // The 16-bit card reports its own transfer under this name too.
                report_failure(h, QStringLiteral("UD_AI_AsyncDblBufferTransfer32 error. code: "), transferred);
                return poll_end::half;
            }
            if (ready || halted)
                return poll_end::half;
            if (!_is_running.load())
                return poll_end::stop_asked;
        }
    }

    void report_failure(std::uint16_t handle, const QString& message, std::int16_t code)
    {
        _device->set_status(varn::device::status_fail_config);
        const QString title = QStringLiteral("acquisition. module: ") + QString::number(handle);
        const QString text = message + QString::number(code);
        Q_EMIT error(title, text);
        if constexpr (Card::debug_output)
            qDebug() << title << text;
    }

    // Stops, resets and releases every module in use, then forgets them:
    // a handle released once may be another device's next.
    void release_modules()
    {
        for (const auto h : _modules) {
            std::uint32_t count = 0;
            UD_AI_AsyncClear(h, &count);
            UD_GPTC_Clear(h, 0);
            Card::release_port(h);
            UD_Release_Card(h);
        }
        _modules.clear();
        _module_numbers_in_use.clear();
    }

    std::vector<int> _module_numbers_in_use;
};

} // namespace varn::adlink
