/*
 * Tests the options dialog and its pages against isolated settings and a unit file in the data
 * directory. Adding a page restores it from QSettings or the file. That puts the values in force
 * in process-wide state: the script engine's import paths, the recording chart's caching depth and
 * cache path, and analog_data's unit list. The fixture adds four pages in a fixed order, with
 * Units last, and its helpers click dialog buttons or trigger page actions by their text.
 * scripted_modal queues the answers to file and directory requests and records each request for
 * checking.
 */
#include "core/analog_data.h"
#include "gui/data_directory.h"
#include "gui/options/dialog.h"
#include "gui/options/player/widget.h"
#include "gui/options/scr/widget.h"
#include "gui/options/units/widget.h"
#include "gui/recorder/chart/chart.h"
#include "script/engine.h"

#include "support/private_settings.h"
#include "support/scripted_modal.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

using varn::gui::modal;
namespace options = varn::gui::options;
using recording = varn::gui::recorder::chart::chart;

// An unreadable file yields the marker text rather than empty data, so a test can tell a missing
// file from an empty one.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A failed ASSERT here only returns from this helper; the calling test records the failure and
    // goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A page that counts its restores: a second stands for the main window's
// "Languages" page, which the program adds between Scripts and Player.
class counting_page : public options::group
{
public:
    int restores = 0;
    void apply() override {}
    void discard() override {}
    void restore(QSettings*) override { ++restores; }
};

struct options_fixture : ::testing::Test
{
    // Declared first, so it is destroyed last, after the parent has deleted the dialog.
    varn::test::private_settings settings;
    QWidget parent;
    options::dialog* dialog = nullptr;
    options::units::widget* units = nullptr;

    QString unit_file() const { return varn::gui::data_directory() + "/current.varn-units"; }

    void add_pages()
    {
        // The dialog is owned by parent and deleted with it; dialog and units stay null until this
        // runs.
        dialog = new options::dialog(&parent);
        dialog->add_options_widget("Scripts", new options::scr::widget);
        dialog->add_options_widget("Languages", new counting_page);
        dialog->add_options_widget("Player", new options::player::widget);
        units = new options::units::widget;
        dialog->add_options_widget("Units", units);
    }

    QListWidget* unit_list() const { return units->findChild<QListWidget*>(); }

    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < unit_list()->count(); ++i)
            out << unit_list()->item(i)->text();
        return out;
    }

    // Clicks the first push button whose text matches exactly, and fails the test if none does.
    void press(const char* text)
    {
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text))
                return b->click();
        FAIL() << "no button " << text;
    }

    void trigger(QWidget* page, const char* text)
    {
        for (auto* a : page->findChildren<QAction*>())
            if (a->text() == QLatin1String(text))
                return a->trigger();
        FAIL() << "no action " << text;
    }
};

TEST_F(options_fixture, adding_the_pages_puts_the_stored_settings_in_force)
{
    {
        // Scoped so the QSettings object is gone before the pages read the same keys.
        QSettings s;
        s.setValue("options/script/paths", QStringList{"/opt/scripts", "/home/me/py"});
        s.setValue("options/player/cache_path", "/var/cache/varn");
        s.setValue("options/player/caching_depth", 150);
    }
    write(unit_file(), "mm/s\ng\n\xc2\xb5m\n");
    // Set to a value the restore must overwrite, so the check below proves the restore ran.
    recording::caching_depth = 10;

    add_pages();
    EXPECT_EQ(varn::scr::engine::import_paths, (QList<QString>{"/opt/scripts", "/home/me/py"}));
    // The stored 150 is expected to come back as 100.
    EXPECT_EQ(recording::caching_depth, 100);
    EXPECT_EQ(recording::cache_path, "/var/cache/varn");
    const QStringList three{"mm/s", "g", QString::fromUtf8("\xc2\xb5m")};
    EXPECT_EQ(varn::analog_data::units, three);
    EXPECT_EQ(listed(), three); // restored once only: Units is added last
    auto* names = dialog->findChild<QListWidget*>();
    EXPECT_EQ(names->currentItem()->text(), "Units");
    EXPECT_EQ(dialog->windowTitle(), "Options");
}

TEST_F(options_fixture, a_missing_depth_restores_zero)
{
    recording::caching_depth = 10;
    add_pages();
    EXPECT_EQ(recording::caching_depth, 0);
    EXPECT_EQ(varn::scr::engine::import_paths, QList<QString>{});
}

TEST_F(options_fixture, unit_file_format_round_trips_through_apply_and_restore)
{
    struct { QByteArray file; QStringList units; } cases[] = {
        {"a\nb", {"a", "b"}},                // last line without a line end
        {"a\n\nb\n", {"a", "", "b"}},        // an empty inner line
        {"a\r\nb\r\n", {"a", "b"}},          // CRLF line ends
        {"", {}},
    };
    for (const auto& c : cases) {
        // Each case writes the same file path afresh, so no case sees the previous one's content.
        const QString path = settings.folder() + "/case.varn-units";
        write(path, c.file);
        EXPECT_EQ(options::units::widget::read_units(path), c.units) << c.file.constData();
    }
    // A file that does not exist reads as an empty list, like an empty file.
    EXPECT_EQ(options::units::widget::read_units(settings.folder() + "/none"), QStringList{});

    write(unit_file(), "x\ny\n");
    add_pages();
    // Clearing the list and applying must write an empty file, not a missing one, and must empty
    // the global unit list.
    unit_list()->clear();
    press("Apply");
    EXPECT_EQ(read(unit_file()), QByteArray());
    EXPECT_TRUE(varn::analog_data::units.isEmpty());
}

