#include "fixtures.h"

#include "core/make_child.h"
#include "support/delivery_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace varn;
using namespace varn::test;

TEST(concurrency, tree_changes_while_blocks_are_delivered)
{
    for (int round = 0; round < 10; ++round) {
        auto dev = std::make_unique<device>(nullptr);
        std::vector<analog_data*> inputs;
        for (int i = 0; i < 4; ++i) {
            auto in = new analog_data(static_cast<data_model_node*>(dev.get()), false);
            in->setProperty("history", 0.0);
            dev->add_ai(in);
            inputs.push_back(in);
            auto d = new doubler(in);
            new doubler(d);
            new doubler(in, true);
        }
        delivery_thread delivery(*dev);
        delivery.wait_for(3);

        // Derived channels go, new ones come, inputs are deleted one by one
        // and finally the rest are cleared, all while blocks flow.
        delete inputs[0]->child(0);
        delivery.wait_for(2);
        auto added = make_child<doubler>(inputs[1]);
        make_child<doubler>(added, true);
        delivery.wait_for(2);
        delete inputs[2];
        delivery.wait_for(2);
        EXPECT_EQ(dev->count_ai(), 3);
        inputs[3]->purge();
        delivery.wait_for(2);
        dev->clear();
        delivery.wait_for(2);
        EXPECT_EQ(dev->count_ai(), 0);
        EXPECT_EQ(dev->count(), 0);
    }
}

TEST(concurrency, device_deleted_while_blocks_are_delivered)
{
    // The device's destructor waits for the block in flight; the delivering
    // thread stops taking the device only after its own last block.
    for (int round = 0; round < 10; ++round) {
        auto dev = new device(nullptr);
        for (int i = 0; i < 3; ++i) {
            auto in = new analog_data(static_cast<data_model_node*>(dev), false);
            dev->add_ai(in);
            new doubler(in);
        }
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        std::thread t([&] {
            while (!stop) {
                dev->lock_ai();
                for (size_t i = 0; auto in = dev->ai(i); ++i) {
                    in->assign(16, 1.0);
                    in->set_data(in->begin(), in->end());
                }
                dev->unlock_ai();
                blocks.fetch_add(1);
            }
        });
        while (blocks.load() < 3)
            std::this_thread::yield();
        // What an acquisition object does before deleting its device: stop
        // its thread, then delete.
        dev->clear();
        stop = true;
        t.join();
        delete dev;
    }
}
