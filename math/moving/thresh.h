#pragma once

#include "math/moving/data.h"

namespace varn::math::moving {

// Threshold detector: 1 while every value of a full window is at or above
// the level, else 0. Each change is announced once by `triggered`, with the
// index of the first sample of the window wholly at or above the level, or
// of the sample that broke the run.
class VARN_MATH_EXPORT thresh : public data
{
    Q_OBJECT
    Q_PROPERTY(double level READ level WRITE set_level NOTIFY level_changed)

public:
    thresh(analog_data* source, bool hidden);
    ~thresh() override;

    double level() const { return _level.load(); }

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

Q_SIGNALS:
    void level_changed();
    void triggered(bool state, qulonglong index);

public Q_SLOTS:
    // A level that differs by more than 1e-9 restarts the count with the
    // samples that arrive next; the trigger is cleared without a signal.
    void set_level(double value);

protected:
    void remove_value(double x) override;
    void add_value(double x) override;
    double get_value() const override;
    void reset_time() override;

private:
    // Values in the window at or above the level, counted from
    // _counted_from on.
    int _count = 0;
    std::atomic<double> _level{1.0};
    bool _triggered = false;
    // Index of the first sample counted against the current level.
    quint64 _counted_from = 0;
};

} // namespace varn::math::moving
