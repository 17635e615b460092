#pragma once

#include "math/fftw/sngl.h"

namespace varn::math::fftw {

// Phase spectrum: the angle of the mean unit phasor of the stored spectra per
// line, so that phases around ±180° average to ±180°, in radians or degrees.
class VARN_MATH_EXPORT phase : public sngl
{
    Q_OBJECT

public:
    enum views
    {
        rad = 0,
        deg = 1,
    };
    Q_ENUM(views)
    // zero_based: (−π, π]; positive: [0, 2π); negative: (−2π, 0].
    enum ranges
    {
        zero_based = 0,
        positive = 1,
        negative = 2,
    };
    Q_ENUM(ranges)

    // Reads "view" and "range" besides the engine's keys.
    phase(varn::analog_data* source, QJsonObject config);
    phase();
    ~phase() override;

    views view() const { return views(_view.load()); }
    ranges range() const { return ranges(_range.load()); }
    void set_range(ranges r);

    void init(const QJsonObject& config) override;
    QJsonArray parameter_keys() override;
    QJsonObject parameter(const QString& key) override;
    bool set_parameter(const QString& key, const QVariant& value) override;

protected:
    void update() override;

private:
    std::atomic<int> _view{rad};
    std::atomic<int> _range{zero_based};
};

} // namespace varn::math::fftw
