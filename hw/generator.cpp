/*
 * Produces the generator device's signal on its own thread: start takes the channel count from the
 * configuration and launches run, which every 100 ms of wall-clock time reads each input's
 * amplitude, phase and frequency under the device lock and hands an interleaved block of sine
 * values to set_ai_data. A frame counter kept across passes keeps the signal continuous; while
 * suspended, run only sleeps.
 */
#include "hw/generator.h"

#include "hw/generator_analog_input.h"

#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"
#include "core/settings_description.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace varn::hw {

generator::generator(QObject* parent)
    : adc(parent, false)
{
    // One input until start reads another count from the configuration.
    _count_ai = 1;
}

generator::~generator()
{
    stop();
}

QString generator::type() const
{
    return QStringLiteral("generator");
}

analog_input* generator::create_ai(int index)
{
    return new generator_analog_input(_rate, tr("intput") + QLatin1Char(' ') + QString::number(index), _device);
}

bool generator::start(QString id, double rate)
{
    // A running generator is stopped first: the ring and the inputs are
    // rebuilt below.
    stop();
    // A non-finite or negative rate becomes 0, for which run computes no frames.
    if (!std::isfinite(rate) || rate < 0.0) {
        logger::warning(QStringLiteral("adc"), tr("generator: rate %1 is not valid, 0 used").arg(rate));
        rate = 0.0;
    }
    _rate = rate;
    _id = id;
    const QJsonValue channels = _config.toObject().value(QStringLiteral("channels"));
    if (channels.isDouble()) {
        const double n = channels.toDouble();
        // Only a whole number from 0 to max_inputs is taken: 2.5 or a negative count leaves the
        // previous count.
        if (n >= 0 && n <= max_inputs && n == std::floor(n))
            _count_ai = int(n);
        else
            logger::warning(QStringLiteral("adc"), tr("generator: %1 channels are not possible, %2 kept")
                                                       .arg(n)
                                                       .arg(_count_ai));
    }
    set_ai();
    _device->set_name(tr("generator") + QLatin1Char('[') + id + QLatin1Char(']'));
    _device->set_id(id);
    _device->set_rate(rate);
    _is_running.store(true);
    QThread::start(QThread::HighestPriority);
    _device->set_status(varn::device::status_ok);
    return true;
}

void generator::get_settings(QJsonObject& settings) const
{
    adc::get_settings(settings);
    settings[QStringLiteral("10_enable")] = settings_description::checkbox_row(tr("Enable"), !_is_suspended.load());
}

void generator::set_setting_value(const QString& name, const QVariant& value, bool& res)
{
    adc::set_setting_value(name, value, res);
    // When the base class took the setting, or the name is not "enable", res stays as the base set
    // it.
    if (res || name != QLatin1String("enable"))
        return;
    _is_suspended.store(!value.toBool());
    res = true;
}

void generator::run()
{
    struct sine
    {
        double ampl, phase, freq;
    };
    std::vector<sine> sines;

    const double dt = 1.0 / rate();
    qint64 k = 0;
    double t = 0.0;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    while (_is_running.load()) {
        const qint64 now = clock.elapsed();
        if (_is_suspended.load()) {
            // A pause does not pile up signal to be produced afterwards.
            last = now;
            _sleeper.sleep_ms(10);
            continue;
        }
        // Waits until 100 ms have passed since the last block, polling every 10 ms.
        if (now - last < 100) {
            _sleeper.sleep_ms(10);
            continue;
        }
        const qint64 mark = clock.elapsed();
        const double elapsed = double(std::min<qint64>(now - last, max_pass_ms));
        // Frames for the elapsed milliseconds, rounded to nearest: at 1000 Hz, 100 ms gives 100 /
        // 0.001 / 1000 + 0.5 = 100.5, so 100 frames.
        const double frames_d = std::isfinite(dt) && dt > 0.0 ? elapsed / dt / 1000.0 + 0.5 : 0.0;
        const qint64 frames = qint64(frames_d);

        // The inputs' parameters are read under the device lock, so an input
        // deleted meanwhile on the GUI thread is never touched.
        sines.clear();
        {
            const device_lock lock(_device);
            for (int i = 0; i < _count_ai; ++i) {
                auto input = qobject_cast<generator_analog_input*>(_device->ai(size_t(i)));
                // An input that is missing or of another type adds a zero sine, so every frame
                // still holds _count_ai values.
                sines.push_back(input ? sine{input->ampl(), input->phase(), input->freq()} : sine{0.0, 0.0, 0.0});
            }
        }

        _frames.clear();
        _frames.reserve(size_t(frames) * sines.size());
        for (qint64 f = 0; f < frames; ++f) {
            for (const auto& s : sines)
                _frames.push_back(generator_analog_input::get_value(s.ampl, s.phase, s.freq, t));
            ++k;
            // Time comes from the integer frame count rather than adding dt each frame, so
            // rounding errors do not build up.
            t = double(k) * dt;
        }
        if (!_frames.empty())
            set_ai_data(_frames.data(), int(_frames.size()));
        // The next pass measures from when this one began computing.
        last = mark;
    }
}

} // namespace varn::hw
