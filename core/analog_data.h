#pragma once

#include "core/data_model_node.h"

#include <QtCore/QJsonArray>

#include <atomic>
#include <iterator>
#include <vector>

namespace varn {

// A channel of the measurement tree; the vector holds the newest block of
// samples, already multiplied by the scale.
class VARN_CORE_EXPORT analog_data : public data_model_node, public std::vector<double>
{
    Q_OBJECT
    Q_PROPERTY(double rate READ get_rate WRITE set_rate NOTIFY rate_changed)
    Q_PROPERTY(int color READ color WRITE set_color NOTIFY color_changed)
    Q_PROPERTY(double scale READ scale WRITE set_scale NOTIFY scale_changed)
    Q_PROPERTY(QString unit READ unit WRITE set_unit NOTIFY unit_changed)
    Q_PROPERTY(double reference READ reference NOTIFY reference_changed)
    Q_PROPERTY(double history READ history WRITE set_history NOTIFY history_changed)
    Q_PROPERTY(qulonglong ptr READ ptr CONSTANT)
    Q_PROPERTY(size_t size READ count CONSTANT)
    Q_PROPERTY(double back_value READ back_value NOTIFY data_changed)
    Q_PROPERTY(double front_value READ front_value NOTIFY data_changed)

public:
    // Hue in degrees of the next generated colour; starts at a random value
    // when the library loads and grows by 69 per channel.
    static float h;
    // Unit names offered by unit editors; the units options page fills it.
    static QList<QString> units;

    explicit analog_data(double rate);
    analog_data(analog_data* parent, bool hidden);
    analog_data(data_model_node* parent, bool hidden);
    ~analog_data() override;

    virtual void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last);
    virtual double reference() const;

    double get_rate() const { return _rate.load(); }
    int color() const { return _color.load(); }
    double scale() const { return _scale.load(); }
    QString unit() const { return _unit; }

    double front_value() const;
    double back_value() const;
    quint64 ptr() const;
    void get_data(std::back_insert_iterator<std::vector<double>> out) const;

    analog_data* analog_data_root();
    void lock_device(const QString& reason);
    void unlock_device(const QString& reason);
    void purge();

    // Copies of the history ring and its write position, read under the
    // device lock that deliveries write them under.
    std::vector<double> history_ring() const;
    size_t history_index() const;

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    void get_state(QJsonObject& state) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;

Q_SIGNALS:
    void data_changed();
    void rate_changed();
    void color_changed();
    void scale_changed();
    void unit_changed();
    void reference_changed();
    void history_changed();

public Q_SLOTS:
    virtual void set_rate(double value);
    void set_color(int value);
    void set_scale(double value);
    void set_unit(QString value);
    QJsonArray getHistoryArray();
    size_t count() const;
    double value_at(size_t idx) const;

protected:
    bool is_checkable() const override { return true; }

private:
    double history() const;
    void set_history(double seconds);
    void generate_color();

    std::atomic<double> _rate{0.0};
    std::atomic<int> _color{0};
    std::atomic<double> _scale{1.0};
    QString _unit;
    std::vector<double> _history;
    size_t _history_index = 0;
};

} // namespace varn
