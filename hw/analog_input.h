#pragma once

#include "hw/hw_export.h"

#include "core/analog_data.h"

#include <atomic>

namespace varn {
class device;
namespace math::instant {
class rms;
}
namespace math::moving {
class offset;
class avg;
} // namespace math::moving
} // namespace varn

namespace varn::hw {

// One input channel of an acquisition device: turns the raw samples the
// hardware delivers (volts) into physical values with the channel's
// calibration, carries the IEPE and coupling modes device classes program
// into their hardware, and offers a calibration mode and offset zeroing.
//
// The calibration is read on the delivering thread and written on the GUI
// thread: every field involved is atomic. Sensitivity, gain and reference
// are finite positive numbers and the offset a finite number wherever they
// come from (settings, scripts, workspace files).
class VARN_HW_EXPORT analog_input : public analog_data
{
    Q_OBJECT
    Q_PROPERTY(double reference READ reference WRITE set_reference)
    Q_PROPERTY(double sensitivity READ sensitivity WRITE set_sensitivity)
    Q_PROPERTY(bool iepe READ is_iepe WRITE set_iepe)

public:
    analog_input(double rate, QString name, bool iepe_supported, bool coupling_supported, varn::device* device);
    ~analog_input() override;

    // Channel `first` of `size` interleaved values of `step` channels.
    void set_data(double* data, int size, int first, int step);
    using analog_data::set_data;

    bool is_iepe() const { return _iepe.load(); }
    void set_iepe(bool value);
    bool is_coupling() const { return _coupling.load(); }
    void set_coupling(bool value);
    double sensitivity() const { return _sensitivity.load(); }
    void set_sensitivity(double value);
    double gain() const { return _gain.load(); }
    void set_gain(double value);
    double offset() const { return _offset.load(); }
    void set_offset(double value);
    bool is_inverting() const { return _inverting.load(); }
    void set_inverting(bool value);
    double reference() const override { return _reference.load(); }
    void set_reference(double value);
    bool is_iepe_supported() const { return _is_iepe_supported; }
    bool is_coupling_supported() const { return _is_coupling_supported; }

    virtual void set_mode(bool iepe, bool coupling);
    void offset_to_zero();

    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;
    void get_state(QJsonObject& state) override;
    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;

Q_SIGNALS:
    void iepe_changed();
    void coupling_changed();
    void sensitivity_changed();
    void clbr_constant_changed(QString, QVariant);

private Q_SLOTS:
    void send_clbr_constant();

protected:
    // A number attribute of a workspace element: `fallback` when it is
    // missing, and with a log line when it is not `valid`.
    static double read_number(const QDomElement& element, const QString& name, double fallback,
                              bool (*valid)(double));

    bool _is_clbr_supported = true;

private:
    double get_clbr_constant() const;
    void set_calibration_mode(bool on);

    std::atomic<bool> _iepe{false};
    std::atomic<bool> _coupling{false};
    std::atomic<double> _sensitivity{0.001};
    std::atomic<double> _gain{1.0};
    std::atomic<double> _offset{0.0};
    std::atomic<bool> _inverting{false};
    std::atomic<double> _reference{1.0 / 0.001};
    const bool _is_iepe_supported;
    const bool _is_coupling_supported;
    math::instant::rms* _clbr_meter = nullptr;
    double _clbr_action = 1.0;
    math::moving::offset* _offset_meter = nullptr;
    math::moving::avg* _avg_meter = nullptr;
};

} // namespace varn::hw
