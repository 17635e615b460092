#pragma once

#include "core/analog_data.h"
#include "math/math_export.h"

#include <atomic>
#include <memory>
#include <span>

namespace iir {
class filter;
}

namespace varn::math {

// IIR filter channel: a derived channel that runs every block of its source
// through one design of the IIR kit, chosen by kind and type, carrying the
// delay state from block to block. Rebuilds happen under the channel's
// device lock, so a block being filtered on the delivery thread never sees
// a design half replaced.
class VARN_MATH_EXPORT filter_iir : public varn::analog_data
{
    Q_OBJECT
    Q_PROPERTY(kinds kind READ kind WRITE set_kind NOTIFY kind_changed)
    Q_PROPERTY(types type READ type WRITE set_type NOTIFY type_changed)
    Q_PROPERTY(int order READ order WRITE set_order NOTIFY order_changed)
    Q_PROPERTY(double frequency READ frequency WRITE set_frequency NOTIFY frequency_changed)
    Q_PROPERTY(double gain READ gain WRITE set_gain NOTIFY gain_changed)
    Q_PROPERTY(double width READ width WRITE set_width NOTIFY width_changed)
    Q_PROPERTY(double left READ left WRITE set_left NOTIFY band_changed)
    Q_PROPERTY(double right READ right WRITE set_right NOTIFY band_changed)
    Q_PROPERTY(double ripple READ ripple WRITE set_ripple NOTIFY ripple_changed)
    Q_PROPERTY(double stop READ stop WRITE set_stop NOTIFY stop_changed)
    Q_PROPERTY(double q READ q WRITE set_q NOTIFY q_changed)
    Q_PROPERTY(double slope READ slope WRITE set_slope NOTIFY slope_changed)

public:
    enum kinds : qint32
    {
        bessel = 0,
        butterworth = 1,
        chebyshev1 = 2,
        chebyshev2 = 3,
        elliptic = 4,
        legendre = 5,
        rbj = 6,
        undef = 7,
    };
    Q_ENUM(kinds)

    enum types : qint32
    {
        lowpass = 0,
        highpass = 1,
        bandpass = 2,
        bandpass1 = 3,
        bandpass2 = 4,
        bandstop = 5,
        lowshelf = 6,
        highshelf = 7,
        bandshelf = 8,
        allpass = 9,
    };
    Q_ENUM(types)

    filter_iir(varn::analog_data* source, bool hidden);
    ~filter_iir() override;

    kinds kind() const { return _kind.load(); }
    types type() const { return _type.load(); }
    int order() const { return _order.load(); }
    double frequency() const { return _frequency.load(); }
    double gain() const { return _gain.load(); }
    double width() const { return _width.load(); }
    double left() const { return frequency() - width() * 0.5; }
    double right() const { return frequency() + width() * 0.5; }
    double ripple() const { return _ripple.load(); }
    double stop() const { return _stop.load(); }
    double q() const { return _q.load(); }
    double slope() const { return _slope.load(); }

    // Clears the delay state.
    void reset() const;
    // |H| at the normalised frequency f (Hz / rate, 0 to 0.5); 0 without a
    // design.
    double response(double f) const;
    // |H| at each normalised frequency of `f`, all under one hold of the
    // device lock (a response curve asks for thousands at a time); zeros
    // without a design.
    std::vector<double> response(std::span<const double> f) const;

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    void get_state(QJsonObject& state) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

Q_SIGNALS:
    void kind_changed();
    void type_changed();
    void order_changed();
    void frequency_changed();
    void gain_changed();
    void width_changed();
    void band_changed();
    void ripple_changed();
    void stop_changed();
    void q_changed();
    void slope_changed();
    void changed();

public Q_SLOTS:
    void set_kind(varn::math::filter_iir::kinds kind);
    void set_type(varn::math::filter_iir::types type);
    void set_order(int order);
    void set_frequency(double value);
    void set_gain(double value);
    void set_width(double value);
    void set_left(double x);
    void set_right(double x);
    void set_ripple(double value);
    void set_stop(double value);
    void set_q(double value);
    void set_slope(double value);

protected:
    void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last) override;

private Q_SLOTS:
    void set_rate(double rate) override;

private:
    // Builds the design from the current fields under the device lock; a
    // fresh design object when `renew`, else the existing one re-set.
    void rebuild(bool renew);
    // Stores a finite value that differs by more than 1e-9 and rebuilds;
    // false when nothing changed.
    bool update(std::atomic<double>& field, double value);

    std::unique_ptr<iir::filter> _design;
    std::atomic<kinds> _kind{butterworth};
    std::atomic<types> _type{lowpass};
    std::atomic<int> _order{1};
    std::atomic<double> _frequency{100.0};
    std::atomic<double> _gain{0.0};
    std::atomic<double> _width{10.0};
    std::atomic<double> _ripple{1.0};
    std::atomic<double> _stop{10.0};
    std::atomic<double> _q{1.0};
    std::atomic<double> _slope{1.0};
};

} // namespace varn::math
