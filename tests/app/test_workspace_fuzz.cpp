#include "app_fixtures.h"

#include "app/main_window.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

// A workspace file of the program's own making, damaged at random: every
// read either restores something or changes nothing, never crashes or
// hangs, and leaves a window that still writes a whole file.
TEST(workspace_fuzz, damaged_files_load_or_are_refused)
{
    varn::test::private_settings settings;
    main_window w(nullptr, QStringLiteral(VARN_TEST_TOOLS_DIR));
    w.create_tool_dock("tool_four");
    w.create_tool_dock("tool_twelve");
    const QString original = settings.folder() + "/original.varn";
    ASSERT_TRUE(w.write_workspace_file(original));
    const QByteArray good = varn::test::read_file(original);

    // Fixed by default, so every run damages the same files; VARN_FUZZ_SEED
    // tries others. The damage reaches the saved window state as well: this
    // seed's cases 133 and 185 give tool bar counts Qt alone would walk for
    // minutes.
    const unsigned seed = varn::test::fuzz_seed(21);
    std::mt19937 random(seed);
    const QString path = settings.folder() + "/damaged.varn";
    QElapsedTimer clock;
    clock.start();
    int loaded = 0, refused = 0;
    for (int i = 0; i < 300 && clock.elapsed() < 60000; ++i) {
        QElapsedTimer one;
        one.start();
        const QByteArray data = varn::test::damaged(good, random);
        ASSERT_TRUE(varn::test::write_file(path, data));
        w.new_workspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (w.load_workspace_file(path)) {
            ++loaded;
        } else {
            ++refused;
            ASSERT_TRUE(w.tool_docks().empty()) << "a refused file changes nothing; seed " << seed << ", case " << i;
        }
        ASSERT_LT(one.elapsed(), 10000) << "seed " << seed << ", case " << i;
    }
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(w.write_workspace_file(path));
    EXPECT_EQ(varn::test::parse_root(varn::test::read_file(path)).tagName(), "varn");
    std::printf("loaded %d, refused %d\n", loaded, refused);
}

} // namespace
