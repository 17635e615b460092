/*
 * Drives the revolution chart's settings table as a user would. A fixture shows the table over a
 * chart and a three-entry channel model. It finds each row's editor through the widget's
 * "parameter" property, types into line edits and clicks check-box indicators. The tests check
 * which rows and "Pick from chart" buttons appear as switches turn on, that a pick button names
 * its row, that contradicting thresholds get a red style and tooltips in a fixed order, and that
 * edits reach the chart within their limits.
 */
#include "gui/revscope/chart.h"
#include "gui/revscope/settings.h"

#include <QtCore/QStringListModel>
#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using rev_chart = varn::gui::revscope::chart;

namespace {

// The exact style sheet of a marked line edit; it is compared as a whole string.
const QString red_style = QStringLiteral(
    "QLineEdit {border: 1px solid #d9534f;border-radius: 2px;background-color: rgba(217, 83, 79, 35);}");
// The messages a marked field carries in its tooltip, one per line, in the order the tests expect.
const QString range_message = QStringLiteral("Tachometer pulse maximum must be greater than its minimum.");
const QString angular_message = QStringLiteral("Angular pulse maximum must be greater than its minimum.");
const QString overlap_message = QStringLiteral("Tachometer and angular pulse ranges must not overlap.");

// The members are declared in this order so that the channel model and the chart exist before the
// table t is built over them; t is destroyed first.
struct table
{
    table()
    {
        // The table is shown and waited on until exposed, so the mouse clicks below hit real
        // geometry.
        t.resize(500, 500);
        t.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&t));
    }
    QStringList labels() const
    {
        QStringList l;
        // This relies on every row having an item in column 0.
        for (int r = 0; r < t.rowCount(); ++r)
            l << t.item(r, 0)->text();
        return l;
    }
    template <class W>
    W* editor(const QString& name) const
    {
        // Only column 1 holds editors. The first widget of type W whose parameter matches is
        // returned; a row whose editor has another type gives nullptr.
        for (int r = 0; r < t.rowCount(); ++r)
            if (auto* w = qobject_cast<W*>(t.cellWidget(r, 1)); w && w->property("parameter").toString() == name)
                return w;
        return nullptr;
    }
    QLineEdit* line(const QString& name) const { return editor<QLineEdit>(name); }
    // The rows that carry a pick button, by name.
    QStringList pickable() const
    {
        QStringList names;
        // A row counts when its line edit has an action with the pick tooltip. The names follow
        // row order.
        for (int r = 0; r < t.rowCount(); ++r)
            if (auto* e = qobject_cast<QLineEdit*>(t.cellWidget(r, 1)))
                for (QAction* a : e->actions())
                    if (a->toolTip() == QStringLiteral("Pick from chart"))
                        names << e->property("parameter").toString();
        return names;
    }
    void enter(const QString& name, const QString& text)
    {
        QLineEdit* e = line(name);
        // A failed assertion returns only from enter, so the caller goes on.
        ASSERT_NE(e, nullptr) << name.toStdString();
        e->setText(text);
        // Return commits the text to the chart.
        QTest::keyClick(e, Qt::Key_Return);
    }
    void check(const QString& name)
    {
        // A combo box edit (or a resize) rebuilds the table on the next
        // turn: let it, then take the editor of the table as it stands.
        QCoreApplication::processEvents();
        // Processing DeferredDelete events disposes of the editors the rebuild let go, so the
        // search below can find only the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* box = editor<QCheckBox>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        // On the indicator: a box without text takes clicks only there.
        QStyleOptionButton option;
        option.initFrom(box);
        // The indicator rectangle comes from the style, so the click lands inside it whatever the
        // platform style.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
    }

    QStringListModel channels{{QStringLiteral("tacho"), QStringLiteral("probe x"), QStringLiteral("probe y")}};
    rev_chart c;
    // The null third argument is passed through as it stands.
    varn::gui::revscope::settings t{&c, &channels, nullptr};
};

