#pragma once

#include "hw/adc.h"

#include <vector>

namespace varn::hw {

// A device without hardware: its inputs produce sines computed in real time,
// a block of about 0.1 s every 100 ms of wall-clock time, continuous from
// block to block.
class VARN_HW_EXPORT generator : public adc
{
    Q_OBJECT

public:
    explicit generator(QObject* parent = nullptr);
    ~generator() override;

    // The longest stretch one pass produces: after a pause (disabled, or a
    // starved thread) the generator goes on from where it stopped instead of
    // producing the whole pause at once.
    static constexpr int max_pass_ms = 200;

    bool start(QString id, double rate) override;
    QString type() const override;
    void get_settings(QJsonObject& settings) const override;
    void set_setting_value(const QString& name, const QVariant& value, bool& res) override;

protected:
    void run() override;
    analog_input* create_ai(int index) override;

private:
    std::vector<double> _frames;
};

} // namespace varn::hw
