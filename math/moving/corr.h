#pragma once

#include "math/moving/data.h"

#include <QtCore/QJsonArray>

#include <atomic>
#include <iterator>
#include <vector>

namespace varn::math::moving {

// Sliding correlation of a channel with a stored reference curve of L
// samples: each output sample tells how well the last L input samples, up to
// that sample, match the reference. The window is the reference's length.
//
// fft: the FFT correlation of each block (with the last L − 1 samples carried
// over) against the reference, normalised as chosen;
// faltung: the convolution with the mean-free reference, unnormalised;
// factor: the correlation coefficient of the window with the reference.
class VARN_MATH_EXPORT corr : public data
{
    Q_OBJECT
    Q_PROPERTY(methods method READ method WRITE set_method NOTIFY method_changed)
    Q_PROPERTY(normalizations normalization READ normalization WRITE set_normalization NOTIFY normalization_changed)
    Q_PROPERTY(bool subtract_mean READ subtract_mean WRITE set_subtract_mean NOTIFY subtract_mean_changed)

public:
    enum methods
    {
        fft = 0,
        faltung = 1,
        factor = 2,
    };
    Q_ENUM(methods)
    enum normalizations
    {
        sum = 0,
        record_length = 1,
        overlap_length = 2,
        coefficient = 3,
    };
    Q_ENUM(normalizations)

    corr(analog_data* source, methods method, bool hidden);
    ~corr() override;

    void set_array_y(std::vector<double>::const_iterator first, std::vector<double>::const_iterator last);
    void get_array_y(std::back_insert_iterator<std::vector<double>> out) const;

    methods method() const { return methods(_method.load()); }
    void set_method(methods m);
    normalizations normalization() const { return normalizations(_normalization.load()); }
    // Values outside the enumeration are ignored.
    void set_normalization(normalizations n);
    bool subtract_mean() const { return _subtract_mean.load(); }
    void set_subtract_mean(bool on);

    void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last) override;

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

public Q_SLOTS:
    // Each element as a double, 0 for what is not a number.
    void set_reference(const QJsonArray& array);

Q_SIGNALS:
    void method_changed();
    void normalization_changed();
    void subtract_mean_changed();

protected:
    void remove_value(double x) override;
    void add_value(double x) override;
    double get_value() const override;
    void reset_time() override;
    void reset_state() override;

private:
    void process_fft();
    void process_faltung();
    // Sets the method without a signal; under the channel lock.
    void change_method(int m);

    std::atomic<int> _method;
    std::atomic<int> _normalization;
    std::atomic<bool> _subtract_mean{true};
    // fft: the last samples of the previous blocks, at most L − 1.
    std::vector<double> _carried;
    std::vector<double> _reference;
    std::vector<double> _centred;
    // faltung: what the last block contributes to the next block's samples.
    std::vector<double> _tail;
    // factor: the running sums of the window's values and of their squares,
    // and the window oldest first at _ring[_head … _head + W) (every value
    // is stored twice, W apart).
    double _s1 = 0.0;
    double _s2 = 0.0;
    std::vector<double> _ring;
    size_t _head = 0;
    double _energy = 0.0;
};

} // namespace varn::math::moving
