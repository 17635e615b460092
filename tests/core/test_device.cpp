/*
 * Tests the device node: how set_status chooses the node icon and orders its signals, and how the
 * analog input list tracks deleted channels. It also checks that requests sent out as signals
 * return their defaults or whatever a connected handler wrote into the reference argument. Lambdas
 * connected by the tests answer those requests, setting the status or filling the values the
 * device asks for. Two tests drive the device from a second thread while the main thread reads it.
 * The load tests check the order of start, channel loading and run-state requests, and how long
 * load waits for a start to leave the init status.
 */
#include "fixtures.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace varn;
using namespace varn::test;

namespace {

// Reads a Qt resource; a failed open is reported and still returns an empty array, which the
// callers' checks then reject.
QByteArray resource(const char* name)
{
    QFile f(QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

} // namespace

TEST(device, status_sets_the_icon_and_announces_in_order)
{
    const QByteArray idle = resource(":/icon/device_idle");
    const QByteArray init = resource(":/icon/device_init");
    const QByteArray ok = resource(":/icon/device_ok");
    const QByteArray fail = resource(":/icon/device_fail");
    ASSERT_FALSE(idle.isEmpty());
    // The icons must be PNG data and must differ, so the comparisons below cannot pass by
    // comparing two empty or identical arrays.
    ASSERT_TRUE(idle.startsWith("\x89PNG"));
    EXPECT_NE(idle, ok);

    device dev(nullptr);
    // A new device has status -1 and no icon; the table below shows that setting -1 explicitly
    // gives the ok icon instead.
    EXPECT_EQ(dev.status_(), -1);
    EXPECT_TRUE(dev.icon().isEmpty());
    QStringList order;
    QObject::connect(&dev, &data_model_node::node_icon_changed, [&] { order << QStringLiteral("icon"); });
    QObject::connect(&dev, &device::status_changed, [&] { order << QStringLiteral("status"); });
    QObject::connect(&dev, &data_model_node::parameter_changed,
                     [&](const QString& name) { order << QStringLiteral("parameter:") + name; });

    // The icon changes first, then status_changed fires, then parameter_changed with an empty
    // name.
    dev.set_status(0);
    EXPECT_EQ(order, (QStringList{QStringLiteral("icon"), QStringLiteral("status"), QStringLiteral("parameter:")}));
    EXPECT_EQ(dev.icon(), idle);
    dev.set_status(0);
    EXPECT_EQ(order.size(), 3) << "the same status emits nothing";

    // 1 maps to init, 2 to ok, and 3 to 5 to fail; the other values tried, 7, -5 and -1, all map
    // to ok.
    const std::vector<std::pair<int, QByteArray>> table{{1, init}, {2, ok}, {3, fail}, {4, fail},
                                                        {5, fail}, {7, ok}, {-5, ok}, {-1, ok}};
    for (const auto& [status, icon] : table) {
        dev.set_status(status);
        EXPECT_EQ(dev.status_(), status);
        EXPECT_EQ(dev.icon(), icon) << "status " << status;
    }
}

TEST(device, status_set_on_the_acquisition_side_while_the_icon_is_read)
{
    device dev(nullptr);
    const auto idle = resource(":/icon/device_idle");
    const auto fail = resource(":/icon/device_fail");
    std::atomic<bool> done{false};
    // The status alternates between idle and fail on this thread while the main thread reads the
    // icon. Each read must give an empty icon (before the first set), idle or fail, never a
    // mixture.
    std::thread acquisition([&] {
        for (int i = 0; i < 2000; ++i)
            dev.set_status(i % 2 ? device::status_idle : device::status_fail);
        done.store(true);
    });
    int unknown = 0;
    while (!done.load()) {
        const auto icon = dev.icon();
        if (!icon.isEmpty() && icon != idle && icon != fail)
            ++unknown;
    }
    acquisition.join();
    EXPECT_EQ(unknown, 0);
    // The last iteration, 1999, is odd, so idle is the final status.
    EXPECT_EQ(dev.icon(), idle);
}

TEST(device, inputs_list_never_holds_a_deleted_channel)
{
    device dev(nullptr);
    auto a = new analog_data(static_cast<data_model_node*>(&dev), false);
    auto b = new analog_data(static_cast<data_model_node*>(&dev), false);
    dev.add_ai(a);
    dev.add_ai(b);
    // Adding a channel that is already in the list leaves the count at 2.
    dev.add_ai(a);
    EXPECT_EQ(dev.count_ai(), 2);
    EXPECT_EQ(dev.ai(1), b);
    // An index equal to the count returns null.
    EXPECT_EQ(dev.ai(size_t(dev.count_ai())), nullptr);

    // Deleting a channel removes it from the list without any call on the device.
    delete a;
    EXPECT_EQ(dev.count_ai(), 1);
    EXPECT_EQ(dev.ai(0), b);

    auto c = new analog_data(static_cast<data_model_node*>(&dev), false);
    dev.add_ai(c);
    QPointer<analog_data> pb(b), pc(c);
    // clear deletes the inputs as well as unlisting them, which the guarded pointers confirm.
    dev.clear();
    EXPECT_EQ(dev.count_ai(), 0);
    EXPECT_TRUE(pb.isNull() && pc.isNull());
    EXPECT_EQ(dev.count(), 0);
}

TEST(device, requests_without_a_handler_return_their_initial_values)
{
    device dev(nullptr);
    EXPECT_EQ(dev.device_type(), QString());
    // With nothing connected, each request returns the value it started with: an empty type, an
    // invalid parameter, not running, block 0, empty settings and a rejected set.
    EXPECT_FALSE(dev.get_parameter(3).isValid());
    EXPECT_FALSE(dev.is_running());
    EXPECT_EQ(dev.data_block(), 0.0);
    EXPECT_TRUE(dev.settings().isEmpty());
    EXPECT_FALSE(dev.set_parameter(QStringLiteral("data_block"), 0.5));
}

TEST(device, requests_return_what_the_handler_filled_in)
{
    device dev(nullptr);
    // Each handler writes its answer into the reference argument the device passes, and the device
    // returns that answer.
    QObject::connect(&dev, &device::get_type, [] { return QStringLiteral("generator"); });
    QObject::connect(&dev, &device::get_device_parameter, [](int idx, QVariant& v) { v = idx * 10; });
    QObject::connect(&dev, &device::get_is_running_value, [](bool& v) { v = true; });
    QObject::connect(&dev, &device::get_device_data_block, [](qreal& v) { v = 0.25; });
    QObject::connect(&dev, &device::get_settings, [](QJsonObject& s) { s[QStringLiteral("03_data_block")] = 1; });
    bool accept = false;
    QObject::connect(&dev, &device::set_setting_value, [&](const QString&, const QVariant&, bool& res) { res = accept; });
    double corrected = 0;
    // The handler corrects the requested 0.07 to 0.1 through the reference.
    QObject::connect(&dev, &device::set_device_data_block, [&](qreal& v) {
        v = 0.1;
        corrected = v;
    });
    QSignalSpy changed(&dev, &data_model_node::parameter_changed);

    EXPECT_EQ(dev.device_type(), QStringLiteral("generator"));
    EXPECT_EQ(dev.get_parameter(3).toInt(), 30);
    EXPECT_TRUE(dev.is_running());
    EXPECT_EQ(dev.data_block(), 0.25);
    EXPECT_TRUE(dev.settings().contains(QStringLiteral("03_data_block")));
    dev.set_data_block(0.07);
    EXPECT_EQ(corrected, 0.1);

    // While the handler answers false, the set is rejected and nothing is announced; once it
    // answers true, parameter_changed carries the parameter's name.
    EXPECT_FALSE(dev.set_parameter(QStringLiteral("data_block"), 0.5));
    EXPECT_EQ(changed.count(), 0);
    accept = true;
    EXPECT_TRUE(dev.set_parameter(QStringLiteral("data_block"), 0.5));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("data_block"));
}

TEST(device, received_data_counts_blocks)
{
    device dev(nullptr);
    QSignalSpy spy(&dev, &device::recieved_data);
    // Each call increments the count and emits recieved_data with the device itself.
    dev.emit_received_data();
    dev.emit_received_data();
    EXPECT_EQ(dev.received_count(), 2);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<device*>(), &dev);
    dev.reset_cnt();
    EXPECT_EQ(dev.received_count(), 0);
}

