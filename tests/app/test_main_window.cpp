/*
 * Tests the main window inside private settings, using the test tool plug-ins from the build's
 * tools folder. They cover the order of the Tools menu, the naming and removal of tool docks,
 * tools that give no dock, the workspace file written on close and read on construction, devices
 * and layout coming back, and open, save and new workspace. Modal dialogs are answered through
 * scripted_modal, and log lines are read from the data directory's logs folder.
 */
#include "app_fixtures.h"

#include "app/config_dock.h"
#include "app/log_dock.h"
#include "app/main_window.h"

#include "tools/common/tool_dock.h"

#include "core/data_model.h"
#include "core/device.h"

#include "support/scripted_modal.h"
#include "support/time_limit.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using varn::gui::modal;
using varn::test::data_directory;

std::unique_ptr<main_window> make_window()
{
    // Building the window loads the default workspace of the current private settings, as the
    // round-trip tests rely on.
    auto w = std::make_unique<main_window>(nullptr, QStringLiteral(VARN_TEST_TOOLS_DIR));
    w->show();
    return w;
}

QLineEdit* view_of(QDockWidget* dock)
{
    // The test tool's dock names its line edit "view"; this returns nullptr for a dock without
    // one.
    return dock->findChild<QLineEdit*>(QStringLiteral("view"));
}

tool_dock* dock_named(const main_window& w, const QString& name)
{
    // Linear search by object name; nullptr when no tool dock has that name.
    for (tool_dock* d : w.tool_docks())
        if (d->objectName() == name)
            return d;
    return nullptr;
}

QStringList log_of(const varn::test::private_settings& s)
{
    // Calls wait_for_log before reading the log files under the data directory.
    varn::test::wait_for_log();
    return varn::test::log_lines(data_directory(s) + QStringLiteral("/logs"));
}

TEST(main_window, lists_tools_by_priority_with_ties_in_folder_order_and_skips_other_files)
{
    varn::test::private_settings settings;
    auto w = make_window();
    QStringList ties;
    // The two plug-ins whose names begin with "tool_tenth" tie in priority, so their expected
    // order is the order in which the folder lists them.
    for (const QString& file : varn::test::listed_tools(VARN_TEST_TOOLS_DIR))
        if (file.startsWith(QLatin1String("tool_tenth")))
            ties << QFileInfo(file).baseName();
    ASSERT_EQ(ties.size(), 2);
    // Only tool plug-ins give entries; the other files in the folder are skipped.
    const QStringList expected{ties[0], ties[1], "tool_four", "tool_twelve", "tool_null"};

    QStringList types, names;
    for (QAction* a : w->tools_button()->menu()->actions()) {
        types << a->data().toString();
        names << a->text();
    }
    EXPECT_EQ(types, expected) << "the device plug-in and the text file give no entry";
    // Menu text is the test tool's name, which is its type followed by " tool".
    EXPECT_EQ(names.first(), ties[0] + " tool");
    EXPECT_EQ(w->tools_button()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(w->windowTitle(), "VARN v2.32.1 build 198");
}

// The menu entry chosen while the button's menu is open, as a user does.
void choose_from_tools_menu(main_window& w, const QString& type)
{
    // An InstantPopup button runs its menu in a nested event loop, so mouseClick does not return
    // until the menu closes; this timer runs inside that loop and picks the entry.
    QTimer pick;
    pick.setInterval(10);
    QObject::connect(&pick, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopping first makes the pick happen once, and the stopped timer also tells the caller
        // that the pick is done.
        pick.stop();
        for (QAction* a : menu->actions())
            if (a->data().toString() == type)
                a->trigger();
        // Closing the menu ends the nested loop and lets mouseClick return.
        menu->close();
    });
    pick.start();
    QTest::mouseClick(w.tools_button(), Qt::LeftButton);
    ASSERT_TRUE(varn::test::wait_until([&] { return !pick.isActive(); }, 10000));
}

