// The device id is typed by the user and stored in workspace files: random
// ids must never hang the parser, make it grow a list without bound, or
// leave a device that cannot be stopped.

#include "adcrack_fixture.h"

#include "ADCRack/cluster_id.h"
#include "hw/adc.h"

#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <random>

using namespace varn::test;
using varn::adcrack::parse_cluster_id;

namespace {

QString random_id(std::mt19937& random)
{
    static const char alphabet[] = "0123456789,- ab";
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> pick(0, int(sizeof(alphabet)) - 2);
    std::uniform_int_distribution<int> big(0, 9);
    QString id;
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
        // Now and then a number far past any rack.
        if (big(random) == 0)
            id += QString::number(std::uniform_int_distribution<qint64>(0, 99999999999LL)(random));
        else
            id += QLatin1Char(alphabet[pick(random)]);
    }
    return id;
}

} // namespace

TEST(adcrack_id_fuzz, random_ids_give_a_bounded_list_or_an_error)
{
    constexpr unsigned seed = 34105;
    std::printf("id fuzz seed %u\n", seed);
    std::mt19937 random(seed);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20000 && clock.elapsed() < 20000; ++i) {
        const QString id = random_id(random);
        const auto parsed = parse_cluster_id(id);
        SCOPED_TRACE(id.toStdString());
        if (parsed.single) {
            ASSERT_EQ(parsed.addresses, QStringList{id});
            continue;
        }
        if (parsed.error) {
            ASSERT_TRUE(parsed.addresses.isEmpty());
            continue;
        }
        // At most one range of the largest size per "," part.
        ASSERT_LE(parsed.addresses.size(), (id.count(QLatin1Char(',')) + 1) * varn::adcrack::max_range_units);
        for (const auto& a : parsed.addresses)
            ASSERT_FALSE(a.isEmpty() || a.contains(QLatin1Char(' ')) || a.contains(QLatin1Char(',')));
    }
}

TEST_F(adcrack, random_ids_through_the_device_always_end_stopped)
{
    constexpr unsigned seed = 34106;
    std::printf("device id fuzz seed %u\n", seed);
    std::mt19937 random(seed);
    plugin_device device(type);
    for (int i = 0; i < 15; ++i) {
        const QString id = random_id(random);
        SCOPED_TRACE(id.toStdString());
        const bool accepted = device.adc()->start(id, 0);
        EXPECT_EQ(accepted, !parse_cluster_id(id).error);
        EXPECT_EQ(device.status(), 1);
        device.adc()->stop();
        EXPECT_FALSE(device.adc()->isRunning());
    }
}
