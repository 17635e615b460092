/*
 * Tests the settings table, which lists one or more data-model nodes as rows of labelled editors.
 * add_node does not build rows at once: the rebuild runs later from the event loop. A listed node
 * that is deleted, or that reports a parameter change, rebuilds the table at once. When several
 * nodes are listed, only their shared rows appear, a value that differs between them shows as an
 * empty editor, and an edit is written to every node. running_generator supplies real inputs that
 * have offset and scale parameters and keep delivering data for the test.
 */
#include "config_fixtures.h"

#include "gui/config/view/settings.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "hw/generator.h"
#include "hw/generator_analog_input.h"
#include "math/moving/avg.h"

#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace varn::test {
namespace {

using table = gui::config::view::settings;

// Counts the rebuilds and what they were built from.
class counting_table : public table
{
public:
    // Passes a null parent, so the table is a top-level widget owned by the test's stack.
    counting_table() : table(nullptr) {}
    int refreshes = 0;
    std::vector<int> nodes_seen;

protected:
    void refresh_view() override
    {
        ++refreshes;
        // Records how many nodes were listed at each rebuild, so a test can see whether a deferred
        // rebuild already saw every node added in the same turn.
        nodes_seen.push_back(int(nodes().size()));
        // Calls the base so rows are still built; without it the table stays empty and every row
        // lookup fails.
        table::refresh_view();
    }
};

// Returns the first row whose column-0 item text equals label, or -1 when none does, so callers
// test >= 0 for presence. Rows with no column-0 item are skipped.
int row_of(const QTableWidget& t, const QString& label)
{
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.item(r, 0) && t.item(r, 0)->text() == label)
            return r;
    return -1;
}

// The editor of a row, looking into the set-to-zero container.
QLineEdit* line_edit_of(const QTableWidget& t, int row)
{
    // The editor is either the cell widget itself or a child of it, as in the offset row where it
    // shares a container with the button. Returns null when the cell has no widget or no QLineEdit
    // inside.
    QWidget* w = t.cellWidget(row, 1);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e;
    return w ? w->findChild<QLineEdit*>() : nullptr;
}

void type_into(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    // Selecting all first makes the typed text replace the old value instead of being appended;
    // Return then commits it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Starts a generator with the given channel count in the constructor and stops it in the
// destructor, so its inputs deliver data for as long as the test runs. started records whether
// start succeeded, and tests assert it before touching any input.
struct running_generator
{
    hw::generator gen;
    explicit running_generator(int channels, double rate = 1000.0)
    {
        gen.set_config(QJsonObject{{QStringLiteral("channels"), channels}});
        gen.set_data_block(0.1);
        started = gen.start(QStringLiteral("g"), rate);
    }
    ~running_generator() { gen.stop(); }
    // Null when ai(i) is not a generator_analog_input.
    hw::generator_analog_input* input(int i) { return qobject_cast<hw::generator_analog_input*>(gen.ai(i)); }
    bool started = false;
};

TEST(node_settings, differing_values_show_empty_and_an_edit_reaches_every_node)
{
    running_generator g(2);
    ASSERT_TRUE(g.started);
    // Different scales (1 and 3) make the shared Scale editor start empty. Typing 2 sets both
    // nodes, and the rebuilt row then shows the common value as 2.000000.
    g.input(0)->set_scale(1.0);
    g.input(1)->set_scale(3.0);

    table t(nullptr);
    t.add_node(g.input(0));
    t.add_node(g.input(1));
    EXPECT_EQ(t.rowCount(), 0) << "the rebuild waits for the event loop";
    ASSERT_TRUE(wait_until([&] { return t.rowCount() > 0; }));
    const int scale = row_of(t, QStringLiteral("Scale"));
    ASSERT_GE(scale, 0);
    auto* edit = line_edit_of(t, scale);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString());

    type_into(edit, QStringLiteral("2"));
    EXPECT_EQ(g.input(0)->scale(), 2.0);
    EXPECT_EQ(g.input(1)->scale(), 2.0);
    // Looks the row up again because the edit caused a rebuild that may have replaced the row's
    // widgets.
    EXPECT_EQ(line_edit_of(t, row_of(t, QStringLiteral("Scale")))->text(), QStringLiteral("2.000000"));
}

TEST(node_settings, a_node_deleted_while_listed_leaves_at_once)
{
    running_generator g(1);
    ASSERT_TRUE(g.started);
    auto plain = std::make_unique<analog_data>(1000.0);
    table t(nullptr);
    t.add_node(g.input(0));
    t.add_node(plain.get());
    ASSERT_TRUE(wait_until([&] { return t.rowCount() > 0; }));
    // With both nodes listed, only their common rows appear.
    EXPECT_LT(row_of(t, QStringLiteral("Offset")), 0) << "a plain channel has no offset";

    // Deleting the node removes it from the list and rebuilds in the same call, with no event-loop
    // turn, so Offset is back immediately.
    plain.reset();
    EXPECT_EQ(t.nodes(), (QList<data_model_node*>{g.input(0)}));
    EXPECT_GE(row_of(t, QStringLiteral("Offset")), 0) << "rebuilt from the input alone, at once";

    auto last = std::make_unique<analog_data>(1000.0);
    table u(nullptr);
    u.add_node(last.get());
    ASSERT_TRUE(wait_until([&] { return u.rowCount() > 0; }));
    last.reset();
    // Deleting the only node empties the table at once.
    EXPECT_EQ(u.rowCount(), 0);
}

