/*
 * Declares octv, which is itself the vector of (centre in Hz, level) pairs it computes. It owns
 * the spectrum it reads those levels from. The properties minimum, maximum, ratio and fraction
 * decide which bands exist. look decides how the lines inside a band are reduced to a level, and
 * unit decides whether that level is converted to dB. initialized follows each rebuild of the
 * bands, and changed follows each recalculation after the spectrum updates.
 */
#pragma once

#include "math/math_export.h"
#include "math/units.h"

#include <QtCore/QObject>

#include <utility>
#include <vector>

namespace varn {
class analog_data;
} // namespace varn

namespace varn::math {

class spec;

// Levels of a channel in octave or fractional-octave bands, numbered as in
// IEC 61260 with band 30 at 1000 Hz, taken from an amplitude spectrum whose
// lines it tunes to cover the bands. Each pair is (centre in Hz, level).
class VARN_MATH_EXPORT octv : public QObject, public std::vector<std::pair<double, double>>
{
    Q_OBJECT
    Q_PROPERTY(double minimum READ minimum WRITE set_minimum NOTIFY minimum_changed)
    Q_PROPERTY(double maximum READ maximum WRITE set_maximum NOTIFY maximum_changed)
    Q_PROPERTY(ratios ratio READ ratio WRITE set_ratio NOTIFY ratio_changed)
    Q_PROPERTY(looks look READ look WRITE set_look NOTIFY look_changed)
    Q_PROPERTY(fractions fraction READ fraction WRITE set_fraction NOTIFY fraction_changed)
    Q_PROPERTY(varn::units unit READ unit WRITE set_unit NOTIFY unit_changed)

public:
    // The base G of the band ratio: 2, or 10^(3/10) in base ten.
    enum ratios
    {
        two = 0,
        ten = 1,
    };
    Q_ENUM(ratios)
    enum looks
    {
        amplitude = 0,
        rms = 1,
    };
    Q_ENUM(looks)
    enum fractions
    {
        one = 0,
        one_third = 1,
        one_sixth = 2,
        one_twelwe = 3,
    };
    Q_ENUM(fractions)

    explicit octv(varn::analog_data* source);
    ~octv() override;

    double minimum() const { return _minimum; }
    void set_minimum(double x);
    double maximum() const { return _maximum; }
    void set_maximum(double x);
    ratios ratio() const { return _ratio; }
    void set_ratio(ratios r);
    looks look() const { return _look; }
    void set_look(looks l);
    fractions fraction() const { return _fraction; }
    void set_fraction(fractions f);
    varn::units unit() const { return _unit; }
    void set_unit(varn::units u);

    // Lower and upper edge of band i in Hz, or 0 when i is past the last band.
    double left(size_t i) const;
    double right(size_t i) const;

Q_SIGNALS:
    void minimum_changed();
    void maximum_changed();
    void ratio_changed();
    void look_changed();
    void fraction_changed();
    void unit_changed();
    // initialized follows each rebuild of the band list. changed follows each recalculation after
    // the spectrum updates.
    void initialized();
    void changed();
    void acquired(double percent);
    void progress(double fraction);

protected:
    virtual void calculate();
    virtual void before_updating() {}
    virtual void after_updating() {}

private Q_SLOTS:
    virtual void spec_changed();
    virtual void set_rate(double value);

private:
    void init();
    std::pair<size_t, size_t> calculate_band_indexes(double centre) const;
    double calculate_octave(size_t first, size_t end) const;
    double g_pow(double x, bool forward) const;

    // Parent of this object and the object whose lock guards the spectrum. It is checked for null
    // before its rate or reference is read.
    varn::analog_data* _source = nullptr;
    double _minimum = 10.0;
    // Limited by set_maximum to the source's rate.
    double _maximum = 1024.0;
    ratios _ratio = two;
    looks _look = amplitude;
    fractions _fraction = one;
    varn::units _unit = varn::units::unit;
    // Owned; deleted in the destructor.
    spec* _spectrum = nullptr;
    // Centres in ascending order, from the lowest kept band number upward.
    std::vector<double> _centres;
    // Divides the lowest band's lower edge to give the spectrum resolution.
    int _resolution_divisor = 5;
    // Ratios from a centre to its band edges: G^(−1/(2b)) and G^(1/(2b)).
    double _lower = 1.0;
    double _upper = 1.0;
    // Bands per octave, taken from `_fraction`.
    int _b = 1;
};

} // namespace varn::math
