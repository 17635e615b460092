/*
 * Tests two item delegates. The buttons delegate turns a mouse press in a cell into the index of
 * the icon square it hits, and the source delegate moves a channel's handle between a model role
 * and a `source_selector` editor, showing no source for a freed channel's handle, a device's
 * handle or an invalid index.
 */
#include "tree_fixture.h"

#include "gui/source_selector.h"
#include "gui/view/delegate/buttons.h"
#include "gui/view/delegate/source.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QStyleOptionViewItem>

namespace varn::test {
namespace {

// Two blank icons of width 16 and the given height; each hit button's index is recorded in
// `pressed` so tests can read which one a press reached.
class two_buttons : public gui::view::delegate::buttons
{
public:
    explicit two_buttons(int icon_height)
        : buttons(nullptr)
    {
        icons = {QImage(16, icon_height, QImage::Format_ARGB32), QImage(16, icon_height, QImage::Format_ARGB32)};
    }
    std::vector<int> pressed;

protected:
    bool button_clicked(QAbstractItemModel*, const QModelIndex&, int button) override
    {
        pressed.push_back(button);
        return true;
    }
};

// Which button a press at `x` (from the cell's left) in a cell of 100 x 22
// at (10, 40) hits, or -1.
int press_at(two_buttons& d, int x, int y = 11)
{
    // The press goes straight to `editorEvent` with a one-cell model and a hand-built style
    // option, so no view has to be shown. `pressed` is cleared first, so each call reports only
    // its own press.
    QStandardItemModel m(1, 1);
    QStyleOptionViewItem option;
    option.rect = QRect(10, 40, 100, 22);
    const QPointF pos(10 + x, 40 + y);
    QMouseEvent press(QEvent::MouseButtonPress, pos, pos, Qt::LeftButton, Qt::LeftButton, {});
    d.pressed.clear();
    d.editorEvent(&press, &m, option, m.index(0, 0));
    return d.pressed.empty() ? -1 : d.pressed.front();
}

// Button 0 is the rightmost square, spanning x 80 to 95, and button 1 spans 61 to 76, so 79 lies
// in the gap. Vertically the squares cover y 3 to 18: with a margin of 3 and height 16, rows 2 and
// 19 miss.
TEST(buttons_delegate, icon_squares_stand_right_aligned_with_a_margin_between)
{
    // Margin (22 - 16) / 2 = 3; squares of 16 whose left edges lie 19 and 38
    // pixels left of the cell's right edge (x = 99 from the left).
    two_buttons d(16);
    const struct
    {
        int x, y, button;
    } cases[] = {
        {99 - 19, 11, 0}, {99 - 19 + 15, 11, 0}, {99 - 19 + 16, 11, -1}, {99 - 19 - 1, 11, -1},
        {99 - 38, 11, 1}, {99 - 38 + 15, 11, 1}, {99 - 38 - 1, 11, -1},  {99 - 19, 2, -1},
        {99 - 19, 3, 0},  {99 - 19, 18, 0},      {99 - 19, 19, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(press_at(d, c.x, c.y), c.button) << "x " << c.x << " y " << c.y;
}

TEST(source_delegate, edits_a_live_channel_address_and_ignores_a_freed_one)
{
    tree_fixture f;
    const int role = Qt::UserRole + 3;
    // The delegate reads and writes the channel's handle as a quint64 in this role.
    gui::view::delegate::source delegate(&f.model, role, nullptr);
    QStandardItemModel cells(2, 1);
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, {}, cells.index(0, 0)));
    auto* selector = qobject_cast<gui::source_selector*>(editor.get());
    ASSERT_NE(selector, nullptr);

    cells.setData(cells.index(0, 0), QVariant::fromValue(f.ch2->handle()), role);
    delegate.setEditorData(selector, cells.index(0, 0));
    EXPECT_EQ(selector->source(), f.ch2);
    // The editor's source is written into row 1, not the row it was read from, so the check shows
    // that the handle came from the editor.
    delegate.setModelData(selector, &cells, cells.index(1, 0));
    EXPECT_EQ(cells.index(1, 0).data(role).value<quint64>(), f.ch2->handle());

    // A freed channel's address, and the handle of a device, mean none.
    auto stray = make_device(QStringLiteral("stray"));
    // The input's handle is taken while its device lives; after the reset the number no longer
    // names a live channel.
    const auto freed = add_input(stray.get(), QStringLiteral("y"))->handle();
    stray.reset();
    for (const quint64 address : {freed, f.dev->handle()}) {
        selector->set_source(f.ch2);
        cells.setData(cells.index(0, 0), QVariant::fromValue(address), role);
        delegate.setEditorData(selector, cells.index(0, 0));
        EXPECT_EQ(selector->source(), nullptr);
    }
    // An invalid index also leaves the selector with no source.
    delegate.setEditorData(selector, QModelIndex());
    EXPECT_EQ(selector->source(), nullptr);
}

} // namespace
} // namespace varn::test
