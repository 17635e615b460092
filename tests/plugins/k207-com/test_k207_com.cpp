#include "harness/plugin_device.h"
#include "simulator/adc_simulator.h"

#include "hw/adc.h"
#include "hw/analog_input.h"
#include "hw/hw.h"
#include "serial_ports/port_list_control.h"
#include "support/log_capture.h"

#include "core/device.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <memory>

using namespace varn;
using namespace varn::test;

namespace {

const QString type = QStringLiteral("k207-com");
const QString read_failed = QStringLiteral("k207-com: read failed");
const QString port_failed = QStringLiteral("k207-com: serial port");
const QString watchdog_message = QStringLiteral("No complete ADC packets received for 1 second.");
// One block of the ring: 0.1 s at 96000 frames per second.
constexpr std::size_t block_frames = 9600;

// Both channels at sensitivity 1, so a channel shows the ADC's value times
// its scale.
void raw_values(hw::adc* adc)
{
    QJsonArray ports;
    for (int i = 0; i < 2; ++i)
        ports.append(QJsonObject{{"portNumber", i}, {"sensitivity", 1.0}});
    adc->set_config(ports);
}

// Every frame one more than the one before (modulo the ramp), but for the
// jumps listed as {frame index, frames missing before it}; channel 0 holds
// the word of each frame, times 2^-23 and the scale.
void expect_stream(const plugin_device& device, std::vector<std::pair<std::uint32_t, std::uint32_t>> jumps = {})
{
    const auto samples = device.samples();
    ASSERT_EQ(samples.size(), 2u);
    const auto& channel_0 = samples[0];
    // The frame index each frame carries on channel 1.
    std::vector<std::uint32_t> index;
    for (double v : samples[1])
        index.push_back(std::uint32_t(std::lround(v / 5.0 * 0x1p23)));
    ASSERT_EQ(index.size(), channel_0.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    for (std::size_t i = 0; i < index.size(); ++i) {
        ASSERT_EQ(channel_0[i], double(adc_simulator::channel_0_word(index[i])) * 0x1p-23 * 5.0) << "frame " << i;
        if (i == 0)
            continue;
        const std::uint32_t step = (index[i] - index[i - 1]) % adc_simulator::ramp_modulus;
        if (step != 1)
            seen.emplace_back(index[i], step - 1);
    }
    EXPECT_EQ(seen, jumps);
}

// The bytes the host wrote, once the simulator has read at least `count`.
QByteArray commands_read(const adc_simulator& adc, int count)
{
    plugin_device::wait_until([&] { return adc.commands().size() >= count; });
    return adc.commands();
}

} // namespace

TEST(k207_com_plugin, registry_loads_it_from_the_program_folder)
{
    // Each row: a device plug-in in bin/hw and the device class it makes.
    const struct
    {
        QString type;
        const char* device_class;
    } plugins[] = {{type, "device_k207_com"}, {QStringLiteral("k207"), "device_k207"}};
    varn::hw::hw registry(varn::hw::hw::default_directory(), nullptr);
    for (const auto& p : plugins) {
        SCOPED_TRACE(p.type.toStdString());
        EXPECT_TRUE(registry.adcs().contains(p.type));
        std::unique_ptr<varn::hw::adc> adc(registry.create_adc(p.type, nullptr));
        ASSERT_NE(adc, nullptr);
        EXPECT_EQ(adc->type(), p.type);
        EXPECT_STREQ(adc->metaObject()->className(), p.device_class);
    }

    QPluginLoader loader(QStringLiteral(VARN_K207_COM_PLUGIN));
    EXPECT_EQ(QFileInfo(loader.fileName()).fileName(), QStringLiteral("k207-com.so"));
    EXPECT_EQ(QFileInfo(loader.fileName()).absolutePath(), QDir(varn::hw::hw::default_directory()).absolutePath());
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), QStringLiteral("zandrel.hardware"));
    EXPECT_EQ(meta.value("className").toString(), QStringLiteral("k207"));
    EXPECT_EQ(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray{"adc"});
}

TEST(k207_com_plugin, a_plugin_class_of_the_same_name_keeps_its_own_code)
{
    QTemporaryDir folder;
    for (const char* file : {VARN_K207_COM_PLUGIN, VARN_K207_TWIN_PLUGIN})
        ASSERT_TRUE(QFile::link(QString::fromUtf8(file), folder.filePath(QFileInfo(QString::fromUtf8(file)).fileName())));
    varn::hw::hw registry(folder.path(), nullptr);
    EXPECT_EQ(registry.adcs(), (QList<QString>{type, QStringLiteral("k207-twin")}));
    const struct
    {
        QString type;
        const char* device_class;
    } rows[] = {{type, "device_k207_com"}, {QStringLiteral("k207-twin"), "device_k207_twin"}};
    for (const auto& row : rows) {
        std::unique_ptr<varn::hw::adc> adc(registry.create_adc(row.type, nullptr));
        ASSERT_NE(adc, nullptr);
        EXPECT_EQ(adc->type(), row.type);
        EXPECT_STREQ(adc->metaObject()->className(), row.device_class);
    }
    // Only Qt's entry points leave either library: not the class's code, its
    // meta-object or the inline and template data that the loader would
    // otherwise merge across libraries.
    for (const char* file : {VARN_K207_COM_PLUGIN, VARN_K207_TWIN_PLUGIN}) {
        SCOPED_TRACE(file);
        void* library = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(library, nullptr);
        EXPECT_NE(dlsym(library, "qt_plugin_instance"), nullptr);
        for (const char* symbol : {"_ZTV4k207", "_ZN4k20716staticMetaObjectE", "_ZNK4k2074typeEv"})
            EXPECT_EQ(dlsym(library, symbol), nullptr) << symbol;
        dlclose(library);
    }
}

