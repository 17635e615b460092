#include "adlink_fixture.h"

#include <chrono>
#include <cstdint>
#include <vector>

using namespace varn::test;

namespace {

using usb_dask_stand_in = adlink_test;

struct module
{
    std::uint16_t handle;
    std::vector<std::uint32_t> buffer;
};

// A 2405 module reading its four inputs into a double buffer of two halves
// of `frames` frames, on the shared clock or its own.
module reading(int number, bool shared_clock, bool drives_clock, std::size_t frames)
{
    module m{std::uint16_t(UD_Register_Card(dask_card_2405, std::uint16_t(number))), {}};
    m.buffer.resize(8 * frames);
    std::uint16_t inputs[] = {0, 1, 2, 3};
    std::uint16_t ranges[] = {1, 1, 1, 1};
    EXPECT_EQ(UD_AI_AsyncDblBufferMode(m.handle, 1), 0);
    if (drives_clock) {
        EXPECT_EQ(UD_DIO_2405_Config(m.handle, 0x33, 0x30), 0);
        EXPECT_EQ(UD_GPTC_Setup(m.handle, 0, 11, 0, 0, 4000, 0, 0), 0);
    }
    EXPECT_EQ(UD_AI_2405_Trig_Config(m.handle, shared_clock ? 0x200 : 0, 0, 0x380, 0, 0, 0, 0), 0);
    EXPECT_EQ(UD_AI_ContReadMultiChannels(m.handle, 4, inputs, ranges, m.buffer.data(),
                                          std::uint32_t(m.buffer.size()), 10000.0, 2),
              0);
    return m;
}

std::pair<int, int> poll(std::uint16_t handle)
{
    std::uint8_t ready = 9, stopped = 9;
    EXPECT_EQ(UD_AI_AsyncDblBufferHalfReady(handle, &ready, &stopped), 0);
    return {ready, stopped};
}

} // namespace

TEST_F(usb_dask_stand_in, modules_on_the_shared_clock_wait_for_it_and_halves_come_in_turn)
{
    sim_dask_instant(3);
    sim_dask_set_volts(dask_card_2405, 4, 0, {1.0, 2.0, 3.0});
    auto follower = reading(4, true, false, 2);
    auto master = reading(5, true, true, 2);
    EXPECT_EQ(poll(follower.handle), std::make_pair(0, 0));
    EXPECT_EQ(poll(master.handle), std::make_pair(0, 0));
    ASSERT_EQ(UD_GPTC_Control(master.handle, 0, 2, 1), 0);

    // Halves 0, 1, 0 of frames 0–1, 2–3, 4–5; between them a transfer
    // copies the last filled half again; then the budget is spent.
    std::vector<std::uint32_t> half(8);
    const auto input_0 = [&] {
        std::vector<double> volts;
        for (std::size_t f = 0; f < 2; ++f) {
            double v = 0.0;
            EXPECT_EQ(UD_AI_VoltScale32(follower.handle, 1, 0, half[4 * f], &v), 0);
            volts.push_back(v);
        }
        return volts;
    };
    const auto scaled = [](double v) { return sim_dask_scaled(dask_card_2405, v); };
    for (const auto& expected : {std::vector<double>{1.0, 2.0}, {3.0, 1.0}, {2.0, 3.0}}) {
        EXPECT_EQ(poll(follower.handle), std::make_pair(1, 0));
        ASSERT_EQ(UD_AI_AsyncDblBufferTransfer32(follower.handle, half.data()), 0);
        EXPECT_EQ(input_0(), (std::vector<double>{scaled(expected[0]), scaled(expected[1])}));
    }
    EXPECT_EQ(poll(follower.handle), std::make_pair(0, 0));
    std::fill(half.begin(), half.end(), 0u);
    ASSERT_EQ(UD_AI_AsyncDblBufferTransfer32(follower.handle, half.data()), 0);
    EXPECT_EQ(input_0(), (std::vector<double>{scaled(2.0), scaled(3.0)}));

    // Stopped: polls say so; the last half can still be copied.
    std::uint32_t count = 0;
    ASSERT_EQ(UD_AI_AsyncClear(follower.handle, &count), 0);
    EXPECT_EQ(count, 6u);
    follower.buffer.clear();
    EXPECT_EQ(poll(follower.handle), std::make_pair(0, 1));
    ASSERT_EQ(UD_AI_AsyncDblBufferTransfer32(follower.handle, half.data()), 0);
    EXPECT_EQ(input_0(), (std::vector<double>{scaled(2.0), scaled(3.0)}));

    // The other card type's calls, an unknown handle, a second registration.
    std::uint16_t half16[8];
    EXPECT_EQ(UD_AI_AsyncDblBufferTransfer(master.handle, half16), sim_dask_wrong_card);
    double v = 0.0;
    EXPECT_EQ(UD_AI_VoltScale(master.handle, 1, 0, &v), sim_dask_wrong_card);
    EXPECT_EQ(UD_AI_VoltScale32(7, 1, 0, 0, &v), sim_dask_not_registered);
    EXPECT_EQ(UD_Register_Card(dask_card_2405, 5), sim_dask_busy);
    EXPECT_EQ(UD_Register_Card(3, 0), sim_dask_unknown_card);
    EXPECT_EQ(UD_Release_Card(follower.handle), 0);
    EXPECT_EQ(UD_Release_Card(master.handle), 0);
    EXPECT_EQ(UD_Release_Card(master.handle), sim_dask_not_registered);
}

