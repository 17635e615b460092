// What the about box's digest costs at start-up: the program and every
// library of the build's bin/ folder (the installation's layout).
#include "app/about_dialog.h"

#include <benchmark/benchmark.h>

namespace {

void BM_about_digest_of_bin(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(about_dialog::digest(QStringLiteral(VARN_BIN_DIR)));
}
BENCHMARK(BM_about_digest_of_bin)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
