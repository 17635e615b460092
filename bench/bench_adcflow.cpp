// The ADC streamer: turning its big-endian float32 frames into samples, on
// one core. 8 channels at 100 kHz are 3.2 MB of frames a second.
#include "ADCFlow/big_endian_frames.h"

#include <QtCore/QBuffer>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int channels = 8;
constexpr double real_time_bytes_per_second = 4.0 * channels * 100000.0;

std::vector<char> random_frames(std::size_t frames)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<char> bytes(frames * channels * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const float f = value(random);
        std::uint32_t word;
        std::memcpy(&word, &f, 4);
        for (int b = 0; b < 4; ++b)
            bytes[i + std::size_t(b)] = char(word >> (24 - 8 * b));
    }
    return bytes;
}

// The conversion alone, over one pass's worth of frames (10 ms at 100 kHz).
void bm_decode_big_endian(benchmark::State& state)
{
    const auto frames = std::size_t(state.range(0));
    const auto bytes = random_frames(frames);
    std::vector<double> samples(frames * channels);
    for (auto _ : state) {
        varn::adcflow::decode_big_endian(bytes.data(), samples.size(), samples.data());
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["x_real_time"] = benchmark::Counter(double(bytes.size()) / real_time_bytes_per_second,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(bm_decode_big_endian)->Arg(1000)->Arg(100000);

// As the acquisition loop reads: whole frames out of a device that holds a
// partial one too.
void bm_read_whole_frames(benchmark::State& state)
{
    const std::size_t frames = 1000;
    const auto frame_bytes = random_frames(frames);
    QByteArray data(frame_bytes.data(), qsizetype(frame_bytes.size()));
    data.append("\x3f\x80", 2);
    std::vector<char> raw;
    std::vector<double> samples;
    for (auto _ : state) {
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(varn::adcflow::read_whole_frames(in, channels, raw, samples));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame_bytes.size()));
    state.counters["x_real_time"] = benchmark::Counter(double(frame_bytes.size()) / real_time_bytes_per_second,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(bm_read_whole_frames);

} // namespace

BENCHMARK_MAIN();
