#pragma once

#include "card_16bit.h"

#include "adlink/dask_device.h"

// One 16-bit ADLINK module as a device: the id is its module number. Every
// input is configured alike; the channels offer only the coupling choice,
// which the module does not take, and appear at the first start.
class device_k202 : public varn::adlink::dask_device<card_16bit>
{
    Q_OBJECT

public:
    explicit device_k202(QObject* parent);
    ~device_k202() override;

public Q_SLOTS:
    bool start(QString id, double rate) override;
    QString type() const override;

private:
    // Configures the module and starts it acquiring; false at the first call
    // that fails.
    bool configure(double rate);
    QString init_title() const;

    int _module_number = 0;
};
