#pragma once

#include "math/moving/data.h"

#include <memory>

namespace varn::math {
struct thd_filters;
}

namespace varn::math::moving {

class rms;

// Sliding harmonic distortion: per sample, the sliding RMS of the harmonic
// band-pass over that of the band-stop, in percent (see thd_filters). The
// filters and the two RMS channels are hidden descendants: the analysis
// filter takes the raw blocks, while this channel's history, derived
// channels and `data_changed` see only the distortion, once per block.
// Hidden filters get no rate changes: they keep the rate they were built
// with.
class VARN_MATH_EXPORT thd : public data
{
    Q_OBJECT

public:
    thd(analog_data* source, bool hidden);
    ~thd() override;

    void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last) override;

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

protected:
    void remove_value(double x) override;
    void add_value(double x) override;
    double get_value() const override;
    void reset_time() override;

private:
    // Stores a parameter that is a number within its settings row's limits;
    // false when it is refused.
    bool store(const QString& name, double value);

    std::unique_ptr<thd_filters> _filters;
    rms* _stop_rms = nullptr;
    rms* _pass_rms = nullptr;
};

} // namespace varn::math::moving
