/*
 * Tests the hardware registry built from a plugin folder. It checks which ADC type names are
 * listed and that unknown or differently cased names give no device. It checks that a plugin
 * without the device interface is logged and skipped, and that a created device keeps delivering
 * data blocks once started. It also covers an absent folder and the default folder.
 */
#include "hw/adc.h"
#include "hw/hw.h"
#include "hw_fixtures.h"

#include "core/device.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace varn;
using namespace varn::test;

TEST(registry, lists_device_plugins_by_type_and_skips_the_rest)
{
    log_capture log;
    varn::hw::hw registry(QStringLiteral(VARN_TEST_PLUGIN_DIR), nullptr);
    // The list holds exactly these two names in this order; "generator" is not among them, so
    // creating it gives null.
    EXPECT_EQ(registry.adcs(), (QList<QString>{QStringLiteral("ADCRack"), QStringLiteral("k201")}));
    EXPECT_EQ(registry.create_adc(QStringLiteral("generator"), nullptr), nullptr);
    // Type names match case-sensitively: "K201" gives no device though "k201" is listed.
    EXPECT_EQ(registry.create_adc(QStringLiteral("K201"), nullptr), nullptr);
    // Exactly one plugin in the folder is reported as lacking the device interface.
    EXPECT_EQ(log.lines_matching(QStringLiteral("without the device interface; skipped")), 1);
}

TEST(registry, a_created_device_delivers_blocks)
{
    varn::hw::hw registry(QStringLiteral(VARN_TEST_PLUGIN_DIR), nullptr);
    std::unique_ptr<varn::hw::adc> device(registry.create_adc(QStringLiteral("k201"), nullptr));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->type(), QStringLiteral("k201"));
    std::atomic<int> blocks{0};
    // With a direct connection the lambda runs in the emitting thread, which is why the counter is
    // atomic.
    QObject::connect(device->varn_device(), &varn::device::recieved_data, device->varn_device(),
                     [&] { blocks.fetch_add(1); }, Qt::DirectConnection);
    ASSERT_TRUE(device->start(QStringLiteral("unit 1"), 1000.0));
    // Waiting for two blocks rather than one shows the device keeps delivering after its first
    // block.
    EXPECT_TRUE(wait_until([&] { return blocks.load() >= 2; }));
    device->stop();
}

TEST(registry, missing_folder_and_default_folder)
{
    QTemporaryDir empty;
    // A folder that does not exist yields an empty list rather than an error.
    varn::hw::hw none(empty.path() + QStringLiteral("/nothing"), nullptr);
    EXPECT_TRUE(none.adcs().isEmpty());
    EXPECT_EQ(varn::hw::hw::default_directory(), QCoreApplication::applicationDirPath() + QStringLiteral("/hw"));
}