TEST_F(usb_dask_stand_in, conversion_reaches_beyond_ten_volts_and_saturates)
{
    const struct
    {
        double volts;
        double scaled32;
        double scaled16;
    } rows[] = {
        {0.0, 0.0, 0.0},
        {10.7, 10.7, 10.7},
        {-12.0, -12.0, -12.0},
        {-12.5, -12.5, -12.5},
        {20.0, 12.5 - 12.5 / 2147483648.0, 12.5 - 12.5 / 32768.0},
        {-20.0, -12.5, -12.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.volts);
        EXPECT_NEAR(sim_dask_scaled(dask_card_2405, row.volts), row.scaled32, 1e-8);
        EXPECT_NEAR(sim_dask_scaled(dask_card_16bit, row.volts), row.scaled16, 2e-4);
    }
}

// The poll loop transfers after every poll. A half that fills between a poll
// that said "not ready" and the transfer after it must wait for the next
// poll: taken by the transfer, it would be lost, and modules read in turn
// would slip a half apart.
TEST_F(usb_dask_stand_in, a_transfer_takes_only_a_half_a_poll_reported_ready)
{
    sim_dask_real_time();
    constexpr std::size_t frames = 10000; // one second per half at 10 kHz
    auto m = reading(0, false, false, frames);
    std::vector<std::uint32_t> half(4 * frames);
    const auto first_volts = [&] {
        double v = 0.0;
        EXPECT_EQ(UD_AI_VoltScale32(m.handle, 1, 0, half[0], &v), 0);
        return v;
    };
    // Transfers without a poll while the first half fills and a little past
    // it, well short of the second.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < until)
        ASSERT_EQ(UD_AI_AsyncDblBufferTransfer32(m.handle, half.data()), 0);
    EXPECT_EQ(poll(m.handle), std::make_pair(1, 0));
    ASSERT_EQ(UD_AI_AsyncDblBufferTransfer32(m.handle, half.data()), 0);
    // Frame 0 of module 0, input 0 is the ramp's first step, −9 V.
    EXPECT_EQ(first_volts(), sim_dask_scaled(dask_card_2405, -9.0));
    std::uint32_t count = 0;
    EXPECT_EQ(UD_AI_AsyncClear(m.handle, &count), 0);
    EXPECT_EQ(UD_Release_Card(m.handle), 0);
}
