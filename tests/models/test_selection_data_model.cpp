/*
 * Checks selection_data_model, a proxy over data_model that gives channel rows check boxes, keeps
 * the ticked channels in order in its own list model, and reports changes through selected and
 * deselected. Its constructor's second argument caps or frees the selection, as the first test's
 * table shows. The fixture reads the selection three ways at once, so the list, the list model and
 * the boxes must agree.
 */
#include "model_fixtures.h"

#include "core/data_model.h"
#include "core/selection_data_model.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;

namespace {

// A device "dev" with inputs A, B, C and a derived channel "B1" under B,
// listed in a data model, and a selection over it whose signals are
// recorded as "+A" / "-A".
struct selection_fixture
{
    explicit selection_fixture(int max)
        : selection(nullptr, max)
    {
        a = add_input(dev.get(), QStringLiteral("A"));
        b = add_input(dev.get(), QStringLiteral("B"));
        c = add_input(dev.get(), QStringLiteral("C"));
        b1 = add_derived(b, QStringLiteral("B1"));
        model.add_device(dev.get());
        selection.setSourceModel(&model);
        QObject::connect(&selection, &selection_data_model::selected,
                         [this](analog_data* x) { events << QLatin1Char('+') + x->name(); });
        QObject::connect(&selection, &selection_data_model::deselected,
                         [this](analog_data* x) { events << QLatin1Char('-') + x->name(); });
    }

    // Rows are reached through mapFromSource, since the tests talk to the proxy and not to the
    // model.
    QModelIndex row(data_model_node* n) const { return selection.mapFromSource(model.index(n)); }

