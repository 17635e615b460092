#pragma once

#include "hw/adc.h"

#include <cstdint>
#include <mutex>
#include <vector>

class analog_input;

// A USB oscilloscope streaming every analog input of the first unit the
// driver finds, without a trigger, at the requested rate. The acquisition
// thread polls the driver every 100 ms and hands the samples on in volts.
// Range, coupling and generator edits reprogram the unit on the GUI thread:
// they stop streaming, make their call and stream again, while the loop
// stays out of the driver.
class device_pico : public varn::hw::adc
{
    Q_OBJECT

public:
    explicit device_pico(QObject* parent);
    ~device_pico() override;

    bool is_support_dac() const override { return true; }

public Q_SLOTS:
    bool start(QString id, double rate) override;
    QString type() const override;
    void get_settings(QJsonObject& settings) const override;
    void set_setting_value(const QString& name, const QVariant& value, bool& res) override;
    void set_range(analog_input* ai, int& range);

protected Q_SLOTS:
    void ai_coupling_changed() override;

protected:
    void run() override;
    varn::hw::analog_input* create_ai(int index) override;

private:
    // Ends a start that failed: streaming stopped and the unit closed when
    // they were begun, status 3 and the log line.
    bool fail_start(const QString& text);
    // ps2000aRunStreaming with the current interval; its status.
    std::uint32_t run_streaming();
    // Stops streaming, makes `call` and streams again, with the loop out of
    // the driver all along. The suspended flag is raised meanwhile and
    // cleared at the end.
    template <class F>
    void reprogram(F&& call);
    void apply_dac();
    int index_of(const analog_input* ai) const;

    // The driver's handle, 0 while no unit is open.
    std::int16_t _handle = 0;
    std::vector<std::vector<std::int16_t>> _buffers;
    std::vector<double> _samples;
    bool _dac_enabled = false;
    std::int32_t _dac_offset = 0;
    std::int32_t _dac_peak_to_peak = 2000000;
    std::int16_t _dac_wave = 0;
    double _dac_frequency = 100.0;
    std::uint32_t _sample_interval = 1;
    std::int32_t _time_units = 5;
    // Full scale of each channel as programmed into the unit.
    std::vector<double> _scales;
    // Held by the loop around each poll and by every driver call made while
    // the loop may run: the loop is never inside the driver then.
    mutable std::mutex _driver;
};
