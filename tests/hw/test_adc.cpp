/*
 * Tests the base acquisition object through `plain_adc`, which only builds its inputs and applies
 * the stored configuration on start. They cover the settings rows of a fresh device, the three
 * paths that change the data block, and reuse of inputs across starts. They also cover splitting
 * interleaved blocks among inputs, XML save and load with guards on the input count, per-port
 * configuration and loss reporting. Announcements can arrive after `deliver` returns, so tests
 * wait with `wait_until` and read what they saw under `device_lock`.
 */
#include "core/device_lock.h"
#include "hw/adc.h"
#include "hw/analog_input.h"
#include "hw_fixtures.h"

#include "core/device.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;
using varn::hw::adc;
using varn::hw::analog_input;

namespace {

// The least acquisition object: it creates its inputs and ring on start and
// has no acquisition loop of its own.
class plain_adc : public adc
{
public:
    // `inputs` is only the count that `set_ai` builds on the next start.
    explicit plain_adc(int inputs = 2)
        : adc(nullptr, false)
    {
        _count_ai = inputs;
    }
    bool start(QString id, double rate) override
    {
        _id = id;
        _rate = rate;
        // `set_ai` builds the inputs for `_count_ai`, and `apply_config` then applies what
        // `set_config` stored, so configuration given before start reaches the new inputs.
        set_ai();
        apply_config();
        return true;
    }
    QString type() const override { return QStringLiteral("plain"); }
    void set_count(int n) { _count_ai = n; }
    // The block is interleaved: frame after frame, one value per input.
    void deliver(std::vector<double> samples) { set_ai_data(samples.data(), int(samples.size())); }
};

} // namespace

TEST(adc, a_fresh_device_describes_three_rows)
{
    plain_adc a;
    QJsonObject s = a.varn_device()->settings();
    // A fresh device shows only name, rate and data block, and the rate is a read-only label at
    // 0.00 before any start.
    EXPECT_EQ(s.keys(), (QStringList{QStringLiteral("00_name"), QStringLiteral("01_rate"), QStringLiteral("03_data_block")}));
    EXPECT_EQ(s[QStringLiteral("01_rate")].toObject()[QStringLiteral("value")].toString(), QStringLiteral("0.00"));
    EXPECT_EQ(s[QStringLiteral("01_rate")].toObject()[QStringLiteral("type")].toString(), QStringLiteral("label"));
    const auto block = s[QStringLiteral("03_data_block")].toObject();
    EXPECT_EQ(block[QStringLiteral("value")].toDouble(), 0.1);
    EXPECT_EQ(block[QStringLiteral("min")].toDouble(), 0.001);
    EXPECT_EQ(block[QStringLiteral("max")].toDouble(), 100.0);
    EXPECT_EQ(block[QStringLiteral("prec")].toInt(), 3);
    EXPECT_EQ(a.varn_device()->device_type(), QStringLiteral("plain"));
}

TEST(adc, the_three_ways_to_change_the_data_block)
{
    plain_adc a;
    a.start(QStringLiteral("x"), 1000.0);
    auto dev = a.varn_device();
    QSignalSpy own(&a, &adc::data_block_changed);
    QSignalSpy forwarded(dev, &device::data_block_changed);
    QSignalSpy parameter(dev, &data_model_node::parameter_changed);

    // 0.1 is already the block, so nothing is emitted; 0.2 emits once on the object and once
    // forwarded by the device.
    a.set_data_block(0.1);
    EXPECT_EQ(own.count(), 0);
    a.set_data_block(0.2);
    EXPECT_EQ(own.count(), 1);
    EXPECT_EQ(forwarded.count(), 1);

    // The device's slot rounds through the reference to three decimals, 0.1234 to 0.123, and does
    // not emit the object's own signal.
    qreal v = 0.1234;
    Q_EMIT dev->set_device_data_block(v);
    EXPECT_DOUBLE_EQ(v, 0.123);
    EXPECT_DOUBLE_EQ(dev->data_block(), 0.123);
    EXPECT_EQ(own.count(), 1);

    // Through `set_parameter` the device emits `parameter_changed`; a string value and an unknown
    // name are refused.
    EXPECT_TRUE(dev->set_parameter(QStringLiteral("data_block"), 0.5));
    EXPECT_EQ(parameter.count(), 1);
    EXPECT_EQ(own.count(), 1);
    EXPECT_FALSE(dev->set_parameter(QStringLiteral("data_block"), QStringLiteral("soon")));
    EXPECT_FALSE(dev->set_parameter(QStringLiteral("other"), 1));
}