    // Ticks or unticks a row as a view does.
    void tick(data_model_node* n, bool checked)
    {
        selection.setData(row(n), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    // Only a direct child of dev is reached by a bare name; B1 would need "B/B1".
    analog_data* channel(const QString& name) const
    {
        return qobject_cast<analog_data*>(model.node_by_full_path(QStringLiteral("dev/") + name));
    }

    // The selection as names, checked three ways: the list, the list
    // model and the check boxes.
    QString selected() const
    {
        std::vector<analog_data*> list;
        selection.get_selections(std::back_inserter(list));
        QStringList names;
        for (auto x : list)
            names << x->name();
        const auto view = selection.selection();
        EXPECT_EQ(view->rowCount(), int(list.size()));
        for (int i = 0; i < view->rowCount(); ++i)
            EXPECT_EQ(view->index(i).data().toString(), names.at(i));
        // Only dev's direct children are compared, and none at all once dev is gone.
        for (int i = 0; dev && i < dev->count(); ++i) {
            const auto x = dev->child(i);
            const bool in = std::find(list.begin(), list.end(), x) != list.end();
            EXPECT_EQ(row(x).data(Qt::CheckStateRole).toInt(), in ? Qt::Checked : Qt::Unchecked);
        }
        return names.join(QLatin1Char(' '));
    }

    // Declared first, so destroyed after the selection and model; a, b, c and b1 point into its
    // tree.
    std::unique_ptr<device> dev = make_device(QStringLiteral("dev"));
    analog_data* a;
    analog_data* b;
    analog_data* c;
    analog_data* b1;
    data_model model;
    selection_data_model selection;
    QStringList events;
};

} // namespace

// With 1 or 2, a new tick pushes out the oldest and an untick is ignored; with 0 there is no cap
// and unticking works, and ticking A again emits nothing; with -1 there is no cap but unticking is
// still ignored.
TEST(selection_data_model, the_maximum_keeps_the_newest_and_refuses_unticking)
{
    const struct
    {
        int max;
        const char* ticks;
        const char* selected;
        const char* events;
    } cases[] = {
        {1, "+A +B -B", "B", "+A +B -A"},
        {0, "+A +B +C -B +A", "A C", "+A +B +C -B"},
        {2, "+A +B +C -C", "B C", "+A +B +C -A"},
        {-1, "+A +B +C -A", "A B C", "+A +B +C"},
    };
    for (const auto& c : cases) {
        selection_fixture f(c.max);
        for (const auto& t : QString::fromLatin1(c.ticks).split(QLatin1Char(' ')))
            f.tick(f.channel(t.mid(1)), t.at(0) == QLatin1Char('+'));
        EXPECT_EQ(f.selected(), QString::fromLatin1(c.selected)) << "max " << c.max;
        EXPECT_EQ(f.events.join(QLatin1Char(' ')), QString::fromLatin1(c.events)) << "max " << c.max;
    }
}

TEST(selection_data_model, code_ticks_and_replacements_report_the_check_boxes)
{
    selection_fixture f(1);
    // With a cap of 1, selecting B in code drops A, and dataChanged covers A's row so that a view
    // clears its box.
    QSignalSpy changed(&f.selection, &QAbstractItemModel::dataChanged);
    f.selection.select(f.a);
    f.selection.select(f.b);
    QList<QModelIndex> rows;
    for (const auto& args : changed)
        rows << args.at(0).toModelIndex();
    EXPECT_TRUE(rows.contains(f.row(f.a))) << "A's box cleared when B replaced it";
    EXPECT_TRUE(rows.contains(f.row(f.b)));
    EXPECT_EQ(f.selected(), QStringLiteral("B"));

    // select(nullptr) emits nothing; clear() deselects the rest, giving the final -B.
    f.selection.select(nullptr);
    f.selection.clear();
    EXPECT_EQ(f.events.join(QLatin1Char(' ')), QStringLiteral("+A +B -A -B"));
    EXPECT_EQ(f.selected(), QString());
}

// A device row has no check state; setting one returns true yet selects nothing, while a derived
// channel's row is checkable.
TEST(selection_data_model, devices_have_no_check_box)
{
    selection_fixture f(0);
    const auto device_row = f.row(f.dev.get());
    EXPECT_FALSE(device_row.data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(f.selection.setData(device_row, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(f.events.isEmpty());
    EXPECT_TRUE(f.row(f.b1).flags() & Qt::ItemIsUserCheckable);
}

TEST(selection_data_model, a_deleted_channel_leaves_without_deselected)
{
    selection_fixture f(0);
    f.tick(f.a, true);
    f.tick(f.b1, true);
    f.tick(f.c, true);
    // Channels deleted while selected leave both the list and the list model with no deselected
    // signal.
    delete f.b; // and B1 with it
    EXPECT_EQ(f.selected(), QStringLiteral("A C"));
    EXPECT_EQ(f.events.join(QLatin1Char(' ')), QStringLiteral("+A +B1 +C"));
    // Destroying the whole device empties the selection.
    f.dev.reset();
    std::vector<analog_data*> left;
    f.selection.get_selections(std::back_inserter(left));
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(f.selection.selection()->rowCount(), 0);
}

// A replacement still emits deselected for a channel whose device was removed from the model.
TEST(selection_data_model, replacing_a_channel_whose_device_left_the_model)
{
    selection_fixture f(1);
    auto other = make_device(QStringLiteral("other"));
    auto x = add_input(other.get(), QStringLiteral("X"));
    f.model.add_device(other.get());
    f.selection.select(f.a);
    f.model.remove(f.dev.get());
    f.selection.select(x);
    std::vector<analog_data*> list;
    f.selection.get_selections(std::back_inserter(list));
    EXPECT_EQ(list, std::vector<analog_data*>{x});
    EXPECT_EQ(f.events.join(QLatin1Char(' ')), QStringLiteral("+A +X -A"));
}

// save writes one item element per channel with its index path; load replaces an earlier choice,
// emitting deselected once for C, and ticks the restored boxes.
TEST(selection_data_model, save_and_load_by_path)
{
    selection_fixture f(0);
    f.selection.select(f.b);
    f.selection.select(f.b1);
    QDomDocument document;
    auto saved = document.createElement(QStringLiteral("selection"));
    document.appendChild(saved);
    f.selection.save(saved);
    QStringList paths;
    for (auto e = saved.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        paths << e.tagName() + QLatin1Char('=') + e.attribute(QStringLiteral("path"));
    EXPECT_EQ(paths, (QStringList{QStringLiteral("item=dev/1"), QStringLiteral("item=dev/1/0")}));

    // A second view over the same devices, with its own earlier choice.
    selection_data_model restored(nullptr, 0);
    restored.setSourceModel(&f.model);
    restored.select(f.c);
    QSignalSpy deselected(&restored, &selection_data_model::deselected);
    restored.load(saved);
    std::vector<analog_data*> list;
    restored.get_selections(std::back_inserter(list));
    EXPECT_EQ(list, (std::vector<analog_data*>{f.b, f.b1}));
    EXPECT_EQ(deselected.count(), 1);
    EXPECT_EQ(restored.mapFromSource(f.model.index(f.b1)).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The first element counts whatever its name; later ones only as
    // "item"; paths that lead nowhere or to a device are skipped.
    auto odd = document.createElement(QStringLiteral("odd"));
    // Worked through: "first" dev/0 gives A; dev/x names nothing; "other" is skipped for its name;
    // "dev" is a device; "gone" is not listed; dev/2 gives C.
    const char* elements[][2] = {{"first", "dev/0"}, {"item", "dev/x"}, {"other", "dev/1"}, {"item", "dev"},
                                 {"item", "gone/0"}, {"item", "dev/2"}};
    for (const auto& e : elements) {
        auto child = document.createElement(QString::fromLatin1(e[0]));
        child.setAttribute(QStringLiteral("path"), QString::fromLatin1(e[1]));
        odd.appendChild(child);
    }
    // Loading replaces B and B1, the earlier choice of this selection.
    f.selection.load(odd);
    EXPECT_EQ(f.selected(), QStringLiteral("A C"));
}
