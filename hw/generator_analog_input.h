#pragma once

#include "hw/analog_input.h"

namespace varn::hw {

// Input of the software generator: its raw value is a sine with its own
// frequency, amplitude and start phase.
class VARN_HW_EXPORT generator_analog_input : public analog_input
{
    Q_OBJECT
    Q_PROPERTY(double freq READ freq WRITE set_freq NOTIFY freq_changed)
    Q_PROPERTY(double ampl READ ampl WRITE set_ampl NOTIFY ampl_changed)
    Q_PROPERTY(double phase READ phase WRITE set_phase NOTIFY phase_changed)

public:
    generator_analog_input(double rate, QString name, varn::device* device);
    ~generator_analog_input() override;

    double freq() const { return _freq.load(); }
    double ampl() const { return _ampl.load(); }
    double phase() const { return _phase.load(); }
    // ampl · sin(phase/180·π + t·2π·freq), t in seconds.
    double get_value(double t) const;
    static double get_value(double ampl, double phase, double freq, double t);

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

Q_SIGNALS:
    void freq_changed();
    void ampl_changed();
    void phase_changed();

public Q_SLOTS:
    void set_freq(double value);
    void set_ampl(double value);
    void set_phase(double value);

private:
    // Read by the generator's thread while the GUI edits them.
    std::atomic<double> _freq{100.0};
    std::atomic<double> _ampl{1.0};
    std::atomic<double> _phase{0.0};
};

} // namespace varn::hw
