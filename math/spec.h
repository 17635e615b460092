#pragma once

#include "math/engine_settings.h"
#include "math/spectrum_object.h"
#include "math/units.h"

#include <QtCore/QObject>

#include <atomic>
#include <complex>
#include <memory>
#include <vector>

namespace varn {
class analog_data;
} // namespace varn

namespace varn::math {

class psd;
namespace fftw {
class plan;
} // namespace fftw

// The spectrum of views and scripts: amplitude, envelope, phase or power
// spectral density of one channel, one value per line, averaged over the
// last `average` spectra as they were converted to the unit.
class VARN_MATH_EXPORT spec : public QObject, public engine_settings, public spectrum_object<double>
{
    Q_OBJECT
    Q_PROPERTY(double frequency READ frequency WRITE set_frequency NOTIFY frequency_changed)
    Q_PROPERTY(double resolution READ resolution WRITE set_resolution NOTIFY resolution_changed)
    Q_PROPERTY(varn::math::fft::windows window READ window WRITE set_window NOTIFY window_changed)
    Q_PROPERTY(int lines READ lines WRITE set_lines NOTIFY lines_changed)
    Q_PROPERTY(int average READ average WRITE set_average NOTIFY average_changed)
    Q_PROPERTY(int overlap READ overlap WRITE set_overlap NOTIFY overlap_changed)
    Q_PROPERTY(varn::units unit READ unit WRITE set_unit NOTIFY unit_changed)
    Q_PROPERTY(double acq_time READ acq_time NOTIFY acq_time_changed)

public:
    enum types
    {
        ausp = 0,
        spen = 1,
        phase = 2,
        psd = 3,
        undef = 255,
    };
    Q_ENUM(types)

    spec(types type, varn::analog_data* source);
    ~spec() override;

    varn::analog_data* ad() const;

    int average() const { return average_count(); }
    void set_average(int n);
    varn::units unit() const { return _unit.load(); }
    varn::units get_unit() const { return unit(); }
    void set_unit(varn::units u);
    types type() const { return _type; }
    void set_type(types t);
    double acq_time() const;
    double acq_time_buf() const;

Q_SIGNALS:
    void frequency_changed();
    void resolution_changed();
    void window_changed();
    void lines_changed();
    void average_changed();
    void overlap_changed();
    void unit_changed();
    void acq_time_changed();
    void initialized();
    void changed();
    void acquired(double percent);
    void deleting();
    void progress(double fraction);

public Q_SLOTS:
    void init();
    void stop_acq() { stop(); }
    // Power in the band f0 .. f1 from the result: the sum of value² / f over
    // the lines in it, line 0 left out. Read under the channel lock, since a
    // delivery writes the result.
    double get_power_density(double f0, double f1);

protected:
    void calculate() override;
    // Called with the channel lock held, before the frame is computed and
    // after the average is formed; the result is final in the second.
    void before_updating() override {}
    void after_updating() override {}

private Q_SLOTS:
    virtual void data_changed();
    virtual void set_rate(double value);

private:
    void form_average() override;
    void announce_acquired(double percent) override;
    void announce_changed() override;
    void update_psd();
    void cleanup();
    // The first `count` lines of the one-sided spectrum x of a transform of
    // length m over a frame of n as amplitudes in the unit.
    void calculate_ampl(const std::vector<std::complex<double>>& x, std::vector<double>& out, size_t count, size_t n,
                        size_t m) const;
    void calculate_phase(const std::vector<std::complex<double>>& x, std::vector<double>& out, size_t count) const;
    void calculate_envelope(std::vector<double>& out);

    std::atomic<varn::units> _unit{varn::units::unit};
    std::vector<std::complex<double>> _B;
    std::vector<std::complex<double>> _C;
    size_t _L = 0;
    varn::math::psd* _psd = nullptr;
    std::vector<std::complex<double>> _A;
    std::vector<double> _E;
    // The envelope's two transforms, planned once per layout.
    std::unique_ptr<fftw::plan> _envelope_back;
    std::unique_ptr<fftw::plan> _envelope_forward;
    types _type = undef;
    QMetaObject::Connection _producer;
};

} // namespace varn::math
