// Qt paints large fills and converts large images in tasks on its global
// thread pool. It hands each task (queue entry, wrapper, function object)
// from the painting thread to a pooled thread, and the pooled threads share
// the pool's queue, all under Qt's own lock, which the thread sanitizer
// cannot see since Qt is not built with it: every such hand-over reads as a
// race that lies wholly inside Qt. Qt's frames there carry no names, and the
// sanitizer matches suppressions against the frames of the accesses and of
// the threads' creation only, so no suppression can name these hand-overs
// (tests/tsan.supp).
//
// Under the thread sanitizer this file therefore starts every thread the
// pool will have before anything paints, keeps them for the life of the
// process and leaves the memory accesses of those threads unchecked: they
// run Qt's own code only, since ours queues nothing on Qt's pool. Each
// thread is checked again once it finishes (the sanitizer requires it).
//
// It is linked into every test program, where it runs as a test environment
// (so listing the tests starts no thread), and built as a module that the
// tests preload into the program when they run it as a subprocess, where it
// runs as the application object is built.

#include <QtCore/QCoreApplication>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#ifndef VARN_TSAN_PRELOAD_MODULE
#include <gtest/gtest.h>
#endif

#include <memory>

#if defined(__SANITIZE_THREAD__)
#define VARN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARN_THREAD_SANITIZER 1
#endif
#endif

#ifdef VARN_THREAD_SANITIZER

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

void leave_qt_thread_pool_unchecked()
{
    auto& pool = *QThreadPool::globalInstance();
    pool.setExpiryTimeout(-1);
    const int count = pool.maxThreadCount();
    const auto started = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    // Each task holds its thread until all have started, so the pool starts
    // a thread for every one of them.
    for (int i = 0; i < count; ++i)
        pool.start([started, release] {
            __tsan_ignore_thread_begin();
            auto thread = QThread::currentThread();
            QObject::connect(thread, &QThread::finished, thread, [] { __tsan_ignore_thread_end(); },
                             Qt::DirectConnection);
            started->release();
            release->acquire();
        });
    started->acquire(count);
    release->release(count);
}

} // namespace

#ifdef VARN_TSAN_PRELOAD_MODULE
Q_COREAPP_STARTUP_FUNCTION(leave_qt_thread_pool_unchecked)
#else
namespace {

class qt_thread_pool_environment : public testing::Environment
{
public:
    void SetUp() override { leave_qt_thread_pool_unchecked(); }
};

const auto* const environment = testing::AddGlobalTestEnvironment(new qt_thread_pool_environment);

} // namespace
#endif

#endif
