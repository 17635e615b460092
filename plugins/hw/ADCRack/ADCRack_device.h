#pragma once

#include "hw/adc.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <mutex>
#include <vector>

class QTimer;

namespace WRAPPERS::VARN::data {
class clusterStateStructure;
}

// One networked ADC unit, or a cluster of units addressed together, through
// the ADC library. The acquisition thread owns the library's connection and
// reads samples while the cluster streams; a 100 ms poll on the GUI thread
// turns what the cluster announces in the shared state object (name, rate,
// channel set, state, description) into changes of the node and its
// channels, and the module settings go the other way.
class ADCRack_device : public varn::hw::adc
{
    Q_OBJECT

public:
    explicit ADCRack_device(QObject* parent);
    ~ADCRack_device() override;

    bool is_support_dac() const override;

public Q_SLOTS:
    bool start(QString id, double rate) override;
    bool stop() override;
    void restart() override;
    QString type() const override;
    void get_settings(QJsonObject& settings) const override;
    void set_setting_value(const QString& name, const QVariant& value, bool& res) override;

protected Q_SLOTS:
    void load(const QDomElement& element) override;

public:
    virtual int channel_count() const;

protected:
    void run() override;
    varn::hw::analog_input* create_ai(int index) override;

private:
    QList<QString> select_mode(const QString& id);
    bool check_id_format(const QString& id) const;
    void poll_cluster_state();
    void init_connection();
    void reconnect();
    void hand_on_samples();
    void dac_settings(QJsonObject& settings) const;
    void vibro_settings(QJsonObject& settings) const;
    bool set_dac_value(const QString& name, const QVariant& value);
    bool set_vibro_value(const QString& name, const QVariant& value);
    void debug_line(const QString& text) const;

    QList<QString> addresses;
    // 0 the loop ends, 1 it runs without reading, 2 it reads.
    std::atomic<int> work_state{0};
    QJsonValue channels_config;
    WRAPPERS::VARN::data::clusterStateStructure* cluster_state = nullptr;
    QTimer* poll_timer = nullptr;
    bool id_error = false;
    bool single_mode = true;
    bool connection_initialised = false;
    QString cluster_info;
    std::vector<double> samples;
    // The channel count that reads are handed on with, changed together
    // with the channels and the ring so that a read never meets half a
    // change.
    std::mutex frame_mutex;
    int frame_width = 0;
};
