/*
 * Runs randomized start and stop rounds against both adlink device types on the simulated driver.
 * Each round draws which of eight modules are present, their memory, the words each input reads,
 * how many halves arrive instantly, and the id and rate handed to start. A start must either run
 * with whole four-input modules or fail with a status other than ok. Every stop must leave no
 * module holding a driver handle. Every sample collected across all rounds must lie within ±10 V.
 * The fixed seed and the per-round trace make any failure repeatable.
 */
#include "adlink_fixture.h"

#include "hw/adc.h"

#include "core/device.h"

#include <QtCore/QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

using namespace varn;
using namespace varn::test;

namespace {

using adlink_fuzz = adlink_test;

// The seed is printed with the round count, so a failing run can be replayed exactly.
constexpr unsigned seed = 201202;
constexpr int rounds = 120;
// Once 60 s have passed, no new round starts, so fewer than 120 rounds may run on a slow machine.
constexpr qint64 time_budget_ms = 60000;

// Draws ids of 0 to 12 characters. The four commas in the alphabet make separators common, so
// empty, malformed, signed and repeated module lists all turn up.
QString random_id(std::mt19937& random)
{
    static const char alphabet[] = "0123456789,,,, -+x";
    const int length = std::uniform_int_distribution<int>(0, 12)(random);
    QString id;
    for (int i = 0; i < length; ++i)
        id += QLatin1Char(alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof(alphabet) - 2)(random)]);
    return id;
}

// Chooses among ordinary rates, rates just below a usable half buffer, a rate beyond any clock,
// zero, a negative, NaN, infinity and a tiny positive rate.
double random_rate(std::mt19937& random)
{
    const double rates[] = {10000.0, 1.0, 639.0, 128000.0, 0.0, -5.0, std::nan(""),
                            std::numeric_limits<double>::infinity(), 1e9, 1e-6};
    return rates[std::uniform_int_distribution<std::size_t>(0, std::size(rates) - 1)(random)];
}

} // namespace

// Whatever the id, the rate, the modules attached, their memory and the words
// they read: the device starts or fails cleanly, delivers only volts within
// the input range, and a stop leaves no module registered.
TEST_F(adlink_fuzz, random_ids_rates_modules_and_words)
{
    std::printf("adlink fuzz seed: %u, %d rounds\n", seed, rounds);
    std::mt19937 random(seed);
    QElapsedTimer clock;
    clock.start();
    for (const auto* type : {"k201", "k202"}) {
        plugin_device device(QString::fromLatin1(type));
        device.adc()->set_config(volts_config(32));
        for (int round = 0; round < rounds && clock.elapsed() < time_budget_ms; ++round) {
            // k201 drives the 2405 card and k202 the 16-bit card, so each type's modules are set
            // up on its own card.
            const std::uint16_t card = QLatin1String(type) == QLatin1String("k201") ? dask_card_2405 : dask_card_16bit;
            for (int m = 0; m < 8; ++m) {
                sim_dask_set_present(card, m, std::bernoulli_distribution(0.8)(random));
                const std::uint32_t memory[] = {0, 1, 2, 16, 1024, 0xffffffffu};
                // The memory sizes range from none at all to the largest 32-bit value, so the
                // buffer sizing meets zero, tiny and overflowing inputs.
                sim_dask_set_memory(card, m, memory[std::uniform_int_distribution<std::size_t>(0, 5)(random)]);
                for (int i = 0; i < 4; ++i) {
                    std::vector<std::uint32_t> words(std::uniform_int_distribution<std::size_t>(1, 5)(random));
                    for (auto& w : words)
                        w = std::uniform_int_distribution<std::uint32_t>()(random);
                    sim_dask_set_words(card, m, i, words);
                }
            }
            // Zero, one or two halves are produced at once, so some rounds deliver data before the
            // stop and others deliver none.
            sim_dask_instant(std::uniform_int_distribution<int>(0, 2)(random));
            const QString id = random_id(random);
            const double rate = random_rate(random);
            SCOPED_TRACE(testing::Message() << type << " round " << round << " id \"" << id.toStdString() << "\" at "
                                            << rate);

            const bool started = device.adc()->start(id, rate);
            EXPECT_EQ(started, device.adc()->isRunning());
            if (started) {
                EXPECT_EQ(device.node()->count_ai() % 4, 0);
                EXPECT_GT(device.node()->count_ai(), 0);
                QCoreApplication::processEvents();
            } else {
                EXPECT_NE(device.status(), device::status_ok);
            }
            device.adc()->stop();
            for (int m = 0; m < 8; ++m)
                ASSERT_EQ(sim_dask_handle_of(card, m), -1) << "module " << m << " left registered";
        }
        // The range check runs over everything the device gathered in all rounds, not only the
        // last one.
        for (const auto& channel : device.samples())
            for (double v : channel)
                ASSERT_TRUE(v >= -10.0 && v <= 10.0) << v;
    }
}
