#pragma once

#include "core/analog_data.h"
#include "math/math_export.h"

namespace varn::math {

// What the integrator and the differentiator share: a derived channel with a
// number of cascaded stages ("taps"), each holding one value of state that
// carries over from block to block. A change of taps restarts every stage
// from 0.
class VARN_MATH_EXPORT taps_channel : public analog_data
{
    Q_OBJECT
    Q_PROPERTY(int taps READ taps WRITE set_taps NOTIFY taps_changed)

public:
    // The most stages a channel takes from any entry point.
    static constexpr int max_taps = 100;

    ~taps_channel() override;

    int taps() const { return _taps.load(); }

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

Q_SIGNALS:
    void taps_changed();

public Q_SLOTS:
    void set_taps(int value);

protected:
    taps_channel(analog_data* source, bool hidden);

    void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last) override;
    // Runs the stages over the block in place; `rate` is positive.
    virtual void process(std::vector<double>& block, double rate) = 0;
    // Builds the stages, all 0.
    void init();

    std::vector<double> _stages;

private:
    std::atomic<int> _taps{1};
};

} // namespace varn::math
