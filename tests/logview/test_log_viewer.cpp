/*
 * Tests of the log viewer, driven through its controls as a user finds them: a table, a level
 * combo box, a search field, "from" and "to" date fields, and the Clear and Reset search buttons.
 * Lines come in either through the slot slt_append_string of the viewer's source model or from the
 * real logger. The tests check a cap of 1000 lines with the newest on top, filtering by level and
 * by literal, case-insensitive search over tag and text, and an inclusive date range that warns
 * through a modal when reversed. They also cover clearing and the replay of the logger's last
 * lines into a new viewer.
 */
#include "core/logger.h"
#include "gui/log_viewer.h"

#include "support/log_capture.h"
#include "support/scripted_modal.h"
#include "support/time_limit.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

namespace {

using varn::gui::log_viewer;
using varn::gui::modal;

// The viewer with handles on its controls, found by what the user sees.
struct viewer
{
    // Members initialise in declaration order, so the viewer must come first: every later handle,
    // including those from field(), is looked up among its children.
    log_viewer w{nullptr};
    QTableView* table = w.findChild<QTableView*>();
    QAbstractItemModel* shown = table->model();
    QAbstractItemModel* lines = nullptr;
    QComboBox* level = w.findChild<QComboBox*>();
    QLineEdit* search = field("Search text ...");
    QLineEdit* from = field("from ...");
    QLineEdit* to = field("to ...");

    viewer()
    {
        // The log's queued replay of its last lines may still be on its way.
        QCoreApplication::processEvents();
        // The source model is any direct child model other than the one the table shows; if there
        // are several, the last one found is kept, and it stays null if there are none.
        for (auto* m : w.findChildren<QAbstractItemModel*>(QString(), Qt::FindDirectChildrenOnly))
            if (m != shown)
                lines = m;
    }

    // Returns the first line edit whose placeholder matches exactly, or null when none does.
    QLineEdit* field(const char* placeholder)
    {
        for (auto* e : w.findChildren<QLineEdit*>())
            if (e->placeholderText() == QLatin1String(placeholder))
                return e;
        return nullptr;
    }

    // Matches the visible button text exactly; null when no button carries it.
    QPushButton* button(const char* text)
    {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text))
                return b;
        return nullptr;
    }

    void add(const QString& level_text, const QString& date, const QString& time, const QString& tag,
             const QString& text)
    {
        // The slot is called by name; since the model lives on this thread, Qt's automatic
        // connection runs it directly, so the line is in the model when add returns.
        QMetaObject::invokeMethod(lines, "slt_append_string", Q_ARG(QString, level_text), Q_ARG(QString, date),
                                  Q_ARG(QString, time), Q_ARG(QString, tag), Q_ARG(QString, text));
    }

    // Reads column 4 (the "Text" column) of each row the table shows, top to bottom, so the result
    // follows both the filtering and the order.
    QStringList texts() const
    {
        QStringList out;
        for (int r = 0; r < shown->rowCount(); ++r)
            out << shown->index(r, 4).data().toString();
        return out;
    }
};

TEST(log_viewer, keeps_the_newest_thousand_lines_newest_on_top)
{
    viewer v;
    // Clearing first keeps lines replayed from the log out of the count.
    v.button("Clear")->click();
    // 1001 lines against a cap of 1000: line "0" is pushed out, "1000" ends on row 0 and "1" on
    // row 999.
    for (int i = 0; i < 1001; ++i)
        v.add("INFO", "15.12.2026", "01:00:00.000", "t", QString::number(i));
    ASSERT_EQ(v.lines->rowCount(), 1000);
    EXPECT_EQ(v.lines->index(0, 4).data().toString(), "1000");
    EXPECT_EQ(v.lines->index(999, 4).data().toString(), "1");
    EXPECT_EQ(v.lines->headerData(4, Qt::Horizontal).toString(), "Text");
    EXPECT_EQ(v.lines->columnCount(), 5);
}

