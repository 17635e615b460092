#pragma once

#include "gui/indicator.h"

#include <memory>
#include <vector>

namespace varn::math::instant {
class value;
}

namespace varn::gui {

// An indicator that measures its channel with block measurements of its own
// kind: it makes them anew on every channel it is given (the first one made
// drives the updates), deletes them when the channel goes, and holds their
// measuring time, which it saves and loads as "time".
//
// Results arrive queued from the delivering thread; a result still on its
// way from measurements that have since been replaced or dropped is ignored.
class VARN_GUI_EXPORT measuring_indicator : public indicator
{
    Q_OBJECT

public:
    measuring_indicator(QWidget* parent);
    ~measuring_indicator() override;

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    void add_ad(varn::analog_data* channel) override;
    void remove_ad(varn::analog_data* channel) override;

    // Takes t only when it is greater than 0 and differs from the current
    // time, and passes it on to the measurements.
    void set_time(double t);
    double time() const { return _time; }

protected:
    // Makes the measurements of this kind on the channel (through make_child:
    // blocks may be arriving) and hands each to adopt.
    virtual void make_measurements(varn::analog_data* channel) = 0;
    // Shows the measurements' latest values; called only while they exist.
    virtual void update_indicator() = 0;
    // Forgets the typed pointers a kind keeps; the measurements are gone.
    virtual void measurements_dropped() {}

    // Takes a new measurement over and gives it the indicator's time.
    template <class M>
    M* adopt(M* m)
    {
        adopt_value(m);
        return m;
    }

private:
    void adopt_value(varn::math::instant::value* m);
    void drop_measurements();
    void result_arrived(unsigned generation);

    std::vector<std::unique_ptr<varn::math::instant::value>> _measurements;
    double _time = 0.1;
    // Counts the sets of measurements made; tells late results of replaced
    // ones apart (a new measurement may well be built at an old address).
    unsigned _generation = 0;
};

} // namespace varn::gui
