#pragma once

#include "math/fftw/sngl.h"

namespace varn::math::fftw {

// Amplitude spectrum: the mean magnitude of the stored spectra per line,
// linear, in dB against the source's reference, or as RMS.
class VARN_MATH_EXPORT ausp : public sngl
{
    Q_OBJECT

public:
    enum views
    {
        unit = 0,
        db = 1,
        rms = 2,
    };
    Q_ENUM(views)

    // Reads "view" besides the engine's keys.
    ausp(varn::analog_data* source, QJsonObject config);
    ausp();
    ~ausp() override;

    views view() const { return views(_view.load()); }
    void set_view(views v);

    void init(const QJsonObject& config) override;
    QJsonArray parameter_keys() override;
    QJsonObject parameter(const QString& key) override;
    bool set_parameter(const QString& key, const QVariant& value) override;

protected:
    void update() override;
    // Applies the view to the linear result; `power` for a power spectrum.
    void apply_view(bool power);

private:
    std::atomic<int> _view{unit};
};

} // namespace varn::math::fftw