TEST(revchart_settings_table, rows_and_pick_buttons_follow_the_switches)
{
    table s;
    // With triggering off, only the two switch rows are shown and no row can be picked.
    EXPECT_EQ(s.labels(), (QStringList{"Sweep", "Tachometer synchronization"}));
    EXPECT_TRUE(s.pickable().isEmpty());

    // The first click counts also when the user comes from the sweep field
    // (its focus-out must not rebuild the table under the click).
    s.c.set_triggering_channel(1);
    s.line(QStringLiteral("sweep"))->setFocus();
    s.check(QStringLiteral("triggering"));
    ASSERT_TRUE(s.c.is_triggering());
    // Triggering adds six rows. The pick buttons sit on the two tachometer threshold rows, maximum
    // first.
    EXPECT_EQ(s.labels(), (QStringList{"Sweep", "Tachometer synchronization", "Tachometer channel",
                                       "Tachometer pulse maximum", "Tachometer pulse minimum",
                                       "Angular pulse detection", "Prehistory, %", "Tachometer edge"}));
    EXPECT_EQ(s.pickable(), (QStringList{"triggering_threshold_maximum", "triggering_threshold"}));
    auto* tacho = s.editor<QComboBox>(QStringLiteral("triggering_channel"));
    ASSERT_NE(tacho, nullptr);
    // The combo box lists all three model entries.
    EXPECT_EQ(tacho->count(), 3);
    EXPECT_EQ(tacho->itemText(2), QStringLiteral("probe y"));
    EXPECT_EQ(tacho->currentIndex(), 1);

    s.check(QStringLiteral("angular_pulse_detection"));
    ASSERT_TRUE(s.c.angular_pulse_detection());
    // Angular detection adds five rows after its own switch at index 5: 8 + 5 = 13, read as mid(6,
    // 5).
    EXPECT_EQ(s.t.rowCount(), 13);
    EXPECT_EQ(s.labels().mid(6, 5),
              (QStringList{"Angular pulse channel", "Angular threshold maximum", "Angular threshold minimum",
                           "Angular pulses per revolution (0 = auto)", "First angular pulse, degrees"}));
    EXPECT_EQ(s.pickable(), (QStringList{"triggering_threshold_maximum", "triggering_threshold",
                                         "angular_threshold_maximum", "angular_threshold_minimum"}));

    // The channel lists send the chosen row.
    s.editor<QComboBox>(QStringLiteral("angular_pulse_channel"))->setCurrentIndex(2);
    EXPECT_EQ(s.c.angular_pulse_channel(), 2);
}

TEST(revchart_settings_table, a_pick_button_click_names_its_row)
{
    table s;
    s.c.set_triggering(true);
    s.c.set_angular_pulse_detection(true);
    // The chart was changed directly, so the view is refreshed to build the angular rows.
    s.t.refresh_view();
    QSignalSpy requested(&s.t, &varn::gui::revscope::settings::threshold_pick_requested);
    QLineEdit* e = s.line(QStringLiteral("angular_threshold_minimum"));
    ASSERT_NE(e, nullptr);
    QToolButton* button = nullptr;
    // The tool button is found by its default action's tooltip; if several match, the last one
    // wins.
    for (QToolButton* b : e->findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->toolTip() == QStringLiteral("Pick from chart"))
            button = b;
    ASSERT_NE(button, nullptr);
    // The button may show only after layout, so the click waits up to 5 s for it to be visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), QStringLiteral("angular_threshold_minimum"));
}

