#pragma once

#include "core/data_model.h"
#include "models/model_fixtures.h"

#include <QtCore/QAbstractItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QTreeView>

#include <memory>

namespace varn::test {

// Two devices: "dev" with ch1 (which has a derived channel ch1d) and ch2,
// and "dev2" with x.
struct tree_fixture
{
    tree_fixture()
    {
        ch1 = add_input(dev.get(), QStringLiteral("ch1"));
        ch1d = add_derived(ch1, QStringLiteral("ch1d"));
        ch2 = add_input(dev.get(), QStringLiteral("ch2"));
        x = add_input(dev2.get(), QStringLiteral("x"));
        model.add_device(dev.get());
        model.add_device(dev2.get());
    }

    std::unique_ptr<device> dev = make_device(QStringLiteral("dev"));
    std::unique_ptr<device> dev2 = make_device(QStringLiteral("dev2"));
    analog_data* ch1;
    doubler* ch1d;
    analog_data* ch2;
    analog_data* x;
    data_model model;
};

// The row of `text` anywhere under `parent` of a tree model.
inline QModelIndex find_row(const QAbstractItemModel* m, const QString& text, const QModelIndex& parent = {})
{
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const auto i = m->index(r, 0, parent);
        if (i.data(Qt::DisplayRole).toString().section(QLatin1Char('/'), -1) == text)
            return i;
        if (const auto found = find_row(m, text, i); found.isValid())
            return found;
    }
    return {};
}

// A click on the row of `index` in a popup tree, or on its expand arrow.
inline void click_row(QTreeView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

inline void click_arrow(QTreeView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    const QRect r = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() - view->indentation() / 2, r.center().y()));
}

} // namespace varn::test
