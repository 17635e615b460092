/*
 * Checks color_box through what it shows: the style rule built from its colour, the integer form
 * with alpha in the top byte, the signals it emits and when it stays silent, and the colour dialog
 * a click opens. A recorder turns each signal into text in arrival order, so one list comparison
 * checks content and order together; scripted_modal answers the dialog in the user's place.
 */
#include "gui/color_box.h"

#include "support/scripted_modal.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using varn::gui::color_box;
using varn::gui::modal;

// Every signal of the box, in order, as text.
struct recorder
{
    explicit recorder(color_box& box)
    {
        QObject::connect(&box, &color_box::color_changed,
                         [this](QColor c) { seen << "color " + c.name(QColor::HexArgb); });
        // Printed through unsigned so a value with the top bit set, negative as int, still shows
        // as eight hex digits: 0xFFFF0000 gives ffff0000.
        QObject::connect(&box, &color_box::icolor_changed,
                         [this](int c) { seen << "icolor " + QString::number(unsigned(c), 16); });
    }
    QStringList seen;
};

TEST(color_box, constructor_sets_white_with_its_own_style_rule)
{
    color_box plain;
    EXPECT_EQ(plain.color(), QColor(Qt::white));
    EXPECT_EQ(plain.styleSheet(), "QLabel { background-color: rgb(255, 255, 255);}");
    color_box bordered(nullptr, "border: 1px solid black;");
    // The extra rule text goes after the background inside the same braces.
    EXPECT_EQ(bordered.styleSheet(), "QLabel { background-color: rgb(255, 255, 255);border: 1px solid black;}");
    EXPECT_EQ(bordered.toolTip(), "click to select color");
    EXPECT_EQ(bordered.minimumSize(), QSize(111, 21));
}

TEST(color_box, integer_colour_carries_alpha_in_the_top_byte)
{
    // The first case has alpha 0: the top byte is taken as alpha as it stands, even when zero,
    // rather than defaulting to opaque.
    struct
    {
        unsigned bits;
        QColor expected;
    } const cases[] = {
        {0x00FF0000u, QColor(255, 0, 0, 0)},
        {0xFFFF0000u, QColor(255, 0, 0, 255)},
        {0x80123456u, QColor(0x12, 0x34, 0x56, 0x80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.bits, 16).toStdString());
        color_box box;
        recorder r(box);
        box.set_icolor(int(c.bits));
        EXPECT_EQ(box.color(), c.expected);
        EXPECT_EQ(box.icolor(), c.bits);
        EXPECT_EQ(r.seen, QStringList({"color " + c.expected.name(QColor::HexArgb),
                                       "icolor " + QString::number(c.bits, 16)}));
        // The style rule carries red, green and blue only; the alpha each case sets never reaches
        // it.
        EXPECT_EQ(box.styleSheet(), QString("QLabel { background-color: rgb(%1, %2, %3);}")
                                        .arg(c.expected.red())
                                        .arg(c.expected.green())
                                        .arg(c.expected.blue()));
    }
}

TEST(color_box, setting_the_current_colour_changes_nothing)
{
    color_box box(nullptr, "border: none;");
    box.set_color(QColor(10, 20, 30));
    const QString style = box.styleSheet();
    // Recording starts only after the first set, so just the repeated set of the same colour is
    // observed: it must emit neither signal and leave the style as it was.
    recorder r(box);
    box.set_color(QColor(10, 20, 30));
    EXPECT_TRUE(r.seen.isEmpty());
    EXPECT_EQ(box.styleSheet(), style);
}

TEST(color_box, click_asks_the_colour_dialog)
{
    struct
    {
        const char* name;
        modal::answer answer;
        QColor expected;
        QStringList signals_;
    } const cases[] = {
        {"cancelled", modal::answer::cancel(), QColor(10, 20, 30), {}},
        {"red", modal::answer::chosen(Qt::red), QColor(Qt::red), {"color #ffff0000", "icolor ffff0000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        color_box box;
        box.set_color(QColor(10, 20, 30));
        const QString style = box.styleSheet();
        recorder r(box);
        varn::test::scripted_modal user;
        user.then(c.answer);
        // A right click is enough to open the dialog; exactly one request must follow.
        QTest::mouseClick(&box, Qt::RightButton);
        ASSERT_EQ(user.requests().size(), 1u);
        const modal::request& q = user.requests().front();
        EXPECT_EQ(q.kind, modal::kind::color);
        EXPECT_EQ(q.color, QColor(10, 20, 30));
        EXPECT_EQ(q.parent, nullptr);
        EXPECT_TRUE(q.title.isEmpty());
        EXPECT_EQ(box.color(), c.expected);
        EXPECT_EQ(r.seen, c.signals_);
        // Cancelling leaves colour, style and signals as they were; choosing red emits both
        // signals, alpha ff included, and rebuilds the style.
        if (c.signals_.isEmpty())
            EXPECT_EQ(box.styleSheet(), style);
        else
            EXPECT_EQ(box.styleSheet(), "QLabel { background-color: rgb(255, 0, 0);}");
    }
}

} // namespace
