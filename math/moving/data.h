#pragma once

#include "core/analog_data.h"
#include "math/math_export.h"

#include <algorithm>

namespace varn::math::moving {

// Base of the sliding-window statistic channels: a derived channel whose
// every output sample is a statistic of the last W input samples up to that
// sample (fewer while the window fills). The concrete statistic says what
// happens when a value enters or leaves the window and how it is read.
//
// Blocks arrive on the delivering thread inside the device lock; the window
// is changed under the same lock.
class VARN_MATH_EXPORT data : public analog_data
{
    Q_OBJECT
    Q_PROPERTY(double time READ time WRITE set_time NOTIFY time_changed)

public:
    data(analog_data* source, bool hidden);
    ~data() override;

    // Window length in seconds. Lengths that are negative, not a number or
    // beyond the longest window are ignored.
    double time() const;
    void set_time(double seconds);
    quint64 count() const { return quint64(std::max(_w.load(), 0)); }
    int values_size() const { return _w.load(); }
    // How many values the window holds now.
    int real_count() const { return _held.load(); }
    void reset();

    void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last) override;

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

    // The i-th value from the oldest once the window is full.
    virtual double value_at(int i) const;

Q_SIGNALS:
    void time_changed();

protected:
    virtual void remove_value(double x) = 0;
    virtual void add_value(double x) = 0;
    virtual double get_value() const = 0;
    // The statistic forgets everything it accumulated.
    virtual void reset_time();
    virtual void reset_state();

    // Index of the incoming sample while a value enters or leaves.
    quint64 sample_counter() const { return _counter; }
    // The values now in the window, in ring order.
    const std::vector<double>& window_values() const { return _window; }

private:
    std::atomic<int> _w{0};
    quint64 _counter = 0;
    std::vector<double> _window;
    int _pos = 0;
    std::atomic<int> _held{0};
};

} // namespace varn::math::moving
