#pragma once

#include "hw/analog_input.h"

// A streamer channel: besides the samples it shows what the streamer reports
// of the ADC port behind it (serial number, port, port state, online) as
// read-only rows and its port state as the node's icon.
class ADCFlow_analog_input : public varn::hw::analog_input
{
public:
    ADCFlow_analog_input(double rate, QString name, varn::device* device);
    ~ADCFlow_analog_input() override;

    QJsonObject settings() const override;

    void set_adc_online(bool value);
    void set_adc_port(int value);
    void set_adc_sn(int value);
    void set_port_state(const QString& value);

    bool adc_online() const { return _adc_online; }
    int adc_port() const { return _adc_port; }
    int adc_sn() const { return _adc_sn; }
    QString port_state() const { return _port_state; }

private:
    int _adc_sn = 0;
    QString _port_state = QStringLiteral("UNDEFINED");
    int _adc_port = 0;
    bool _adc_online = false;
};
