#pragma once

#include "math/engine_settings.h"
#include "math/spectrum_object.h"
#include "math/units.h"

#include <QtCore/QObject>

#include <atomic>
#include <utility>
#include <vector>

namespace varn {
class analog_data;
} // namespace varn

namespace varn::math {

// Order spectrum of one channel on its own engine: amplitude and phase (in
// degrees) of the lines 0 up to order_max times the rotation line. The
// rotation line follows a search frequency set by hand, or is found in each
// frame as the largest line or the first line reaching a threshold.
class VARN_MATH_EXPORT rotspec : public QObject, public engine_settings, public spectrum_object<std::pair<double, double>>
{
    Q_OBJECT
    Q_PROPERTY(double frequency READ frequency WRITE set_frequency NOTIFY frequency_changed)
    Q_PROPERTY(double resolution READ resolution WRITE set_resolution NOTIFY resolution_changed)
    Q_PROPERTY(varn::math::fft::windows window READ window WRITE set_window NOTIFY window_changed)
    Q_PROPERTY(int lines READ lines WRITE set_lines NOTIFY lines_changed)
    Q_PROPERTY(int average READ average WRITE set_average NOTIFY average_changed)
    Q_PROPERTY(int overlap READ overlap WRITE set_overlap NOTIFY overlap_changed)
    Q_PROPERTY(varn::units unit READ unit WRITE set_unit NOTIFY unit_changed)
    Q_PROPERTY(double threshold READ threshold WRITE set_threshold NOTIFY threshold_changed)
    Q_PROPERTY(double acq_time READ acq_time NOTIFY acq_time_changed)
    Q_PROPERTY(search_types search_type READ search_type NOTIFY search_type_changed)
    Q_PROPERTY(double search_freq READ search_freq NOTIFY search_freq_changed)
    Q_PROPERTY(size_t order_max READ order_max NOTIFY order_max_changed)

public:
    enum search_types
    {
        manual = 0,
        max = 1,
        first = 2,
        undef = 255,
    };
    Q_ENUM(search_types)

    explicit rotspec(varn::analog_data* source);
    ~rotspec() override;

    double acq_time() const;
    varn::analog_data* ad() const { return _source; }

    int average() const { return average_count(); }
    void set_average(int n);
    double threshold() const { return _threshold.load(); }
    void set_threshold(double t);
    double search_freq() const { return _search_freq.load(); }
    void set_search_freq(double f);
    size_t order_max() const { return _order_max; }
    void set_order_max(size_t n);
    search_types search_type() const { return _search_type.load(); }
    void set_search_type(search_types t);
    varn::units unit() const { return _unit; }
    void set_unit(varn::units u);

Q_SIGNALS:
    void frequency_changed();
    void resolution_changed();
    void window_changed();
    void lines_changed();
    void average_changed();
    void overlap_changed();
    void unit_changed();
    void acq_time_changed();
    void threshold_changed();
    void search_type_changed();
    void order_max_changed();
    void search_freq_changed();
    void initialized();
    void changed();
    void acquired(double percent);
    void deleting();
    void progress(double fraction);

public Q_SLOTS:
    void init();
    void stop_acq() { stop(); }

protected:
    void calculate() override;
    void before_updating() override {}
    void after_updating() override {}

private Q_SLOTS:
    virtual void data_changed();
    virtual void set_rate(double value);

private:
    // The mean of the slots so far: amplitudes as numbers, phases as unit
    // phasors, so that -179° and 179° average to 180°, not 0°.
    void form_average() override;
    void announce_acquired(double percent) override;
    void announce_changed() override;
    void cleanup();
    void set_freq_idx(size_t i);
    void find_max_freq();
    void find_first_freq();
    size_t engine_size() const;

    std::vector<double> _amplitudes;
    size_t _M = 1;
    std::atomic<double> _threshold{0.1};
    std::atomic<search_types> _search_type{manual};
    size_t _order_max = 0;
    // Moved on the delivering thread by the searches.
    std::atomic<double> _search_freq{0.0};
    size_t _range_first = 0;
    size_t _range_end = 0;
    varn::units _unit = varn::units::unit;
    size_t _rotation_line = 0;
};

} // namespace varn::math
