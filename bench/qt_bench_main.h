#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// The main of a benchmark program that needs a Qt application object (event
// loops, sockets, widgets): App lives for the whole run.
template <class App>
int run_under(int& argc, char** argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