TEST(log_viewer, level_choice_and_plain_case_insensitive_search_over_tag_and_text)
{
    viewer v;
    v.button("Clear")->click();
    v.add("INFO", "15.12.2026", "01:00:00.000", "Rotor", "speed up");
    v.add("DEBUG", "15.12.2026", "01:00:01.000", "core", "dbg");
    v.add("ERROR", "15.12.2026", "01:00:02.000", "hw", "a.*b literal");
    v.add("WARNING", "15.12.2026", "01:00:03.000", "INFO", "tag text only");
    EXPECT_EQ(v.texts(), (QStringList{"tag text only", "a.*b literal", "speed up"}));
    // Index 3 shows only DEBUG and index 2 only ERROR; index 1, used later, shows WARNING and
    // ERROR but not INFO.
    v.level->setCurrentIndex(3);
    EXPECT_EQ(v.texts(), QStringList{"dbg"});
    v.level->setCurrentIndex(2);
    EXPECT_EQ(v.texts(), QStringList{"a.*b literal"});
    v.level->setCurrentIndex(0);

    // The search is literal: ".*" matches only the line that contains those characters. "info"
    // finds the WARNING line through its tag but not the INFO line through its level.
    struct { const char* search; QStringList shown; } cases[] = {
        {"ROTOR", {"speed up"}},
        {".*", {"a.*b literal"}},
        {"a.*B", {"a.*b literal"}},
        {"01:00", {}},          // the time is not searched
        {"15.12", {}},          // nor the date
        {"warning", {}},        // nor the level
        {"info", {"tag text only"}},
        {"", {"tag text only", "a.*b literal", "speed up"}},
    };
    for (const auto& c : cases) {
        v.search->setText(c.search);
        EXPECT_EQ(v.texts(), c.shown) << c.search;
    }

    v.level->setCurrentIndex(1);
    v.search->setText("rotor");
    // Reset search empties the text but keeps the level choice.
    v.button("Reset search")->click();
    EXPECT_EQ(v.search->text(), "");
    EXPECT_EQ(v.level->currentIndex(), 1);
    EXPECT_EQ(v.texts(), (QStringList{"tag text only", "a.*b literal"}));
}

TEST(log_viewer, date_range_includes_whole_seconds_and_warns_when_reversed)
{
    viewer v;
    v.button("Clear")->click();
    v.add("INFO", "15.12.2026", "10:00:00.000", "t", "on the second");
    v.add("INFO", "15.12.2026", "10:00:00.001", "t", "a millisecond later");
    v.add("INFO", "15.12.2026", "09:59:59.999", "t", "before");
    v.add("INFO", "garbage", "10:00:00.000", "t", "unreadable");

    // One field alone filters nothing.
    v.from->setText("15.12.2026 10:00:00");
    EXPECT_EQ(v.texts().size(), 4);
    // With both bounds on the same second, only the line stamped exactly on it passes. Lines a
    // millisecond later or earlier are left out, and so is the line whose date cannot be read.
    v.to->setText("15.12.2026 10:00:00");
    EXPECT_EQ(v.texts(), QStringList{"on the second"});

    {
        // The scripted user answers the one expected warning by pressing Ok; each request records
        // its title, text and parent.
        varn::test::scripted_modal user;
        user.then(modal::answer::pressed(QMessageBox::Ok));
        v.from->setText("15.12.2026 10:00:01");
        ASSERT_EQ(user.requests().size(), 1u);
        EXPECT_EQ(user.requests()[0].title, "Warning");
        EXPECT_EQ(user.requests()[0].text, "Date From must be earlier than Date To");
        EXPECT_EQ(user.requests()[0].parent, &v.w);
        EXPECT_EQ(v.texts().size(), 4); // the range is off
    }
    v.button("Reset search")->click();
    EXPECT_EQ(v.from->text(), "");
    EXPECT_EQ(v.texts().size(), 4);
}

// Clearing empties the source model, and lines added afterwards still show.
TEST(log_viewer, clear_empties_and_later_lines_show)
{
    viewer v;
    v.add("INFO", "15.12.2026", "10:00:00.000", "t", "old");
    v.button("Clear")->click();
    EXPECT_EQ(v.lines->rowCount(), 0);
    v.add("INFO", "15.12.2026", "10:00:01.000", "t", "new");
    EXPECT_EQ(v.texts(), QStringList{"new"});
}

TEST(log_viewer, shows_lines_from_the_real_log_and_replays_the_last_ones_oldest_first)
{
    QTemporaryDir dir;
    // The viewer is created after the logger starts, so it receives these lines live.
    varn::logger::init(dir.path(), 10, varn::logger::MB, 5);
    {
        viewer v;
        varn::logger::info("rotor", "first line");
        varn::logger::warning("rotor", "second line");
        varn::test::wait_for_log();
        ASSERT_TRUE(varn::test::wait_until([&] { return v.texts().contains("second line"); }, 60000));
        const int at = int(v.texts().indexOf("second line"));
        EXPECT_EQ(v.texts().value(at + 1), "first line");
        EXPECT_EQ(v.shown->index(at, 0).data().toString(), "WARNING");
        EXPECT_EQ(v.shown->index(at, 3).data().toString(), "rotor");
    }
    varn::logger::close();
    // Re-opening the logger on the same directory gives the next viewer a replay of the lines
    // written before.
    varn::logger::init(dir.path(), 10, varn::logger::MB, 5);
    viewer again;
    ASSERT_TRUE(varn::test::wait_until([&] { return again.texts().contains("first line"); }, 60000));
    const auto t = again.texts();
    // Newest on top: the replay sent the older line first.
    EXPECT_LT(t.indexOf("second line"), t.indexOf("first line"));
    varn::logger::close();
}

} // namespace
