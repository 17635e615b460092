#pragma once

#include "math/fftw/ausp.h"

namespace varn::math::fftw {

// Order spectrum: the amplitude spectrum read against the rotation frequency
// (order 1 at harm_freq), cut at the highest order shown.
class VARN_MATH_EXPORT rotspec : public ausp
{
    Q_OBJECT
    Q_PROPERTY(double harm_freq READ harm_freq WRITE set_harm_freq NOTIFY harm_freq_changed)
    Q_PROPERTY(size_t max_order READ max_order WRITE set_max_order NOTIFY max_order_changed)

public:
    // Reads "harm_freq" (Hz, default 10) and "max_order" (default 100)
    // besides the amplitude spectrum's keys.
    rotspec(varn::analog_data* source, QJsonObject config);
    ~rotspec() override;

    void init(const QJsonObject& config) override;
    // Orders per line.
    double resolution() const override;

    double harm_freq() const { return _harm_freq.load(); }
    void set_harm_freq(double f);
    double max_order() const { return double(_max_order.load()); }
    void set_max_order(size_t n) { _max_order.store(n); }

Q_SIGNALS:
    void harm_freq_changed();
    void max_order_changed();

protected:
    void update() override;

private:
    void cut();

    std::atomic<double> _harm_freq{10.0};
    std::atomic<size_t> _max_order{100};
    std::atomic<double> _order_resolution{0.0};
};

} // namespace varn::math::fftw