TEST(k207_com_device, streams_every_frame_exactly_through_random_reads_and_garbage)
{
    log_capture log;
    adc_simulator adc;
    adc.set_chunks(1, 5000);
    adc.set_garbage(37);
    plugin_device device(type);
    raw_values(device.adc());

    const QString port = adc.port();
    EXPECT_TRUE(device.adc()->start(QStringLiteral("  ") + port + QStringLiteral(" "), 0.0));
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_EQ(device.node()->name(), QStringLiteral("k207-com[") + port + QStringLiteral("]"));
    EXPECT_EQ(device.node()->id(), port);
    EXPECT_EQ(device.adc()->id(), port);
    EXPECT_EQ(device.node()->rate(), 96000.0);
    ASSERT_EQ(device.node()->count_ai(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(device.adc()->ai(i)->scale(), 5.0);
        EXPECT_EQ(device.adc()->ai(i)->name(), QStringLiteral("intput %1").arg(i));
        EXPECT_EQ(device.adc()->ai(i)->get_rate(), 96000.0);
    }

    ASSERT_TRUE(device.wait_for_frames(5 * block_frames));
    EXPECT_TRUE(device.adc()->stop());
    EXPECT_EQ(device.status(), device::status_idle);
    EXPECT_FALSE(device.adc()->isRunning());
    // Host to ADC: one start command before any packet, one stop command.
    EXPECT_EQ(adc.commands_before_first_packet(), QByteArray("3"));
    EXPECT_EQ(commands_read(adc, 2), QByteArray("34"));
    expect_stream(device);
    EXPECT_EQ(device.lost_buffers(), 0);
    EXPECT_TRUE(device.errors().empty());
    EXPECT_EQ(device.statuses(), (std::vector<int>{device::status_init, device::status_ok, device::status_idle}));
    EXPECT_TRUE(device.wait_until([&] { return device.runs_stopped() == 1; }));
    EXPECT_EQ(device.runs_started(), 1);
    EXPECT_EQ(log.lines_matching(QStringLiteral("k207")), 0);
}

TEST(k207_com_device, a_lost_packet_reaches_the_node_and_a_wrapping_counter_does_not)
{
    log_capture log;
    adc_simulator adc;
    adc.set_next_counter(0xFFFFFFF0u);
    adc.skip_counter(6);
    plugin_device device(type);
    raw_values(device.adc());

    ASSERT_TRUE(device.adc()->start(adc.port(), 0.0));
    ASSERT_TRUE(device.wait_for_frames(3 * block_frames));
    ASSERT_TRUE(device.wait_until([&] { return device.lost_buffers() == 1; }));
    device.adc()->stop();

    EXPECT_EQ(log.lines_matching(QStringLiteral("packet counter discontinuity")), 1);
    EXPECT_EQ(log.lines_matching(QStringLiteral("k207-com: packet counter discontinuity at 7")), 1);
    EXPECT_EQ(device.lost_buffers(), 1);
    EXPECT_EQ(device.discontinuities(), 1);
    // Packet 6 is missing, packet 7 is there, and the wrap left no mark.
    expect_stream(device, {{7 * 480, 480}});
}

TEST(k207_com_device, a_stream_without_packets_fails_each_second_and_resumes_by_itself)
{
    const struct
    {
        const char* name;
        void (adc_simulator::*mute)(bool);
    } cases[] = {{"silence", &adc_simulator::set_silent}, {"bytes without a magic", &adc_simulator::set_garbage_only}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        adc_simulator adc;
        plugin_device device(type);
        raw_values(device.adc());
        ASSERT_TRUE(device.adc()->start(adc.port(), 0.0));
        ASSERT_TRUE(device.wait_for_frames(block_frames));

        (adc.*c.mute)(true);
        ASSERT_TRUE(device.wait_for_errors(read_failed, 2));
        for (const auto& e : device.errors())
            EXPECT_EQ(e.message, watchdog_message);
        const auto statuses = device.statuses();
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), int(device::status_fail)), statuses.end());

        (adc.*c.mute)(false);
        const std::size_t before = device.frames();
        ASSERT_TRUE(device.wait_for_frames(before + 2 * block_frames));
        EXPECT_TRUE(device.wait_for_status(device::status_ok));
        // The port opened every time: nothing but the stream failed.
        EXPECT_EQ(device.errors_titled(port_failed), 0);
        EXPECT_TRUE(adc.commands().startsWith("3434"));
    }
}