TEST(node_settings, three_nodes_added_in_one_turn_rebuild_three_times_from_all_three)
{
    running_generator g(2);
    ASSERT_TRUE(g.started);
    analog_data plain(1000.0);
    counting_table t;
    t.add_node(g.input(0));
    t.add_node(g.input(1));
    t.add_node(&plain);
    // None of the three adds rebuilds synchronously. The three queued rebuilds all run after the
    // last add, so each one sees 3 nodes.
    EXPECT_EQ(t.refreshes, 0);
    ASSERT_TRUE(wait_until([&] { return t.refreshes >= 3; }));
    // Runs any further queued rebuild, so the exact count of 3 also catches an extra one.
    QCoreApplication::processEvents();
    EXPECT_EQ(t.refreshes, 3);
    EXPECT_EQ(t.nodes_seen, (std::vector<int>{3, 3, 3}));
    // Only the rows a plain channel shares with the inputs: no offset row.
    EXPECT_LT(row_of(t, QStringLiteral("Offset")), 0);
    EXPECT_GE(row_of(t, QStringLiteral("Scale")), 0);

    // A node's own change rebuilds at once.
    const int before = t.refreshes;
    Q_EMIT plain.parameter_changed(QStringLiteral("scale"));
    EXPECT_EQ(t.refreshes, before + 1);

    // After clear_nodes nothing of the old nodes reaches the table.
    t.clear_nodes(false);
    Q_EMIT plain.parameter_changed(QStringLiteral("scale"));
    // An unchanged count shows that the node's signal was disconnected, not just removed from the
    // list.
    EXPECT_EQ(t.refreshes, before + 1);
}

TEST(node_settings, set_to_zero_moves_the_offset_by_the_running_mean)
{
    running_generator g(1);
    ASSERT_TRUE(g.started);
    auto* in = g.input(0);
    // Once the mean reads 2.5 with an offset of -2.5, set-to-zero is expected to leave an offset
    // near 0, that is -2.5 + 2.5.
    in->set_offset(-2.5);
    auto* mean = in->findChild<math::moving::avg*>();
    ASSERT_NE(mean, nullptr);
    // The running mean shows the shifted signal once its window holds only
    // blocks delivered after the change.
    ASSERT_TRUE(wait_until(
        [&] {
            // Deliveries update the mean on another thread, so it is only read under the device
            // lock.
            const device_lock lock(in);
            return !mean->empty() && std::abs(mean->back() - 2.5) < 0.01;
        },
        20000));

    table t(nullptr);
    t.add_node(in);
    ASSERT_TRUE(wait_until([&] { return row_of(t, QStringLiteral("Offset")) >= 0; }));
    const int offset_row = row_of(t, QStringLiteral("Offset"));
    // The offset cell holds a container with the editor and this button.
    auto* button = t.cellWidget(offset_row, 1)->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->autoRaise());
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
    EXPECT_FALSE(button->icon().isNull());
    // Only the offset row carries the button.
    for (int r = 0; r < t.rowCount(); ++r)
        if (r != offset_row && t.cellWidget(r, 1)) {
            EXPECT_EQ(t.cellWidget(r, 1)->findChild<QToolButton*>(), nullptr) << r;
        }

    // click() runs the handler synchronously, so the offset and editor can be checked right after
    // it.
    button->click();
    EXPECT_NEAR(in->offset(), 0.0, 0.01);
    auto* shown = line_edit_of(t, row_of(t, QStringLiteral("Offset")));
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(shown->text().toDouble(), 0.0, 0.01) << shown->text().toStdString();

    // The blocks delivered from now on are centred on zero.
    std::mutex m;
    std::vector<double> means;
    {
        // Connected under the device lock the deliveries hold, so the
        // delivering thread sees the handler and its state whole.
        const device_lock lock(in);
        // A direct connection runs the handler in the delivering thread while that thread holds
        // the lock, so the handler reads the block being delivered. The handler stores that
        // block's mean.
        QObject::connect(in->root(), &device::recieved_data, in, [&] {
            double sum = 0;
            for (double v : *in)
                sum += v;
            std::lock_guard lock(m);
            // An empty block is recorded as a mean of 0.
            means.push_back(in->empty() ? 0.0 : sum / double(in->size()));
        }, Qt::DirectConnection);
    }
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(m);
        return means.size() >= 3;
    }, 20000));
    {
        const device_lock lock(in);
        // Disconnects under the lock before m and means go out of scope, so no delivery can run
        // the handler against destroyed locals.
        QObject::disconnect(in->root(), &device::recieved_data, in, nullptr);
    }
    std::lock_guard lock(m);
    // Starts at 1: the first recorded mean is not checked, only the later ones.
    for (size_t i = 1; i < means.size(); ++i)
        EXPECT_NEAR(means[i], 0.0, 0.01) << i;
}

} // namespace
} // namespace varn::test
