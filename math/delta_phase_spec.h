#pragma once

#include "math/math_export.h"

#include <QtCore/QObject>

namespace varn {
class analog_data;
class device;
} // namespace varn

namespace varn::math {

class spec;

// Phase of the second channel against the first at one frequency, 0 up to
// 360 degrees, from two phase spectra compared once both have processed the
// same samples. Nothing is measured until a frequency is set.
class VARN_MATH_EXPORT delta_phase_spec : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double frequency READ frequency WRITE set_frequency NOTIFY frequency_changed)
    Q_PROPERTY(double max_frequency READ max_frequency WRITE set_max_frequency NOTIFY max_frequency_changed)
    Q_PROPERTY(double resolution READ resolution WRITE set_resolution NOTIFY resolution_changed)
    Q_PROPERTY(double value READ value NOTIFY value_changed)
    Q_PROPERTY(double acq_time READ acq_time NOTIFY acq_time_changed)

public:
    delta_phase_spec(varn::analog_data* first, varn::analog_data* second);
    ~delta_phase_spec() override;

    double frequency() const { return _frequency; }
    void set_frequency(double f);
    double max_frequency() const { return _max_frequency; }
    void set_max_frequency(double f);
    double resolution() const;
    void set_resolution(double r);
    int overlap() const;
    void set_overlap(int n);
    double acq_time() const;

Q_SIGNALS:
    void value_changed();
    void frequency_changed();
    void max_frequency_changed();
    void resolution_changed();
    void overlap_changed();
    void acq_time_changed();
    void progress(double fraction);

public Q_SLOTS:
    void calculate();
    double value() const { return _value; }
    void reset_spec();

private:
    bool both() const { return _a && _b; }
    // Gives both spectra the band, under the device lock.
    void set_band(double f);

    spec* _a = nullptr;
    spec* _b = nullptr;
    double _value = 0.0;
    double _frequency = 0.0;
    double _max_frequency = 0.0;
    varn::analog_data* _second = nullptr;
    int _count_a = 0;
    int _count_b = 0;
};

} // namespace varn::math
