#pragma once

#include "math/math_export.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>
#include <utility>
#include <vector>

namespace varn {
class analog_data;
}

namespace varn::math::instant {

// Base of the block measurements: watches one source channel, copies its
// samples into a ring window of `time` seconds (at least 10 samples) and
// computes one result each time the window has been filled with new samples.
// The newest `avg_cnt` results are kept for averaging.
//
// Blocks arrive on the delivering thread through a direct connection, inside
// the source's device lock; every reconfiguration takes the same lock. The
// base connects to the source before a concrete constructor has run, so build
// measurements on a channel that may be delivering with make_child
// (core/make_child.h), which holds the lock meanwhile. Every concrete
// destructor calls prepare_deleting() first, for the same reason.
class VARN_MATH_EXPORT value : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    Q_PROPERTY(double time READ time WRITE set_time)
    Q_PROPERTY(double value READ get_value)
    Q_PROPERTY(double avg_value READ avg_value)
    Q_PROPERTY(uint avg_cnt READ avg_cnt WRITE set_avg_cnt NOTIFY avg_cnt_changed)
    Q_PROPERTY(QList<qreal> values READ values)
    Q_PROPERTY(double acq_time READ acq_time)
    Q_PROPERTY(QJsonArray data READ data)
    Q_PROPERTY(double dt READ dt)
    Q_PROPERTY(double ptr READ ptr)

public:
    using iterator = std::vector<double>::iterator;

    // Configuration: "name", "time" (s), "avg", "start", "single_shot",
    // "delay" (s).
    value(analog_data* source, QJsonObject config);
    ~value() override;

    double get_value() const { return _value.load(); }
    QString name() const { return _name; }
    double time() const { return _time.load(); }
    unsigned avg_cnt() const { return _avg_cnt.load(); }
    QList<double> values() const;
    // Mean of the kept results, 0 when there are none.
    double avg_value() const;
    double acq_time() const { return avg_cnt() * time(); }
    double dt() const;
    // Time already filled into the current window.
    double ptr() const;
    // The window's samples in buffer order.
    QJsonArray data() const;

Q_SIGNALS:
    void name_changed();
    void time_changed();
    void avg_cnt_changed();
    void changed(double value);
    void finished();

public Q_SLOTS:
    void set_name(QString value);
    virtual void set_time(double value);
    void set_avg_cnt(uint value);
    bool start(double delay);
    bool start() { return start(-1.0); }
    void stop_acq() { stop(); }
    void stop();
    void disconnect_from_ad();

protected:
    // The stretch of old samples about to be overwritten, and the stretch
    // just written.
    virtual void before_copying_data(iterator first, iterator last);
    virtual void after_copying_data(iterator first, iterator last);
    // Computes the result of a completed window.
    virtual void calculate() = 0;
    // Called after the window was resized, under the channel lock.
    virtual void set_time();
    virtual void starting();
    virtual void stopping();

    // Stops and disconnects from the source under its lock; runs once.
    void prepare_deleting();

    // What a completed window announces and leaves in `value`, from the kept
    // results (the newest last): its own result, unless the measurement
    // announces an average of its own.
    virtual double announced(const QList<double>& kept) const;
    // The average of the kept results (`avg_value`).
    virtual double average(const QList<double>& kept) const;
    // Called by calculate(): the completed window gave no result, so nothing
    // is kept or announced.
    void no_result() { _no_result = true; }
    // Index into the source's current block just past the samples copied so
    // far; read in calculate().
    qint64 block_position() const { return _block_pos; }
    // Samples still to be skipped before the first window.
    qint64 pending_delay() const { return _delay; }

    analog_data* source() const { return _source.load(); }
    const std::vector<double>& window() const { return _window; }
    // Smallest and largest sample of the window; both NaN when one is NaN.
    std::pair<double, double> window_range() const;

    std::atomic<double> _value{0.0};

protected Q_SLOTS:
    virtual void data_changed();

private:
    bool resize_window(double t);
    qint64 delay_samples(double seconds) const;
    void detach();

    std::atomic<double> _time{0.1};
    QString _name;
    std::atomic<analog_data*> _source;
    std::vector<double> _window;
    int _pos = 0;
    QList<double> _values;
    std::atomic<unsigned> _avg_cnt{1};
    std::atomic<bool> _running{true};
    bool _single_shot = false;
    qint64 _delay = 0;
    qint64 _block_pos = 0;
    bool _no_result = false;
    bool _prepared = false;
};

} // namespace varn::math::instant
