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

    // Fixed by default; VARN_FUZZ_SEED tries others. The tools are listed
    // in the order of their addresses, so the same seed may hit other parts
    // of the file from run to run; the damage done to the window state
    // alone is the same every time. Had the state gone to Qt unchecked,
    // seed 2 would crash Qt's reader and seed 1 keep it busy for a minute.
    const unsigned seed = varn::test::fuzz_seed(2);
    std::mt19937 random(seed);
    const QString path = settings.folder() + "/damaged.varn";
    QElapsedTimer clock;
    clock.start();
    int loaded = 0, refused = 0;
    for (int i = 0; i < 300 && clock.elapsed() < 60000; ++i) {
        QElapsedTimer one;
        one.start();
        QByteArray data;
        if (random() % 3 == 0) {
            // The saved window state itself damaged, in a file that is whole.
            QDomDocument document;
            document.setContent(good);
            QDomElement root = document.documentElement();
            const QByteArray state = QByteArray::fromBase64(root.attribute("state").toLatin1());
            root.setAttribute("state", QString::fromLatin1(varn::test::damaged_blob(state, random).toBase64()));
            data = document.toByteArray(0);
        } else {
            data = varn::test::damaged(good, random);
        }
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