TEST(adc, inputs_are_kept_while_their_number_stays)
{
    plain_adc a(2);
    a.start(QStringLiteral("x"), 1000.0);
    // Compared by pointer after the restart: with the same count the same input stays, keeping its
    // name and taking the new rate of 2000.
    auto first = a.ai(0);
    first->set_name(QStringLiteral("shaft"));
    first->set_sensitivity(0.1);
    a.start(QStringLiteral("x"), 2000.0);
    EXPECT_EQ(a.ai(0), first);
    EXPECT_EQ(first->name(), QStringLiteral("shaft"));
    EXPECT_EQ(first->get_rate(), 2000.0);

    // A new count rebuilds the inputs with default names and sensitivity 0.001, so the earlier
    // name and 0.1 are gone.
    a.set_count(3);
    a.start(QStringLiteral("x"), 2000.0);
    ASSERT_EQ(a.varn_device()->count_ai(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.ai(i)->name(), QStringLiteral("intput %1").arg(i));
    EXPECT_EQ(a.ai(0)->sensitivity(), 0.001);
}

TEST(adc, blocks_reach_every_input_then_the_device_announces)
{
    plain_adc a(3);
    a.start(QStringLiteral("x"), 100.0);
    // At 100 Hz, 0.03 s is 3 frames. Nine interleaved values over three inputs give each input
    // every third value from its own offset, so input 1 gets 1, 4, 7; sensitivity 1 passes the raw
    // values through.
    a.set_data_block(0.03); // 3 frames
    for (int i = 0; i < 3; ++i)
        a.ai(i)->set_sensitivity(1.0);
    std::vector<std::vector<double>> seen;
    std::atomic<int> blocks{0};
    // DirectConnection runs the lambda on the delivering thread, so `seen` is read only after the
    // wait and under `device_lock`.
    QObject::connect(a.varn_device(), &device::recieved_data, a.varn_device(), [&](device* d) {
        for (int i = 0; i < 3; ++i)
            seen.emplace_back(d->ai(size_t(i))->begin(), d->ai(size_t(i))->end());
        blocks.fetch_add(1);
    }, Qt::DirectConnection);
    a.deliver({0, 1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(wait_until([&] { return blocks.load() == 1; }));
    varn::device_lock lock(a.varn_device());
    EXPECT_EQ(seen[1], (std::vector<double>{1, 4, 7}));
    EXPECT_EQ(seen[2], (std::vector<double>{2, 5, 8}));
    EXPECT_EQ(a.varn_device()->received_count(), 1);
}

TEST(adc, count_and_uuid_round_trip_and_bad_counts_are_refused)
{
    // Save writes type, id, rate, count, the running flag and a brace-wrapped uuid. Loading into
    // an object made with one input takes the count of five and the same uuid.
    plain_adc a(5);
    QDomDocument doc;
    auto e = doc.createElement(QStringLiteral("device"));
    doc.appendChild(e);
    a.start(QStringLiteral("id-1"), 250.0);
    a.varn_device()->save(e);
    EXPECT_EQ(e.attribute(QStringLiteral("type")), QStringLiteral("plain"));
    EXPECT_EQ(e.attribute(QStringLiteral("id")), QStringLiteral("id-1"));
    EXPECT_EQ(e.attribute(QStringLiteral("rate")).toDouble(), 250.0);
    EXPECT_EQ(e.attribute(QStringLiteral("count_ai")), QStringLiteral("5"));
    EXPECT_EQ(e.attribute(QStringLiteral("is_running")), QStringLiteral("0"));
    const QString uuid = e.attribute(QStringLiteral("uuid"));
    EXPECT_TRUE(uuid.startsWith(QLatin1Char('{')));

    plain_adc b(1);
    Q_EMIT b.varn_device()->load_device(e);
    EXPECT_EQ(b.count_ai(), 5);
    QDomElement again = doc.createElement(QStringLiteral("device"));
    b.varn_device()->save(again);
    EXPECT_EQ(again.attribute(QStringLiteral("uuid")), uuid);

    log_capture log;
    // One count far too large, one negative, one past any integer: each leaves the count at its
    // old 2 or at 0, never the given value, and at least two of them log the refusal.
    for (const char* bad : {"1000000000", "-3", "99999999999999999999"}) {
        plain_adc c(2);
        e.setAttribute(QStringLiteral("count_ai"), QString::fromLatin1(bad));
        Q_EMIT c.varn_device()->load_device(e);
        EXPECT_TRUE(c.count_ai() == 2 || c.count_ai() == 0) << bad;
    }
    EXPECT_GE(log.lines_matching(QStringLiteral("inputs are more than a device can have")), 2);
}

TEST(adc, per_port_configuration_by_port_number)
{
    plain_adc a(3);
    // Entries are matched by `portNumber`, not by position. The entry without a port and the one
    // naming port 7 of three change none of the inputs checked below.
    a.set_config(QJsonArray{
        QJsonObject{{QStringLiteral("portNumber"), 1}, {QStringLiteral("name"), QStringLiteral("B")},
                    {QStringLiteral("sensitivity"), 0.01}, {QStringLiteral("units"), QStringLiteral("g")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("nowhere")}},
        QJsonObject{{QStringLiteral("portNumber"), 0}, {QStringLiteral("name"), QStringLiteral("A")},
                    {QStringLiteral("inverse"), true}, {QStringLiteral("gain"), 2.0}, {QStringLiteral("color"), 255}},
        QJsonObject{{QStringLiteral("portNumber"), 7}, {QStringLiteral("name"), QStringLiteral("missing")}},
    });
    a.start(QStringLiteral("x"), 100.0);
    QSignalSpy sens(a.ai(1), &analog_input::sensitivity_changed);
    EXPECT_EQ(a.ai(0)->name(), QStringLiteral("A"));
    EXPECT_TRUE(a.ai(0)->is_inverting());
    EXPECT_EQ(a.ai(0)->gain(), 2.0);
    EXPECT_EQ(a.ai(0)->color(), 255);
    EXPECT_EQ(a.ai(1)->name(), QStringLiteral("B"));
    EXPECT_EQ(a.ai(1)->sensitivity(), 0.01);
    EXPECT_EQ(a.ai(1)->unit(), QStringLiteral("g"));
    // Port 2 had no entry and keeps its default name.
    EXPECT_EQ(a.ai(2)->name(), QStringLiteral("intput 2"));
    EXPECT_EQ(sens.count(), 0);
}

TEST(adc, stop_always_returns_and_lost_blocks_reach_the_device)
{
    plain_adc a(1);
    // `stop` returns true even on an object that never started.
    EXPECT_TRUE(a.stop());
    a.start(QStringLiteral("x"), 100.0);
    QSignalSpy discontinuity(a.varn_device(), &device::data_discontinuity);
    QSignalSpy lost(a.varn_device(), &device::lost_buffer);
    QSignalSpy own(&a, &adc::lost_buffer);
    // 5000 values for one input overflow the ring. The discontinuity is signalled before `deliver`
    // returns; the lost buffer reaches the object and the device only later, hence the wait.
    a.deliver(std::vector<double>(5000, 1.0));
    EXPECT_EQ(discontinuity.count(), 1);
    ASSERT_TRUE(wait_until([&] { return lost.count() == 1 && own.count() == 1; }));
}