TEST(revchart_settings_table, contradicting_thresholds_are_marked_in_order)
{
    struct mark_case
    {
        const char* what;
        double tmin, tmax, amin, amax;
        int angular_channel;
        QStringList tacho_tip, angular_tip;
    };
    // The cases follow this rule: marks appear only when both channels are 0. A touching end (1.0
    // and 1.0) already overlaps. Reversed tacho limits list the range message before the overlap
    // message. A NaN limit marks nothing.
    const mark_case cases[] = {
        {"sound", 0.5, 1.5, 2.0, 3.0, 0, {}, {}},
        {"equal tacho limits", 2.0, 2.0, 3.0, 4.0, 0, {range_message}, {}},
        {"reversed angular limits", 0.5, 1.5, 3.0, 2.0, 1, {}, {angular_message}},
        {"overlap on one channel", 0.5, 1.5, 1.0, 3.0, 0, {overlap_message}, {overlap_message}},
        {"touching ranges overlap", 0.5, 1.0, 1.0, 3.0, 0, {overlap_message}, {overlap_message}},
        {"overlap on two channels", 0.5, 1.5, 1.0, 3.0, 1, {}, {}},
        {"reversed and overlapping", 2.0, 1.0, 0.0, 3.0, 0, {range_message, overlap_message}, {overlap_message}},
        {"NaN is no contradiction", std::nan(""), 1.0, 2.0, 3.0, 1, {}, {}},
    };
    for (const mark_case& m : cases) {
        // A fresh table for each case, so no marks are left over from the case before.
        table s;
        s.c.set_triggering(true);
        s.c.set_angular_pulse_detection(true);
        s.c.set_triggering_channel(0);
        s.c.set_angular_pulse_channel(m.angular_channel);
        s.c.set_triggering_threshold(m.tmin);
        s.c.set_triggering_threshold_maximum(m.tmax);
        s.c.set_angular_threshold_minimum(m.amin);
        s.c.set_angular_threshold_maximum(m.amax);
        s.t.refresh_view();
        // A field's tooltip is its messages joined by newlines. Its style is the red one when it
        // has any message and "border-width: 0px;" otherwise.
        auto expect = [&](const char* row, const QStringList& tip) {
            QLineEdit* e = s.line(QString::fromLatin1(row));
            ASSERT_NE(e, nullptr) << row;
            EXPECT_EQ(e->toolTip(), tip.join(QLatin1Char('\n'))) << m.what << ": " << row;
            EXPECT_EQ(e->styleSheet(), tip.isEmpty() ? QStringLiteral("border-width: 0px;") : red_style)
                << m.what << ": " << row;
        };
        expect("triggering_threshold", m.tacho_tip);
        expect("triggering_threshold_maximum", m.tacho_tip);
        expect("angular_threshold_minimum", m.angular_tip);
        expect("angular_threshold_maximum", m.angular_tip);
        // The sweep field is never marked.
        expect("sweep", {});
    }
}

TEST(revchart_settings_table, edits_reach_the_chart_within_their_limits)
{
    table s;
    s.c.set_triggering(true);
    s.c.set_angular_pulse_detection(true);
    s.t.refresh_view();

    // 400 degrees is clamped to 359.999999, just below a full turn.
    s.enter(QStringLiteral("first_angular_pulse_degrees"), QStringLiteral("400"));
    EXPECT_EQ(s.c.first_angular_pulse_degrees(), 359.999999);
    // 12 is set first, so that the clamp of -5 to 0 is a real change, and the field text is
    // rewritten to "0".
    s.enter(QStringLiteral("angular_pulses_per_revolution"), QStringLiteral("12"));
    s.enter(QStringLiteral("angular_pulses_per_revolution"), QStringLiteral("-5"));
    EXPECT_EQ(s.c.angular_pulses_per_revolution(), 0);
    EXPECT_EQ(s.line(QStringLiteral("angular_pulses_per_revolution"))->text(), QStringLiteral("0"));
    s.enter(QStringLiteral("triggering_prehistory"), QStringLiteral("25"));
    EXPECT_DOUBLE_EQ(s.c.triggering_prehistory(), 25.0);
    EXPECT_EQ(s.line(QStringLiteral("triggering_prehistory"))->text(), QStringLiteral("25"));
    // The sweep is capped at 100, the same bound the workspace fuzz test checks.
    s.enter(QStringLiteral("sweep"), QStringLiteral("1000"));
    EXPECT_EQ(s.c.time(), 100.0);
    // A negative tachometer threshold is kept as entered.
    s.enter(QStringLiteral("triggering_threshold"), QStringLiteral("-0.25"));
    EXPECT_EQ(s.c.triggering_threshold(), -0.25);

    auto* edge = s.editor<QComboBox>(QStringLiteral("triggering_edge"));
    ASSERT_NE(edge, nullptr);
    // Index 0 is the falling edge ("Decline"). The current index starts at 1, the front edge.
    EXPECT_EQ(edge->itemText(0), QStringLiteral("Decline"));
    EXPECT_EQ(edge->currentIndex(), 1);
    edge->setCurrentIndex(0);
    EXPECT_FALSE(s.c.triggering_is_front());
    // The editor is looked up again because a combo box edit rebuilds the table.
    s.editor<QComboBox>(QStringLiteral("triggering_edge"))->setCurrentIndex(1);
    EXPECT_TRUE(s.c.triggering_is_front());

    // Unchecking angular detection drops its rows at once.
    s.check(QStringLiteral("angular_pulse_detection"));
    // Unchecking drops the five angular rows, from 13 to 8.
    EXPECT_EQ(s.t.rowCount(), 8);
}

} // namespace
