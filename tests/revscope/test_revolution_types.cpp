#include "revscope_fixtures.h"
#include "revscope_relay.h"

#include "hw/join_fence.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <memory>

using namespace revscope_test;

namespace {

bool wait_until(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

TEST(revolution_types, start_unassigned)
{
    const channel_frame c;
    EXPECT_EQ(c.id, -1);
    EXPECT_EQ(c.color, 0);
    const revolution_frame f;
    EXPECT_EQ(f.tacho_channel, -1);
    EXPECT_EQ(f.angular_channel, -1);
    EXPECT_EQ(f.pulses_per_revolution, 0);
    EXPECT_EQ(f.rate, 0);
    EXPECT_EQ(f.first_pulse_degrees, 0);
    EXPECT_EQ(sample_block().rate, 0);
}

TEST(revolution_types, arrive_equal_through_queued_connections)
{
    // The extractor runs on a thread of its own and is reached only through
    // queued, name-based connections; its frames come back queued. Every
    // block and the thread's quit are queued before the thread starts, and
    // the frames are taken in after it has been joined: Qt's event queue
    // hands values over out of sight of thread sanitizer builds, thread start
    // and the join fence make the order visible.
    auto* extractor = new revolution_extractor;
    EXPECT_EQ(QMetaType::fromName("varn::gui::revscope::sample_block"), QMetaType::fromType<sample_block>());
    EXPECT_EQ(QMetaType::fromName("varn::gui::revscope::revolution_frame"),
              QMetaType::fromType<revolution_frame>());
    configure_tacho(*extractor);
    QThread worker;
    extractor->moveToThread(&worker);

    relay source;
    ASSERT_TRUE(QObject::connect(&source, SIGNAL(block(varn::gui::revscope::sample_block)), extractor,
                                 SLOT(process_block(varn::gui::revscope::sample_block)), Qt::QueuedConnection));
    std::vector<sample_block> blocks_received;
    QObject::connect(&source, &relay::block, &source, [&](const sample_block& b) { blocks_received.push_back(b); },
                     Qt::QueuedConnection);
    std::vector<revolution_frame> emitted; // on the worker, read once it has been joined
    QObject::connect(extractor, &revolution_extractor::revolution_ready, extractor,
                     [&](const revolution_frame& f) { emitted.push_back(f); }, Qt::DirectConnection);
    std::vector<revolution_frame> frames_received;
    QObject::connect(extractor, &revolution_extractor::revolution_ready, &source,
                     [&](const revolution_frame& f) { frames_received.push_back(f); });

    const qsizetype length = 1000;
    const auto sent = blocks_of({channel(0, pulse_train(length, every(200, 50, length))), channel(3, ramp(length))},
                                10000, 100);
    for (const auto& b : sent)
        emit source.block(b);
    QMetaObject::invokeMethod(extractor, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);

    varn::hw::join_fence fence;
    fence.attach(&worker);
    worker.start();
    ASSERT_TRUE(worker.wait(QDeadlineTimer(20000)));
    fence.after_wait();
    delete extractor;

    EXPECT_TRUE(wait_until([&] { return frames_received.size() == 4 && blocks_received.size() == sent.size(); }));
    ASSERT_EQ(blocks_received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(blocks_received[i].rate, sent[i].rate);
        ASSERT_EQ(blocks_received[i].channels.size(), sent[i].channels.size());
        for (qsizetype c = 0; c < sent[i].channels.size(); ++c)
            EXPECT_TRUE(same_channel(blocks_received[i].channels[c], sent[i].channels[c]));
    }
    ASSERT_EQ(emitted.size(), frames_received.size());
    for (size_t i = 0; i < emitted.size(); ++i) {
        EXPECT_TRUE(same_frame(frames_received[i], emitted[i])) << i;
        EXPECT_EQ(frames_received[i].channels[1].samples.size(), 200);
    }
}