namespace {

QDomElement device_element(QDomDocument& doc, const QString& attributes_xml)
{
    // Parses a single device element with the given attributes into the caller's document, which
    // therefore has to stay alive while the element is used.
    doc.setContent(QStringLiteral("<device ") + attributes_xml + QStringLiteral("/>"));
    return doc.documentElement();
}

} // namespace

TEST(device, load_starts_then_fills_channels_then_restores_the_run_state)
{
    struct load_case
    {
        QString attributes;
        QString last_request;
        double rate;
    };
    const std::vector<load_case> cases{
        {QStringLiteral("id=\"A1\" rate=\"2000\" is_running=\"1\""), QStringLiteral("restart"), 2000.0},
        {QStringLiteral("id=\"A1\" rate=\"2000\""), QStringLiteral("stop"), 2000.0},
        {QStringLiteral("id=\"A1\""), QStringLiteral("stop"), 0.0},
        {QStringLiteral("rate=\"-1\""), QStringLiteral("stop"), -1.0},
        {QStringLiteral("rate=\"inf\""), QStringLiteral("stop"), 0.0},
    };
    for (const auto& c : cases) {
        QStringList requests;
        double started_rate = -1;
        device dev(nullptr);
        QObject::connect(&dev, &device::load_device, [&] { requests << QStringLiteral("load_device"); });
        QObject::connect(&dev, &device::start, [&](const QString&, double rate) {
            requests << QStringLiteral("start");
            started_rate = rate;
        });
        QObject::connect(&dev, &device::restart, [&] { requests << QStringLiteral("restart"); });
        QObject::connect(&dev, &device::stop, [&] { requests << QStringLiteral("stop"); });
        QDomDocument doc;
        dev.load(device_element(doc, c.attributes));
        // load asks load_device first, then start with the saved rate, and finishes with restart
        // when is_running is 1, otherwise with stop.
        EXPECT_EQ(requests, (QStringList{QStringLiteral("load_device"), QStringLiteral("start"), c.last_request}))
            << c.attributes.toStdString();
        // A missing rate and an infinite rate both become 0, while -1 passes through unchanged;
        // the device keeps the same value as its rate.
        EXPECT_EQ(started_rate, c.rate);
        EXPECT_EQ(dev.rate(), c.rate);
    }
}

