#pragma once

#include "hw/analog_input.h"

#include <atomic>

// One input of the oscilloscope: AC or DC coupling and one of twelve input
// ranges, which the device programs into the unit when the range changes.
class analog_input : public varn::hw::analog_input
{
    Q_OBJECT

public:
    static constexpr int range_count = 12;
    // ±5 V.
    static constexpr int default_range = 8;

    analog_input(double rate, QString name, varn::device* device);
    ~analog_input() override;

    int range() const { return _range.load(); }
    double range_volts() const { return range_volts(range()); }
    // Full-scale voltage of a range code; 0 for a code outside the table.
    static double range_volts(int code);
    static bool is_range(int code) { return code >= 0 && code < range_count; }

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

Q_SIGNALS:
    // The device applies the code to the unit inside the emit and writes the
    // old one back when the unit refuses it.
    void set_range(analog_input* ai, int& value);

private:
    // Read by the settings on the GUI thread and when a start programs the
    // unit.
    std::atomic<int> _range{default_range};
};
