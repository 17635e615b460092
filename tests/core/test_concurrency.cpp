#include "fixtures.h"

#include "core/make_child.h"
#include "support/device_rig.h"
#include "support/time_limit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace varn;
using namespace varn::test;

TEST(concurrency, tree_changes_while_blocks_are_delivered)
{
    for (int round = 0; round < 10; ++round) {
        device_rig rig(1000.0, 4);
        auto& dev = rig.dev();
        const auto inputs = rig.channels();
        for (auto in : inputs) {
            in->setProperty("history", 0.0);
            auto d = new doubler(in);
            new doubler(d);
            new doubler(in, true);
        }
        delivery_thread delivery(dev);
        ASSERT_TRUE(delivery.wait_for(3));

        // Derived channels go, new ones come, inputs are deleted one by one
        // and finally the rest are cleared, all while blocks flow.
        delete inputs[0]->child(0);
        ASSERT_TRUE(delivery.wait_for(2));
        auto added = make_child<doubler>(inputs[1]);
        make_child<doubler>(added, true);
        ASSERT_TRUE(delivery.wait_for(2));
        delete inputs[2];
        ASSERT_TRUE(delivery.wait_for(2));
        EXPECT_EQ(dev.count_ai(), 3);
        inputs[3]->purge();
        ASSERT_TRUE(delivery.wait_for(2));
        dev.clear();
        ASSERT_TRUE(delivery.wait_for(2));
        EXPECT_EQ(dev.count_ai(), 0);
        EXPECT_EQ(dev.count(), 0);
    }
}

namespace {

// What the channels of a device received, kept outside the device so that
// it can be read once the device is gone.
struct journal
{
    std::mutex mutex;
    std::condition_variable changed;
    // Per channel: the input it hangs below, every sample it received, and
    // whether it has been destroyed.
    std::vector<int> input;
    std::vector<std::vector<double>> received;
    std::vector<bool> gone;
    int after_deletion = 0;
    // The inputs the device had at each of its notices.
    std::vector<int> inputs_at_notice;
    // One block held in flight until the deletion is under way.
    bool hold = false, held = false, released = false;
};

constexpr size_t frames_per_block = 16;
constexpr int input_count = 3;

// A derived channel that writes down every block it receives.
class journaled : public analog_data
{
public:
    journaled(analog_data* parent, int input, journal& j, bool hidden = false)
        : analog_data(parent, hidden)
        , _journal(j)
        , _index(j.received.size())
    {
        j.input.push_back(input);
        j.received.emplace_back();
        j.gone.push_back(false);
    }
    ~journaled() override
    {
        prepare_deleting();
        std::lock_guard lock(_journal.mutex);
        _journal.gone[_index] = true;
    }

    void set_data(std::vector<double>::iterator first, std::vector<double>::iterator last) override
    {
        assign(first, last);
        std::unique_lock lock(_journal.mutex);
        if (_journal.gone[_index])
            ++_journal.after_deletion;
        _journal.received[_index].insert(_journal.received[_index].end(), begin(), end());
        const bool holding = _journal.hold && !_journal.held;
        if (holding) {
            _journal.held = true;
            _journal.changed.notify_all();
            _journal.changed.wait_for(lock, std::chrono::seconds(10), [this] { return _journal.released; });
        }
        lock.unlock();
        if (holding) // time for the deleting thread to reach the device lock
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        analog_data::set_data(begin(), end());
    }

private:
    journal& _journal;
    const size_t _index;
};

} // namespace

TEST(concurrency, device_deleted_while_blocks_are_delivered)
{
    // The device asks its acquisition side to stop while it is deleted, after
    // its channels are gone; the delivering thread ends before the device
    // does. Every channel has then received the same whole blocks, in order,
    // and nothing after it was destroyed.
    for (int round = 0; round < 20; ++round) {
        // Every other round the deletion begins in the middle of a block.
        const bool mid_block = round % 2 == 1;
        struct outcome
        {
            journal j;
            int blocks_before = 0;
            bool delivered = false;
            bool thread_ended = false;
        };
        auto out = std::make_shared<outcome>();
        const bool ended = ends_within(std::chrono::seconds(30), [out, mid_block] {
            journal& j = out->j;
            auto rig = std::make_unique<device_rig>(1000.0, input_count);
            for (int c = 0; c < input_count; ++c) {
                auto in = rig->input(size_t(c));
                auto derived = new journaled(in, c, j);
                new journaled(derived, c, j);
                new journaled(in, c, j, true);
            }
            QObject::connect(&rig->dev(), &device::recieved_data, [out](device* d) {
                std::lock_guard lock(out->j.mutex);
                out->j.inputs_at_notice.push_back(d->count_ai());
            });
            delivery_thread delivery(rig->dev(), frames_per_block, [](int c, size_t f) { return double(f) + 1e6 * c; });
            out->delivered = static_cast<bool>(delivery.wait_for(3));
            if (!out->delivered)
                return;
            if (mid_block) {
                std::unique_lock lock(j.mutex);
                j.hold = true;
                j.changed.wait_for(lock, std::chrono::seconds(10), [&] { return j.held; });
                j.released = true;
                j.changed.notify_all();
            }
            out->blocks_before = delivery.delivered();
            rig.reset();
            out->thread_ended = !delivery.running();
        });
        ASSERT_TRUE(ended) << "round " << round << ": deleting the device does not end";
        ASSERT_TRUE(out->delivered) << "round " << round;
        EXPECT_TRUE(out->thread_ended) << "round " << round << ": the device went with its delivering thread running";

        const journal& j = out->j;
        EXPECT_EQ(j.after_deletion, 0) << "round " << round << ": blocks reached destroyed channels";
        EXPECT_TRUE(std::all_of(j.gone.begin(), j.gone.end(), [](bool g) { return g; }));
        const size_t frames = j.received.front().size();
        EXPECT_EQ(frames % frames_per_block, 0u) << "round " << round;
        EXPECT_GE(frames, size_t(out->blocks_before) * frames_per_block) << "round " << round;
        for (size_t i = 0; i < j.received.size(); ++i) {
            ASSERT_EQ(j.received[i].size(), frames) << "round " << round << " channel " << i;
            for (size_t f = 0; f < frames; ++f)
                ASSERT_EQ(j.received[i][f], double(f) + 1e6 * j.input[i]) << "round " << round << " channel " << i;
        }
        // Whole blocks with every input, then none: never a device half
        // taken apart.
        const auto& notices = j.inputs_at_notice;
        const auto whole = size_t(std::find_if(notices.begin(), notices.end(), [](int n) { return n != input_count; }) -
                                  notices.begin());
        EXPECT_EQ(whole, frames / frames_per_block) << "round " << round;
        EXPECT_TRUE(std::all_of(notices.begin() + std::ptrdiff_t(whole), notices.end(), [](int n) { return n == 0; }))
            << "round " << round;
    }
}
