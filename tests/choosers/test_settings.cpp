/*
 * Tests the settings table that `settings_table` builds from a JSON description, where each key's
 * prefix sets row order and each row object sets the editor kind. The tests type or click in
 * editors and check the edits recorded through `set_parameter`, and cover number formatting and
 * clamping, the scroll position across rebuilds, deferred refreshes, merging of descriptions with
 * `union_` and `cross`, list selection, the model registry, read-only rows, in-place updates,
 * colour, source and device rows, and a seeded random run.
 */
#include "settings_table.h"
#include "tree_fixture.h"

#include "core/analog_data.h"
#include "gui/color_box.h"
#include "gui/source_selector.h"
#include "gui/view/model_registry.h"
#include "support/log_capture.h"
#include "support/scripted_modal.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringListModel>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <cmath>
#include <memory>
#include <optional>

namespace varn::test {
namespace {

using gui::view::settings;

// Types `text` into a line edit as the user would and finishes the edit.
void type_into(QLineEdit* edit, const QString& text)
{
    // Clearing first makes the typed text replace the shown value; Return ends the edit, which is
    // what makes the table report it.
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(settings_table, rows_follow_the_key_prefix_and_edits_report_the_name_without_it)
{
    settings_table t(nullptr, json(R"({"20_b": {"type": "text", "label": "B", "value": "b"},
                                       "10_a": {"type": "text", "label": "A", "value": "a"},
                                       "15_c": {"type": "text", "label": "C", "value": "c"},
                                       "12_unit": {"type": "text", "label": "U", "value": "V"},
                                       "ab": {"type": "text", "label": "short", "value": "s"}})"));
    ASSERT_EQ(t.rowCount(), 5);
    QStringList labels;
    for (int r = 0; r < t.rowCount(); ++r)
        labels << t.item(r, 0)->text();
    EXPECT_EQ(labels, (QStringList{"A", "U", "C", "B", "short"}));
    // The label cell has no flags, so it can't be selected or edited.
    EXPECT_EQ(t.item(0, 0)->flags(), Qt::NoItemFlags);

    type_into(t.editor_as<QLineEdit>(1), QStringLiteral("mV"));
    type_into(t.editor_as<QLineEdit>(4), QStringLiteral("t"));
    ASSERT_EQ(t.edits.size(), 2u);
    EXPECT_EQ(t.edits[0], (std::pair<QString, QVariant>{"unit", QStringLiteral("mV")}));
    EXPECT_EQ(t.edits[1], (std::pair<QString, QVariant>{"ab", QStringLiteral("t")}));
}

TEST(settings_table, get_double_text_follows_precision_or_magnitude)
{
    const struct
    {
        QJsonValue value, prec;
        const char* text;
    } cases[] = {
        {0.5, {}, "0.500000"},           {12345.6, {}, "12345.6"},   {100000, {}, "100000"},
        {-5, {}, "-5.00000"},            {99.99, {}, "99.9900"},     {1234.5678, 2, "1234.57"},
        {0.5, 2, "0.50"},                {QJsonValue::Null, 2, ""},  {QJsonValue::Null, {}, ""},
        {QStringLiteral("12"), {}, ""},  {true, {}, ""},             {3, 0, "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::get_double_text(c.value, c.prec), QString::fromLatin1(c.text))
            << c.value.toVariant().toString().toStdString();
}

TEST(settings_table, number_field_reports_clamped_changed_numbers_only)
{
    const struct
    {
        const char* row;
        const char* typed;
        std::optional<double> reported;
    } cases[] = {
        {R"({"type": "double", "value": 5, "max": 500})", "1e3", 500.0},
        {R"({"type": "double", "value": 5, "min": 0})", "-3", 0.0},
        {R"({"type": "double", "value": 5})", "-3.25", -3.25},
        {R"({"type": "double", "value": 5})", "abc", std::nullopt},
        {R"({"type": "double", "value": 5})", "1,5", std::nullopt},
        {R"({"type": "double", "value": 5})", "5.000", std::nullopt},
        {R"({"type": "double", "value": 5, "max": 5})", "9", std::nullopt},
        // A merged row whose objects differ: no value, current value 0.
        {R"({"type": "double"})", "0", std::nullopt},
        {R"({"type": "double"})", "7", 7.0},
        {R"({"type": "mydouble", "value": 1})", "2", 2.0},
    };
    for (const auto& c : cases) {
        // The key's prefix "10_" is dropped, so edits arrive as "gain".
        settings_table t(nullptr, QJsonObject{{"10_gain", json(c.row)}});
        auto* edit = t.editor_as<QLineEdit>(0);
        ASSERT_NE(edit, nullptr) << c.row;
        const QString shown = edit->text();
        type_into(edit, QString::fromLatin1(c.typed));
        if (c.reported) {
            ASSERT_EQ(t.edits.size(), 1u) << c.row << " " << c.typed;
            EXPECT_EQ(t.edits[0].first, QStringLiteral("gain"));
            EXPECT_EQ(t.edits[0].second.toDouble(), *c.reported);
        } else {
            EXPECT_TRUE(t.edits.empty()) << c.row << " " << c.typed;
        }
        // The field shows the row's value again after the refresh.
        EXPECT_EQ(t.editor_as<QLineEdit>(0)->text(), shown) << c.row << " " << c.typed;
    }
}

TEST(settings_table, the_scroll_position_survives_every_edit)
{
    QJsonObject d;
    for (int i = 10; i < 50; ++i)
        d[QStringLiteral("%1_p").arg(i)] = json(R"({"type": "double", "value": 1})");
    d["50_list"] = json(R"({"type": "combobox", "value": 0, "items": ["x", "y"]})");
    settings_table t(nullptr, d);
    t.resize(300, 200);
    t.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
    t.verticalScrollBar()->setValue(12);

    type_into(t.editor_as<QLineEdit>(20), QStringLiteral("2"));
    EXPECT_EQ(t.edits.size(), 1u);
    EXPECT_EQ(t.verticalScrollBar()->value(), 12);

    const int before = t.refreshes;
    // A list edit reports its index (1) and asks for a refresh that runs later from the event
    // loop; the wait allows up to 2000 ms for that refresh to run.
    t.editor_as<QComboBox>(40)->setCurrentIndex(1);
    // The list's refresh is posted, not run inside its own signal.
    EXPECT_EQ(t.refreshes, before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.refreshes == before + 1; }, 2000));
    EXPECT_EQ(t.verticalScrollBar()->value(), 12);
    ASSERT_EQ(t.edits.size(), 2u);
    EXPECT_EQ(t.edits[1].second, QVariant(1));
}

TEST(settings_table, a_refresh_asked_for_during_a_report_rebuilds_nothing)
{
    settings_table t(nullptr, json(R"({"10_a": {"type": "text", "value": "a"}})"));
    QWidget* during = nullptr;
    // The report handler changes the description and asks for a refresh while the line edit's
    // report is still running. The editor seen inside the handler is still the old one; only after
    // the report returns is it replaced by one that shows "b".
    t.on_edit = [&](const QString&, const QVariant& v) {
        t.description["10_a"] = QJsonObject{{"type", "text"}, {"value", v.toString()}};
        t.refresh_view();
        during = t.editor(0);
    };
    auto* before = t.editor(0);
    type_into(t.editor_as<QLineEdit>(0), QStringLiteral("b"));
    EXPECT_EQ(during, before);
    EXPECT_NE(t.editor(0), before);
    EXPECT_EQ(t.editor_as<QLineEdit>(0)->text(), QStringLiteral("b"));
}

TEST(settings_table, merges_keep_what_every_object_shares)
{
    settings_table t;
    const struct
    {
        const char *a, *b, *merged;
    } cases[] = {
        {R"({"type":"double","label":"A","value":1,"min":0,"max":10,"prec":2})",
         R"({"type":"double","label":"B","value":2,"min":-5,"max":5,"prec":3})",
         R"({"type":"double","label":"A","min":0,"max":5,"prec":3})"},
        {R"({"type":"double","value":1,"max":10})", R"({"type":"double","value":1,"min":2})",
         R"({"type":"double","value":1,"min":2,"max":10})"},
        {R"({"type":"combobox","value":1,"items":["a","b"],"editable":true})",
         R"({"type":"combobox","value":0,"items":["a","b"]})", R"({"type":"combobox","value":-1,"items":["a","b"]})"},
        {R"({"type":"combobox","value":1,"items":["a","b"],"data":3})",
         R"({"type":"combobox","value":1,"items":["a","c"],"data":3})", R"({"type":"combobox","value":1,"data":3})"},
        {R"({"type":"checkbox","label":"on","value":true})", R"({"type":"text","value":"x"})", "{}"},
        {R"({"type":"checkbox","value":true})", R"({"type":"checkbox","value":false})", R"({"type":"checkbox"})"},
        {R"({"label":"ro","value":3,"to_double":true,"apply_button":true})", R"({"value":3})",
         R"({"label":"ro","value":3})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.union_(json(c.a), json(c.b)), json(c.merged)) << c.a << " + " << c.b;

    // `cross` keeps only the keys both descriptions have and merges each pair, so "20_only_a" and
    // "30_only_b" vanish.
    const auto crossed = t.cross(QJsonObject{{"10_a", json(cases[5].a)}, {"20_only_a", json("{}")}},
                                 QJsonObject{{"10_a", json(cases[5].b)}, {"30_only_b", json("{}")}});
    EXPECT_EQ(crossed, (QJsonObject{{"10_a", json(cases[5].merged)}}));
}

TEST(settings_table, merged_blank_row_and_checkbox_render_as_the_merge_says)
{
    // An empty row object gets a blank label with no text in either column; a checkbox with no
    // value, as a merge leaves it, is shown partly checked.
    settings_table t(nullptr, QJsonObject{{"10_mixed", QJsonObject{}},
                                          {"20_on", json(R"({"type":"checkbox"})")}});
    auto* blank = t.editor_as<QLabel>(0);
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->text().isEmpty());
    EXPECT_TRUE(t.item(0, 0)->text().isEmpty());

    auto* box = t.editor_as<QCheckBox>(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // One click from the partly checked state reports true.
    box->click();
    ASSERT_EQ(t.edits.size(), 1u);
    EXPECT_EQ(t.edits[0], (std::pair<QString, QVariant>{"on", true}));
}

TEST(settings_table, a_merged_text_row_reports_only_what_the_user_typed)
{
    // Single objects report whenever editing ends; a merged row without a
    // common text must not blank every object's name when merely left.
    settings_table single(nullptr, json(R"({"00_name": {"type": "text", "value": "a"}})"));
    // Ending the edit without typing still reports on a single object, but reports nothing on a
    // merged row, whose field starts empty; typed text is reported.
    Q_EMIT single.editor_as<QLineEdit>(0)->editingFinished();
    EXPECT_EQ(single.edits.size(), 1u);

    settings_table merged(nullptr, json(R"({"00_name": {"type": "text", "label": "Name"}})"));
    Q_EMIT merged.editor_as<QLineEdit>(0)->editingFinished();
    EXPECT_TRUE(merged.edits.empty());
    type_into(merged.editor_as<QLineEdit>(0), QStringLiteral("x"));
    ASSERT_EQ(merged.edits.size(), 1u);
    EXPECT_EQ(merged.edits[0], (std::pair<QString, QVariant>{"name", QStringLiteral("x")}));
}

TEST(settings_table, lists_choose_by_data_then_value_and_report_data_or_index)
{
    // Here rows with a "data" key pick the item whose data matches (row 1 picks "b" at index 1),
    // and a numeric value picks by index (row 2). A string value on a fixed list matches nothing
    // and gives -1, while an editable list shows the string as its text.
    settings_table t(nullptr, json(R"({
        "10_nodata": {"type": "combobox", "value": 0,
                      "items": ["s0", {"text": "o1"}, {"text": "o2", "data": 5}, {"text": "o3"}]},
        "20_data": {"type": "combobox", "value": 0, "data": "b",
                    "items": [{"text": "A", "data": "a"}, {"text": "B", "data": "b"}, "plain"]},
        "30_value": {"type": "combobox", "value": 1, "items": ["x", "y"]},
        "40_bad": {"type": "combobox", "value": "y", "items": ["x", "y"]},
        "50_free": {"type": "combobox", "value": "mV", "items": ["V", "mV"], "editable": true}})"));
    EXPECT_EQ(t.editor_as<QComboBox>(0)->currentIndex(), 3);
    EXPECT_EQ(t.editor_as<QComboBox>(1)->currentIndex(), 1);
    EXPECT_EQ(t.editor_as<QComboBox>(2)->currentIndex(), 1);
    EXPECT_EQ(t.editor_as<QComboBox>(3)->currentIndex(), -1);
    EXPECT_EQ(t.editor_as<QComboBox>(4)->currentText(), QStringLiteral("mV"));
    EXPECT_TRUE(t.edits.empty());

    // Choosing an item that has data reports that data ("a"); choosing "plain", which has none,
    // reports its index 2. Typing the text already shown ("mV") reports nothing, and new text
    // ("kV") is reported as text.
    t.editor_as<QComboBox>(1)->setCurrentIndex(0);
    t.editor_as<QComboBox>(1)->setCurrentIndex(2);
    auto* free_text = t.editor_as<QComboBox>(4)->lineEdit();
    type_into(free_text, QStringLiteral("mV"));
    type_into(free_text, QStringLiteral("kV"));
    ASSERT_EQ(t.edits.size(), 3u);
    EXPECT_EQ(t.edits[0], (std::pair<QString, QVariant>{"data", QStringLiteral("a")}));
    EXPECT_EQ(t.edits[1], (std::pair<QString, QVariant>{"data", 2}));
    EXPECT_EQ(t.edits[2], (std::pair<QString, QVariant>{"free", QStringLiteral("kV")}));
}

// A list's "model" names an item model through the registry of live
// models: a handle outlives its model as a number that names nothing, and
// an address was never a handle.
TEST(settings_table, a_list_model_is_taken_only_while_it_lives)
{
    log_capture log;
    auto model = std::make_unique<QStringListModel>(QStringList{"ch1", "ch2", "ch3"});
    // The registry gives a positive handle, the same one each time for the same model, and 0 for
    // null.
    const auto handle = qint64(gui::view::model_registry::handle(model.get()));
    ASSERT_GT(handle, 0);
    EXPECT_EQ(gui::view::model_registry::handle(model.get()), quint64(handle)) << "one handle per model";
    EXPECT_EQ(gui::view::model_registry::handle(nullptr), 0u);
    const QJsonObject row{{"type", "combobox"}, {"label", "Channel"}, {"value", 1}, {"model", handle}};

    settings_table live(nullptr, QJsonObject{{"22_channel", row}});
    auto* box = live.editor_as<QComboBox>(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->model(), model.get());
    EXPECT_EQ(box->currentText(), QStringLiteral("ch2"));
    // The list's report is the chosen index, 2, under the name "channel".
    box->setCurrentIndex(2);
    ASSERT_EQ(live.edits.size(), 1u);
    EXPECT_EQ(live.edits[0], (std::pair<QString, QVariant>{"channel", 2}));

    // The same row once the model is gone, and a live model's bare address.
    auto other = std::make_unique<QStringListModel>(QStringList{"x"});
    // Once the model is destroyed its handle finds nothing. The second row carries a live model's
    // raw address instead of a handle; in both cases the list is left empty and doesn't use that
    // model.
    model.reset();
    EXPECT_EQ(gui::view::model_registry::find(quint64(handle)), nullptr);
    QJsonObject by_address = row;
    by_address["model"] = qint64(quintptr(other.get()));
    for (const auto& stale : {row, by_address}) {
        settings_table t(nullptr, QJsonObject{{"22_channel", stale}});
        auto* empty = t.editor_as<QComboBox>(0);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->count(), 0);
        EXPECT_NE(empty->model(), other.get());
    }
    // One log line is counted for each of the two stale rows; the row is named by its label.
    EXPECT_EQ(log.lines_matching(QStringLiteral("[settings]::row \"Channel\" names no live item model")), 2);
}

TEST(settings_table, the_mouse_wheel_over_a_list_changes_nothing)
{
    settings_table t(nullptr, json(R"({"10_l": {"type": "combobox", "value": 1, "items": ["a", "b", "c"]}})"));
    t.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
    auto* box = t.editor_as<QComboBox>(0);
    // Each delta of 120 is one wheel notch up or down; the events go straight to the list, yet its
    // index stays 1 and nothing is reported.
    for (const int delta : {120, -120}) {
        const QPointF at(box->rect().center());
        QWheelEvent wheel(at, box->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    }
    EXPECT_EQ(t.editor_as<QComboBox>(0)->currentIndex(), 1);
    EXPECT_TRUE(t.edits.empty());
}

TEST(settings_table, read_only_rows_show_text_and_the_apply_button_reports_it)
{
    // A row without a type shows its value as plain text. An "info" row with `to_double` and prec
    // 1 shows 2.5, and a "double" row whose value is not a number shows an empty field. A group
    // row gets no editor; its label spans both columns in bold.
    settings_table t(nullptr, json(R"({"10_ro": {"label": "RO", "value": "abc", "apply_button": true},
                                       "20_num": {"type": "info", "value": 2.5, "to_double": true, "prec": 1},
                                       "30_bad": {"type": "double", "value": "many"},
                                       "40_group": {"type": "group", "label": "Head"}})"));
    auto* ro = t.editor_as<QLabel>(0);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(ro->text(), QStringLiteral("abc"));
    EXPECT_EQ(t.editor_as<QLabel>(1)->text(), QStringLiteral("2.5"));
    EXPECT_TRUE(t.editor_as<QLineEdit>(2)->text().isEmpty());
    EXPECT_EQ(t.editor(3), nullptr);
    EXPECT_EQ(t.columnSpan(3, 0), 2);
    EXPECT_TRUE(t.item(3, 0)->font().bold());

    // The apply button sits inside the label; a click reports the row's current value under its
    // name.
    auto* apply = ro->findChild<QToolButton*>();
    ASSERT_NE(apply, nullptr);
    apply->click();
    ASSERT_EQ(t.edits.size(), 1u);
    EXPECT_EQ(t.edits[0], (std::pair<QString, QVariant>{"ro", QStringLiteral("abc")}));
}

TEST(settings_table, update_parameter_shows_values_in_place_without_reporting)
{
    settings_table t(nullptr, json(R"({"10_ro": {"value": 1, "to_double": true, "prec": 2},
                                       "20_num": {"type": "double", "value": 1},
                                       "30_list": {"type": "combobox", "value": 0, "items": ["a", "b"]},
                                       "40_text": {"type": "text", "value": "t"}})"));
    QWidget* before[] = {t.editor(0), t.editor(1), t.editor(2), t.editor(3)};
    // Updates are addressed by the name without its prefix. The same editor objects stay in place
    // and nothing is reported: the read-only row shows 3.14 at prec 2, the number field shows six
    // significant digits (12.5000), the list moves to index 1, and the text row keeps "t".
    t.update_parameter("ro", 3.14159);
    t.update_parameter("num", 12.5);
    t.update_parameter("list", 1);
    t.update_parameter("text", QStringLiteral("changed"));
    QCoreApplication::processEvents();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(t.editor(r), before[r]);
    EXPECT_EQ(t.editor_as<QLabel>(0)->text(), QStringLiteral("3.14"));
    EXPECT_EQ(t.editor_as<QLineEdit>(1)->text(), QStringLiteral("12.5000"));
    EXPECT_EQ(t.editor_as<QComboBox>(2)->currentIndex(), 1);
    EXPECT_EQ(t.editor_as<QLineEdit>(3)->text(), QStringLiteral("t"));
    EXPECT_TRUE(t.edits.empty());
}

TEST(settings_table, colour_swatch_reports_the_chosen_colour)
{
    // The value is read as an RGB number: 16711680 is 0xFF0000, which is red.
    settings_table t(nullptr, json(R"({"10_color": {"type": "color", "value": 16711680}})"));
    auto* swatch = t.editor_as<gui::color_box>(0);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->color(), QColor(255, 0, 0));
    // The scripted modal answers the colour dialog that clicking the swatch opens; the report is
    // the chosen colour as an unsigned rgba value.
    scripted_modal user;
    user.then(gui::modal::answer::chosen(QColor(0, 128, 255)));
    QTest::mouseClick(swatch, Qt::LeftButton);
    ASSERT_EQ(t.edits.size(), 1u);
    EXPECT_EQ(t.edits[0].first, QStringLiteral("color"));
    EXPECT_EQ(t.edits[0].second.toUInt(), QColor(0, 128, 255).rgba());
}

TEST(settings_table, channel_and_device_rows_take_only_live_nodes_of_their_kind)
{
    tree_fixture f;
    auto stray = make_device(QStringLiteral("stray"));
    const auto freed = qint64(add_input(stray.get(), QStringLiteral("y"))->handle());
    stray.reset();
    const auto address = [](const varn::data_model_node* o) { return qint64(o->handle()); };
    // A source row shows a channel only if its handle names a live channel; a freed channel's
    // handle and a device's handle give no source. A device row is a list that selects the live
    // device whose handle matches (index 1 for `dev2`) and shows -1 for a channel's handle.
    settings_table t(&f.model, QJsonObject{
                                   {"10_src", QJsonObject{{"type", "source"}, {"value", address(f.ch2)}}},
                                   {"11_freed", QJsonObject{{"type", "source"}, {"value", freed}}},
                                   {"12_not_channel", QJsonObject{{"type", "source"}, {"value", address(f.dev.get())}}},
                                   {"20_dev", QJsonObject{{"type", "device"}, {"value", address(f.dev2.get())}}},
                                   {"21_not_device", QJsonObject{{"type", "device"}, {"value", address(f.ch1)}}},
                               });
    EXPECT_EQ(t.editor_as<gui::source_selector>(0)->source(), f.ch2);
    EXPECT_EQ(t.editor_as<gui::source_selector>(1)->source(), nullptr);
    EXPECT_EQ(t.editor_as<gui::source_selector>(2)->source(), nullptr);
    EXPECT_EQ(t.editor_as<QComboBox>(3)->currentIndex(), 1);
    EXPECT_EQ(t.editor_as<QComboBox>(4)->currentIndex(), -1);

    // Choosing index 0 reports the first device's handle as a quint64.
    t.editor_as<QComboBox>(3)->setCurrentIndex(0);
    ASSERT_EQ(t.edits.size(), 1u);
    EXPECT_EQ(t.edits[0], (std::pair<QString, QVariant>{"dev", QVariant::fromValue(f.dev->handle())}));

    // Without a data model such rows get no editor.
    settings_table bare(nullptr, t.description);
    EXPECT_EQ(bare.editor(0), nullptr);
    EXPECT_EQ(bare.editor(3), nullptr);
}

TEST(settings_table, a_refresh_posted_before_the_table_goes_does_nothing)
{
    auto* t = new settings_table(nullptr, json(R"({"10_a": {"type": "text", "value": "a"}})"));
    // The refresh is posted and the table is deleted before the event loop runs it; processing
    // events afterwards must not reach the deleted table.
    t->queued_update_view();
    delete t;
    QCoreApplication::processEvents();
    SUCCEED();
}

// Random descriptions and merges of them, built from every row shape and
// value kind, must render without a crash.
TEST(settings_table, any_json_renders)
{
    tree_fixture f;
    // A fixed seed of 23 makes every round repeat exactly from run to run.
    QRandomGenerator rng(23);
    // The values mix every JSON kind with extremes, a live channel's handle and a large number
    // that names no node.
    const QJsonValue values[] = {QJsonValue(), QJsonValue::Null, true, -1, 0, 2.5, 1e300, -1e300,
                                 QStringLiteral("x"), QJsonArray{1, "a"}, QJsonObject{{"k", 1}},
                                 qint64(f.ch1->handle()), qint64(0x7fffffffffff)};
    const char* types[] = {"color", "double", "xdouble", "combobox", "source", "device", "text",
                           "checkbox", "group", "other", ""};
    const char* keys[] = {"label", "value", "min", "max", "prec", "items", "data", "editable", "to_double",
                          "apply_button", "model"};
    const auto any = [&] { return values[rng.bounded(int(std::size(values)))]; };
    for (int round = 0; round < 60; ++round) {
        QJsonObject d[2];
        for (auto& desc : d) {
            for (int r = 0; r < 12; ++r) {
                QJsonObject row;
                // One row in eight gets no type.
                if (rng.bounded(8))
                    row["type"] = QString::fromLatin1(types[rng.bounded(int(std::size(types)))]);
                for (const char* k : keys)
                    if (rng.bounded(2))
                        row[QString::fromLatin1(k)] =
                            QLatin1String(k) == QLatin1String("items") && rng.bounded(2)
                                ? QJsonArray{any(), QJsonObject{{"text", any()}, {"data", any()}, {"icon", any()}}}
                                : any();
                // Keys take the form "N_k" for N from 0 to 19 and are cut to 4 characters or to 1,
                // so some lose their prefix or fall onto another key and overwrite it; one row in
                // ten is a plain value in place of an object.
                const QString key = QStringLiteral("%1_k").arg(rng.bounded(20));
                desc[key.left(rng.bounded(2) ? 4 : 1)] = rng.bounded(10) ? QJsonValue(row) : any();
            }
        }
        settings_table t(&f.model, d[0]);
        // The table first renders d[0], then renders the merge of both descriptions, as it would
        // for two objects chosen together.
        t.description = t.cross(d[0], d[1]);
        t.refresh_view();
        // Each row is updated with a random value under its editor's "parameter" property, or
        // under an empty name when it has no editor.
        for (int r = 0; r < t.rowCount(); ++r)
            t.update_parameter(t.editor(r) ? t.editor(r)->property("parameter").toString() : QString(), any());
    }
    SUCCEED();
}

} // namespace
} // namespace varn::test