TEST_F(options_fixture, import_export_cancel_and_escape)
{
    write(unit_file(), "mm/s\n");
    add_pages();
    const QString exported = settings.folder() + "/out.varn-units";
    {
        varn::test::scripted_modal user;
        user.then(modal::answer::path(exported));
        // This edit is not applied, yet Export writes it: the export takes the list as shown.
        unit_list()->item(0)->setText(QString::fromUtf8("\xc2\xb5m"));
        trigger(units, "Export");
        EXPECT_EQ(user.requests()[0].title, "Export vanr-units file");
        EXPECT_EQ(user.requests()[0].filter, "varn-units file (*.varn-units)");
    }
    EXPECT_EQ(read(exported), "\xc2\xb5m\n"); // unapplied edits exported
    EXPECT_EQ(QSettings().value("options/units/last_path").toString(), exported);

    {
        varn::test::scripted_modal user;
        user.then(modal::answer::cancel());
        trigger(units, "Import");
        EXPECT_EQ(user.requests()[0].title, "Import vanr-units file");
        // The import request starts at the path last exported, as stored under
        // options/units/last_path.
        EXPECT_EQ(user.requests()[0].value, exported);
    }
    EXPECT_EQ(listed(), QStringList{}); // a cancelled import empties the list
    // Cancel drops the emptied list and reads the unit file back, which still holds the one
    // applied unit.
    press("Cancel");
    EXPECT_EQ(listed(), QStringList{"mm/s"}); // back from the unit file

    {
        varn::test::scripted_modal user;
        user.then(modal::answer::path(exported));
        trigger(units, "Import");
    }
    EXPECT_EQ(listed(), QStringList{QString::fromUtf8("\xc2\xb5m")});
    press("Apply");
    press("Cancel");
    EXPECT_EQ(listed(), QStringList{QString::fromUtf8("\xc2\xb5m")}); // Cancel after Apply keeps it
    EXPECT_EQ(varn::analog_data::units, QStringList{QString::fromUtf8("\xc2\xb5m")});

    // Escape rejects without discarding: the edit waits for the next Ok.
    dialog->show();
    trigger(units, "Add new path");
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(listed().size(), 2);
    dialog->show();
    press("Ok");
    EXPECT_EQ(varn::analog_data::units, (QStringList{QString::fromUtf8("\xc2\xb5m"), "unit"}));
    EXPECT_EQ(read(unit_file()), "\xc2\xb5m\nunit\n");
}

TEST_F(options_fixture, the_same_directory_added_twice_is_applied_twice)
{
    add_pages();
    auto* scripts = dialog->findChild<options::scr::widget*>();
    {
        varn::test::scripted_modal user;
        // Three answers are queued in order: the same directory twice, then a cancel that adds
        // nothing.
        user.then(modal::answer::path("/opt/py")).then(modal::answer::path("/opt/py")).then(modal::answer::cancel());
        trigger(scripts, "Add new path");
        trigger(scripts, "Add new path");
        trigger(scripts, "Add new path");
        EXPECT_EQ(user.requests()[0].title, "Select import direcotry");
        EXPECT_EQ(user.requests()[0].kind, modal::kind::existing_directory);
    }
    press("Apply");
    // Duplicates are kept both in force and in the stored list.
    EXPECT_EQ(varn::scr::engine::import_paths, (QList<QString>{"/opt/py", "/opt/py"}));
    EXPECT_EQ(QSettings().value("options/script/paths").toStringList(), (QStringList{"/opt/py", "/opt/py"}));
}

TEST_F(options_fixture, the_dialog_centres_on_its_parent_rounding_halves_away_from_zero)
{
    add_pages();
    // Case one: parent (100,100,800,600) has centre (499,399), and taking half of 400x600 off it
    // gives (299,99).
    struct { QRect parent; QSize size; QPoint top_left; } cases[] = {
        {{100, 100, 800, 600}, {400, 600}, {299, 99}},  // centre (499, 399)
        {{0, 0, 801, 601}, {401, 301}, {199, 149}},     // 200.5 -> 201, 150.5 -> 151
        {{-300, -200, 200, 100}, {101, 51}, {-251, -176}}, // centre (-200, -150)
    };
    for (const auto& c : cases) {
        parent.setGeometry(c.parent);
        dialog->setFixedSize(c.size);
        dialog->show();
        EXPECT_EQ(dialog->pos(), c.top_left) << c.parent.x() << "," << c.parent.width();
        dialog->hide();
    }
}

TEST(options_data_directory, is_made_with_its_parents_under_the_generic_data_location)
{
    varn::test::private_settings settings;
    const QString dir = varn::gui::data_directory();
    // The directory sits under the private data location and must exist after the call, parents
    // included.
    EXPECT_EQ(dir, settings.data() + "/Zandrel/varn");
    EXPECT_TRUE(QDir(dir).exists());
}

} // namespace