TEST(main_window, each_choice_of_a_tool_opens_a_dock_with_a_name_of_its_own)
{
    varn::test::private_settings settings;
    auto w = make_window();
    choose_from_tools_menu(*w, "tool_four");
    // Choosing the same type twice must give two docks, each with its own UUID name.
    choose_from_tools_menu(*w, "tool_four");
    ASSERT_EQ(w->tool_docks().size(), 2u);
    const QRegularExpression braced_uuid("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    QStringList names;
    for (tool_dock* d : w->tool_docks()) {
        names << d->objectName();
        EXPECT_TRUE(braced_uuid.match(d->objectName()).hasMatch()) << d->objectName().toStdString();
        EXPECT_EQ(d->type(), "tool_four");
        // New tool docks open floating.
        EXPECT_TRUE(d->isFloating());
    }
    EXPECT_NE(names[0], names[1]);

    // A closed tool dock goes, and the window forgets it.
    QPointer<tool_dock> first = *w->tool_docks().begin();
    first->close();
    // Runs the deferred deletion queued by the dock's close event, so the QPointer turns null.
    varn::test::settle_events();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(w->tool_docks().size(), 1u);
}

TEST(main_window, a_tool_that_gives_no_dock_opens_nothing_and_is_logged)
{
    varn::test::private_settings settings;
    auto w = make_window();
    EXPECT_EQ(w->create_tool_dock("tool_null"), nullptr);
    // Both a plug-in that returns nullptr and an unknown type give no dock.
    EXPECT_EQ(w->create_tool_dock("no such tool"), nullptr);
    EXPECT_TRUE(w->tool_docks().empty());

    // Also while a workspace loads: the others still come back.
    const QString file = settings.folder() + "/null.varn";
    ASSERT_TRUE(varn::test::write_file(file, "<varn><tools><tool name=\"{n}\" type=\"tool_null\"/>"
                                             "<tool name=\"{f}\" type=\"tool_four\"/></tools></varn>"));
    ASSERT_TRUE(w->load_workspace_file(file));
    ASSERT_EQ(w->tool_docks().size(), 1u);
    EXPECT_EQ((*w->tool_docks().begin())->objectName(), "{f}");
    // Two error lines name tool_null: one from the direct call above and one from loading the
    // file.
    EXPECT_EQ(log_of(settings).filter("[ERROR]::").filter("[varn]::").filter("tool_null").size(), 2);
}

TEST(main_window, first_start_shows_no_dock_and_the_close_writes_the_workspace_frame)
{
    varn::test::private_settings settings;
    auto w = make_window();
    EXPECT_TRUE(w->configuration()->isHidden());
    EXPECT_TRUE(w->log()->isHidden());
    // These fixed object names are what the saved layout uses to find the config and log docks.
    EXPECT_EQ(w->configuration()->objectName(), "config");
    EXPECT_EQ(w->log()->objectName(), "log");
    EXPECT_TRUE(w->configuration()->windowTitle().isEmpty());
    EXPECT_TRUE(w->log()->windowTitle().isEmpty());
    EXPECT_EQ(w->workspace_path(), data_directory(settings) + "/workspace.varn");
    // The default workspace file is written only when the window closes.
    EXPECT_FALSE(QFile::exists(w->workspace_path()));
    w->close();

    const QByteArray text = varn::test::read_file(w->workspace_path());
    EXPECT_TRUE(text.startsWith("<varn ")) << "no XML declaration";
    EXPECT_TRUE(text.contains("\n<config")) << "each element on a line of its own";
    const QDomElement root = varn::test::parse_root(text);
    EXPECT_EQ(root.tagName(), "varn");
    // The root records the program's version and build, next to the window geometry and dock
    // state.
    EXPECT_EQ(root.attribute("version"), "2.32.1");
    EXPECT_EQ(root.attribute("build"), "198");
    EXPECT_FALSE(root.attribute("geometry").isEmpty());
    EXPECT_FALSE(root.attribute("state").isEmpty());
    // The config element comes before tools.
    EXPECT_EQ(root.firstChildElement().tagName(), "config");
    EXPECT_EQ(root.firstChildElement("config").attribute("name"), "config");
    EXPECT_EQ(root.firstChildElement().nextSiblingElement().tagName(), "tools");

    const QStringList log = log_of(settings);
    EXPECT_EQ(log.filter("::[varn]::VARN v2.32.1 build 198 is started").size(), 1);
}

TEST(main_window, workspace_round_trip_brings_back_tools_their_views_and_the_layout)
{
    varn::test::private_settings settings;
    QString pinned_name, floating_name;
    {
        auto w = make_window();
        auto* pinned = static_cast<tool_dock*>(w->create_tool_dock("tool_four"));
        auto* floating = static_cast<tool_dock*>(w->create_tool_dock("tool_four"));
        ASSERT_TRUE(pinned && floating);
        view_of(pinned)->setText("pinned view");
        view_of(floating)->setText("floating view");
        // Pinning docks the first dock, so the restored layout must show it docked while the other
        // stays floating.
        pinned->pin(true);
        w->log()->show();
        pinned_name = pinned->objectName();
        floating_name = floating->objectName();
        // Close writes the workspace; leaving the scope destroys this window, and the next
        // make_window reads the file back.
        w->close();
        const QDomElement tools = varn::test::parse_root(varn::test::read_file(w->workspace_path()))
                                      .firstChildElement("tools");
        int n = 0;
        // Each tool element holds the type attribute and the element its view wrote.
        for (auto t = tools.firstChildElement("tool"); !t.isNull(); t = t.nextSiblingElement("tool"), ++n) {
            EXPECT_EQ(t.attribute("type"), "tool_four");
            EXPECT_FALSE(t.firstChildElement("tool_four").isNull());
        }
        EXPECT_EQ(n, 2);
    }
    auto w = make_window();
    ASSERT_EQ(w->tool_docks().size(), 2u);
    tool_dock* pinned = dock_named(*w, pinned_name);
    tool_dock* floating = dock_named(*w, floating_name);
    ASSERT_TRUE(pinned && floating);
    EXPECT_EQ(view_of(pinned)->text(), "pinned view");
    EXPECT_EQ(view_of(floating)->text(), "floating view");
    EXPECT_FALSE(pinned->isFloating()) << "the dock layout is restored";
    EXPECT_TRUE(floating->isFloating());
    EXPECT_FALSE(w->log()->isHidden());
    EXPECT_TRUE(w->configuration()->isHidden());
}

// A comparable snapshot of one device; the defaulted == serves EXPECT_EQ and operator<< lets gtest
// print mismatches.
struct device_state
{
    QString type, id;
    double rate;
    int channels;
    bool running;
    bool operator==(const device_state&) const = default;
};

std::ostream& operator<<(std::ostream& out, const device_state& d)
{
    return out << d.type.toStdString() << "[" << d.id.toStdString() << "] " << d.rate << " Hz, " << d.channels
               << " channels, " << (d.running ? "running" : "stopped");
}

std::vector<device_state> devices_of(const main_window& w)
{
    std::vector<device_state> devices;
    // Only top-level rows of the model that are devices are collected; other nodes are skipped.
    for (int row = 0; row < w.model()->rowCount(); ++row) {
        auto* d = qobject_cast<varn::device*>(w.model()->node(w.model()->index(row, 0)));
        if (d)
            devices.push_back({d->device_type(), d->id(), d->rate(), d->count_ai(), d->is_running()});
    }
    return devices;
}

TEST(main_window, devices_come_back_as_they_were_at_the_close)
{
    // Each pass uses fresh private settings, so the running and the stopped device are tested
    // separately.
    for (const bool running : {true, false}) {
        varn::test::private_settings settings;
        const QString file = data_directory(settings) + "/workspace.varn";
        // The file is written before the window exists so construction loads it; %1 sets
        // is_running to 1 or 0.
        ASSERT_TRUE(varn::test::write_file(
            file, QStringLiteral("<varn><config name=\"config\"><devices>"
                                 "<device node=\"varn::device\" type=\"generator\" id=\"g\" rate=\"1000\" "
                                 "count_ai=\"3\" is_running=\"%1\"/></devices></config><tools/></varn>")
                      .arg(running ? 1 : 0)
                      .toUtf8()));
        const std::vector<device_state> expected{{"generator", "g", 1000.0, 3, running}};
        {
            auto w = make_window();
            ASSERT_EQ(devices_of(*w), expected);
            if (running) {
                auto* d = qobject_cast<varn::device*>(w->model()->node(w->model()->index(0, 0)));
                // A device restored as running must actually deliver data blocks, not just report
                // that it runs.
                EXPECT_TRUE(varn::test::wait_until([&] { return d->received_count() > 0; }, 30000))
                    << "blocks flow";
            }
            // Closing rewrites the workspace from the live state, which the second window must
            // read back unchanged.
            w->close();
        }
        auto w = make_window();
        EXPECT_EQ(devices_of(*w), expected);
    }
}

TEST(main_window, unknown_tools_are_skipped_and_the_frame_is_read_whatever_its_root)
{
    varn::test::private_settings settings;
    auto w = make_window();
    const QSize size = w->size();
    const QString file = settings.folder() + "/other.varn";
    // The root is not "varn" and has no geometry; one tool has an unknown type, and a second
    // "tools" element follows the first.
    ASSERT_TRUE(varn::test::write_file(file, "<other version=\"x\" build=\"y\"><tools>"
                                             "<tool name=\"{gone}\" type=\"removed_tool\"/>"
                                             "<tool name=\"{kept}\" type=\"tool_twelve\"><tool_twelve text=\"t\"/></tool>"
                                             "</tools><tools><tool name=\"{second}\" type=\"tool_four\"/></tools>"
                                             "</other>"));
    ASSERT_TRUE(w->load_workspace_file(file));
    ASSERT_EQ(w->tool_docks().size(), 1u) << "only the first \"tools\" is read";
    EXPECT_EQ((*w->tool_docks().begin())->objectName(), "{kept}");
    EXPECT_EQ(view_of(*w->tool_docks().begin())->text(), "t");
    // Without a geometry attribute the window keeps its size.
    EXPECT_EQ(w->size(), size) << "no geometry, no change";
}

TEST(main_window, new_workspace_removes_tools_and_hides_the_fixed_docks)
{
    varn::test::private_settings settings;
    auto w = make_window();
    QPointer<QDockWidget> dock = w->create_tool_dock("tool_twelve");
    w->configuration()->show();
    w->log()->show();
    const QSize size = w->size();
    // Tool docks are deleted later, so events are settled before checking that the QPointer turned
    // null.
    w->new_workspace();
    varn::test::settle_events();
    EXPECT_TRUE(dock.isNull());
    EXPECT_TRUE(w->tool_docks().empty());
    EXPECT_TRUE(w->configuration()->isHidden());
    EXPECT_TRUE(w->log()->isHidden());
    EXPECT_EQ(w->size(), size);
}

TEST(main_window, open_reads_first_and_keeps_the_workspace_when_the_file_is_unusable)
{
    varn::test::private_settings settings;
    auto w = make_window();
    QPointer<QDockWidget> dock = w->create_tool_dock("tool_twelve");
    const QString bad = settings.folder() + "/bad.varn";
    // Truncated XML that cannot be parsed.
    ASSERT_TRUE(varn::test::write_file(bad, "<varn><tools><tool type=\"tool_four\""));
    {
        varn::test::scripted_modal user;
        // First the file dialog gets the path, then the error box is dismissed with Ok.
        user.then(modal::answer::path(bad)).then(modal::answer::pressed(QMessageBox::Ok));
        w->open_workspace();
        ASSERT_EQ(user.requests().size(), 2u);
        EXPECT_EQ(user.requests()[0].kind, modal::kind::open_file);
        EXPECT_EQ(user.requests()[0].title, "Select workspace file");
        EXPECT_EQ(user.requests()[0].filter, "Zandrel worspace files (*.varn)");
        EXPECT_EQ(user.requests()[1].icon, QMessageBox::Critical);
        EXPECT_TRUE(user.requests()[1].text.contains(bad));
    }
    varn::test::settle_events();
    EXPECT_FALSE(dock.isNull()) << "the workspace is kept";
    EXPECT_EQ(w->tool_docks().size(), 1u);
    // A failed open stores no workspace_path.
    EXPECT_FALSE(QSettings("Zandrel", "varn").contains("workspace_path"));

    // A good file replaces the workspace, even one naming the dock that is
    // open now: the restored layout finds the new dock, not the dying one.
    const QString good = settings.folder() + "/good.varn";
    // The dock is docked only while the file is written, so the saved layout has it docked and the
    // floating state now differs from the file.
    dock->setFloating(false);
    ASSERT_TRUE(w->write_workspace_file(good));
    dock->setFloating(true);
    const QString name = dock->objectName();
    {
        varn::test::scripted_modal user;
        user.then(modal::answer::path(good));
        w->open_workspace();
    }
    ASSERT_EQ(w->tool_docks().size(), 1u);
    tool_dock* reopened = *w->tool_docks().begin();
    EXPECT_NE(reopened, dock.data());
    EXPECT_EQ(reopened->objectName(), name);
    // Docked after loading, so the layout was applied to the new dock that shares the old one's
    // name.
    EXPECT_FALSE(reopened->isFloating());
    varn::test::settle_events();
    // The replaced dock is deleted only after events are processed.
    EXPECT_TRUE(dock.isNull());
    EXPECT_EQ(QSettings("Zandrel", "varn").value("workspace_path").toString(), good);
}

TEST(main_window, a_failed_save_is_reported_and_its_path_not_stored)
{
    varn::test::private_settings settings;
    auto w = make_window();
    // Saving fails because the folder does not exist.
    const QString unwritable = settings.folder() + "/no such folder/w.varn";
    {
        varn::test::scripted_modal user;
        user.then(modal::answer::path(unwritable)).then(modal::answer::pressed(QMessageBox::Ok));
        w->save_workspace();
        ASSERT_EQ(user.requests().size(), 2u);
        EXPECT_EQ(user.requests()[0].kind, modal::kind::save_file);
        EXPECT_EQ(user.requests()[0].title, "Saving workspace file");
        EXPECT_EQ(user.requests()[1].icon, QMessageBox::Critical);
    }
    // A failed save stores no workspace_path, just as a failed open does.
    EXPECT_FALSE(QSettings("Zandrel", "varn").contains("workspace_path"));

    const QString saved = settings.folder() + "/saved.varn";
    {
        varn::test::scripted_modal user;
        user.then(modal::answer::path(saved));
        w->save_workspace();
    }
    EXPECT_EQ(varn::test::parse_root(varn::test::read_file(saved)).tagName(), "varn");
    // A successful save writes a "varn" root and stores its path.
    EXPECT_EQ(QSettings("Zandrel", "varn").value("workspace_path").toString(), saved);
}

TEST(main_window, an_unloadable_default_workspace_is_kept_aside_before_the_close_overwrites_it)
{
    varn::test::private_settings settings;
    const QString file = data_directory(settings) + "/workspace.varn";
    const QByteArray broken = "<varn><config name=\"config\"><devices><device type=\"generator\"";
    ASSERT_TRUE(varn::test::write_file(file, broken));
    auto w = make_window();
    // Constructing the window already copied the unreadable default file to ".bak" and logged one
    // error naming it.
    EXPECT_EQ(varn::test::read_file(file + ".bak"), broken);
    EXPECT_EQ(log_of(settings).filter("[ERROR]::").filter(file).size(), 1);
    w->close();
    EXPECT_EQ(varn::test::parse_root(varn::test::read_file(file)).tagName(), "varn");
    // The close overwrites the default file with a valid workspace, while the ".bak" copy keeps
    // the broken content.
    EXPECT_EQ(varn::test::read_file(file + ".bak"), broken);
}

} // namespace
