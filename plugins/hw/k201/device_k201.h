#pragma once

#include "card_2405.h"

#include "adlink/dask_device.h"

#include <cstddef>
#include <vector>

// One or more USB-2405 modules as one device: the id lists the module
// numbers, each module gives four channels, and with several modules the
// last one clocks them all. Each input's IEPE and coupling modes are written
// to its module at the start; changing one restarts the device.
class device_k201 : public varn::adlink::dask_device<card_2405>
{
    Q_OBJECT

public:
    explicit device_k201(QObject* parent);
    ~device_k201() override;

    void set_config(const QJsonValue& config) override;

public Q_SLOTS:
    bool start(QString id, double rate) override;
    QString type() const override;

protected Q_SLOTS:
    void ai_iepe_changed() override;
    void ai_coupling_changed() override;

private:
    // Configures module k and starts it acquiring; false at the first call
    // that fails.
    bool configure(std::size_t k, double rate);
    std::uint16_t code_of(int channel) const;
    QString init_title(int position) const;
    // The channel whose mode changed may be deleted by the restart (when a
    // module has gone, the device gets fewer channels), so the restart runs
    // after the channel's signal has returned; changes together restart once.
    void restart_later();

    std::vector<int> _module_numbers;
    bool _restart_pending = false;
};
