// Cost of carrying one block down a channel tree under the device lock, the
// path every acquired block takes.
#include "core/device_lock.h"
#include "core/analog_data.h"
#include "core/device.h"
#include "math/mathFunctions.h"

#include <benchmark/benchmark.h>

namespace {

// This child channel copies its parent's block into its own storage, then passes that copy on
// through the base set_data. That adds one copy per input per delivery.
class copy_channel : public varn::analog_data
{
public:
    explicit copy_channel(varn::analog_data* parent)
        : analog_data(parent, false)
    {
    }
    ~copy_channel() override { prepare_deleting(); }
    void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last) override
    {
        assign(first, last);
        analog_data::set_data(begin(), end());
    }
};

void bm_deliver_block(benchmark::State& state)
{
    const auto block = size_t(state.range(0));
    varn::device dev(nullptr);
    std::vector<varn::analog_data*> inputs;
    for (int i = 0; i < 8; ++i) {
        // Each of the eight inputs has one copy_channel child, parented to it and not kept in a
        // local variable. A delivery therefore crosses two levels per input.
        auto in = new varn::analog_data(static_cast<varn::data_model_node*>(&dev), false);
        in->set_rate(100000.0);
        in->setProperty("history", 1.0);
        new copy_channel(in);
        dev.add_ai(in);
        inputs.push_back(in);
    }
    std::vector<double> samples(block, 0.5);
    for (auto _ : state) {
        // The lock is held across all eight writes and the emit, so one iteration is one whole
        // delivery.
        varn::device_lock lock(&dev);
        for (auto in : inputs) {
            in->assign(samples.begin(), samples.end());
            in->set_data(in->begin(), in->end());
        }
        dev.emit_received_data();
    }
    // With block 10,000, each iteration counts 80,000 samples over eight inputs.
    state.SetItemsProcessed(state.iterations() * int64_t(block) * 8);
}
BENCHMARK(bm_deliver_block)->Arg(1000)->Arg(10000);

void bm_kurtosis(benchmark::State& state)
{
    std::vector<double> x(size_t(state.range(0)));
    // Values cycle through 0 to 9.6 with period 97, so the data is never constant.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = double(i % 97) * 0.1;
    for (auto _ : state)
        benchmark::DoNotOptimize(varn::math::mathFunctions::kurt(x.begin(), x.end()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_kurtosis)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
