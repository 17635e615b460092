#pragma once

#include "math/moving/offset.h"

#include <deque>

namespace varn::math::moving {

// Sliding frequency from the rising crossings of a level inside the window:
// (crossings − 1) × rate / samples between the first and the last, the mean
// frequency over the whole periods in the window; 0 until two crossings lie
// in it. The level is fixed ("dc") or, while it is +infinity, the middle of
// the window's range.
class VARN_MATH_EXPORT freq : public offset
{
    Q_OBJECT
    Q_PROPERTY(double dc READ dc WRITE set_dc NOTIFY dc_changed)

public:
    freq(analog_data* source, bool hidden);
    ~freq() override;

    double dc() const { return _dc.load(); }
    bool automatic() const;

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

Q_SIGNALS:
    void dc_changed();

public Q_SLOTS:
    // A level that differs by more than 1e-9 is taken and announced.
    void set_dc(double value);

protected:
    void remove_value(double x) override;
    void add_value(double x) override;
    double get_value() const override;
    void reset_time() override;

private:
    // Index of the incoming sample, counted since the window was emptied.
    quint64 _counter = 0;
    // Indices of the samples in the window at which the signal crossed,
    // oldest first.
    std::deque<quint64> _crossings;
    double _previous = 0.0;
    std::atomic<double> _dc;
};

} // namespace varn::math::moving