TEST(k207_com_device, a_pulled_adapter_is_reported_once_and_taken_again_under_its_name)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("ttyK207"));
    // Both made before the device, so that no retry of the device ever meets
    // a freed pseudo-terminal that another test has taken since.
    adc_simulator first, again;
    ASSERT_TRUE(QFile::link(first.port(), name));
    plugin_device device(type);
    raw_values(device.adc());
    ASSERT_TRUE(device.adc()->start(name, 0.0));
    ASSERT_TRUE(device.wait_for_frames(block_frames));

    // Pulled: the name goes with the port.
    ASSERT_TRUE(QFile::remove(name));
    first.unplug();
    ASSERT_TRUE(device.wait_for_errors(port_failed, 1));
    EXPECT_EQ(device.errors_titled(read_failed), 1);
    // Retries about every 100 ms stay silent.
    const int runs = device.runs_started();
    ASSERT_TRUE(device.wait_until([&] { return device.runs_started() >= runs + 3; }));
    EXPECT_EQ(device.errors_titled(port_failed), 1);
    EXPECT_EQ(device.status(), device::status_fail);

    // Plugged in again: a new port under the old name.
    ASSERT_TRUE(QFile::link(again.port(), name));
    // The ring may still be handing on blocks of the pulled adapter, so
    // only frames after the new start show the new port streams.
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    const std::size_t before = device.frames();
    ASSERT_TRUE(device.wait_for_frames(before + block_frames));
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_EQ(device.node()->name(), QStringLiteral("k207-com[") + name + QStringLiteral("]"));
    device.adc()->stop();
}

namespace {

serial_ports::port_entry identified(const adc_simulator& adc)
{
    serial_ports::port_entry e;
    e.name = e.location = adc.port();
    e.has_vendor_id = e.has_product_id = true;
    e.vendor_id = 0x0483;
    e.product_id = 0x5740;
    e.serial = QStringLiteral("K207-0042");
    return e;
}

// Lists test ports in place of the system's for the life of the object.
struct listed_ports
{
    explicit listed_ports(const QList<serial_ports::port_entry>& ports) { serial_ports::list_ports(ports); }
    ~listed_ports() { serial_ports::list_system_ports(); }
};

} // namespace

TEST(k207_com_device, a_replugged_adapter_is_found_by_its_identity_under_a_new_name)
{
    // The second is the same adapter after the replug; made now, its name
    // differs from the first's.
    adc_simulator first, second;
    listed_ports listed({identified(first)});
    plugin_device device(type);
    raw_values(device.adc());
    const QString port = first.port();
    ASSERT_TRUE(device.adc()->start(port, 0.0));
    ASSERT_TRUE(device.wait_for_frames(block_frames));

    serial_ports::list_ports({identified(second)});
    first.unplug();
    ASSERT_TRUE(device.wait_until([&] { return second.packets_sent() > 0; }));
    const std::size_t before = device.frames();
    ASSERT_TRUE(device.wait_for_frames(before + block_frames));
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_EQ(device.node()->name(), QStringLiteral("k207-com[") + port + QStringLiteral("]"));
    EXPECT_EQ(device.node()->id(), port);
    EXPECT_TRUE(second.commands().startsWith("3"));
    device.adc()->stop();
}

TEST(k207_com_device, two_adapters_with_one_identity_open_neither)
{
    adc_simulator one, two;
    listed_ports listed({identified(one), identified(two)});
    plugin_device device(type);
    EXPECT_FALSE(device.adc()->start(one.port(), 0.0));
    EXPECT_EQ(device.status(), device::status_fail);
    ASSERT_TRUE(device.wait_until([&] { return device.runs_started() >= 3; }));
    EXPECT_EQ(device.errors_titled(port_failed), 1);
    EXPECT_TRUE(one.commands().isEmpty());
    EXPECT_TRUE(two.commands().isEmpty());
    EXPECT_TRUE(device.adc()->stop());
}

TEST(k207_com_device, stop_before_start_and_a_blank_port_name)
{
    plugin_device device(type);
    EXPECT_TRUE(device.adc()->stop());

    EXPECT_FALSE(device.adc()->start(QStringLiteral(" \t "), 0.0));
    EXPECT_EQ(device.status(), device::status_fail);
    ASSERT_EQ(device.errors().size(), 1u);
    EXPECT_EQ(device.errors()[0].title, QStringLiteral("k207-com"));
    EXPECT_EQ(device.errors()[0].message, QStringLiteral("Specify a serial port name, for example COM3."));
    EXPECT_FALSE(device.adc()->isRunning());
    EXPECT_EQ(device.runs_started(), 0);
}

TEST(k207_com_device, the_node_requests_start_and_stop_it)
{
    adc_simulator adc;
    plugin_device device(type);
    device.request_start(adc.port(), 1000.0);
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_EQ(device.node()->rate(), 96000.0);
    ASSERT_TRUE(device.wait_for_frames(block_frames));
    EXPECT_TRUE(device.node()->is_running());
    device.request_stop();
    EXPECT_EQ(device.status(), device::status_idle);
    EXPECT_EQ(commands_read(adc, 2), QByteArray("34"));
}