// load() gives up waiting for a start to settle after 500 pauses of 10 ms:
// returning before that long, however slow the machine, it stopped waiting
// for another reason.
constexpr qint64 give_up_ms = 4900;

TEST(device, load_waits_while_the_start_settles)
{
    bool stopped = false;
    device dev(nullptr);
    // start sets init and schedules ok 50 ms later; the timer can only fire if load lets events
    // run while it waits.
    QObject::connect(&dev, &device::start, [&] {
        dev.set_status(device::status_init);
        QTimer::singleShot(50, &dev, [&] { dev.set_status(device::status_ok); });
    });
    QObject::connect(&dev, &device::stop, [&] { stopped = true; });
    QDomDocument doc;
    QElapsedTimer t;
    t.start();
    dev.load(device_element(doc, QStringLiteral("id=\"x\"")));
    // The 40 ms bound leaves slack below the 50 ms timer and still shows that load waited for the
    // status to leave init.
    EXPECT_GE(t.elapsed(), 40);
    EXPECT_LT(t.elapsed(), give_up_ms) << "it waited after the start had settled";
    EXPECT_TRUE(stopped);
}

TEST(device, load_gives_up_waiting_after_five_seconds)
{
    device dev(nullptr);
    // The status never leaves init, so load waits the full time and then still asks for restart.
    QObject::connect(&dev, &device::start, [&] { dev.set_status(device::status_init); });
    bool restarted = false;
    QObject::connect(&dev, &device::restart, [&] { restarted = true; });
    QDomDocument doc;
    QElapsedTimer t;
    t.start();
    dev.load(device_element(doc, QStringLiteral("is_running=\"1\"")));
    EXPECT_GE(t.elapsed(), give_up_ms);
    EXPECT_TRUE(restarted);
}

TEST(device, load_survives_the_device_being_deleted_while_it_waits)
{
    auto dev = new device(nullptr);
    bool late_request = false;
    // The timer deletes the device 20 ms into the wait, while load is still running on it.
    QObject::connect(dev, &device::start, [dev] {
        dev->set_status(device::status_init);
        QTimer::singleShot(20, [dev] { delete dev; });
    });
    QObject::connect(dev, &device::restart, [&] { late_request = true; });
    QPointer<device> watch(dev);
    QDomDocument doc;
    // The child element leaves channel work after the wait. Once the device is gone, load must
    // return early without asking for restart.
    doc.setContent(QStringLiteral("<device is_running=\"1\"><child node=\"varn::analog_data\" name=\"a\"/></device>"));
    QElapsedTimer t;
    t.start();
    dev->load(doc.documentElement());
    EXPECT_TRUE(watch.isNull());
    EXPECT_FALSE(late_request);
    EXPECT_LT(t.elapsed(), give_up_ms) << "it waited for a deleted device";
}
