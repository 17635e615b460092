/*
 * Lays the page names beside a stack of pages and runs save, restore, apply or discard on each
 * page in turn. The name list's current row picks the shown page, and because add_group adds a
 * page and its name together, row n names page n.
 */
#include "gui/options/widget.h"

#include "gui/options/group.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QStackedWidget>

namespace varn::gui::options {

widget::widget(QWidget* parent)
    : QSplitter(parent)
    , _names(new QListWidget(this))
    , _pages(new QStackedWidget(this))
{
    addWidget(_names);
    addWidget(_pages);
    connect(_names, &QListWidget::currentRowChanged, _pages, &QStackedWidget::setCurrentIndex);
    // Neither pane can be dragged shut.
    setCollapsible(0, false);
    setCollapsible(1, false);
}

void widget::add_group(const QString& name, group* page)
{
    _pages->addWidget(page);
    _names->addItem(name);
    _names->setCurrentRow(_names->count() - 1);
}

template <class F>
void widget::each(F f)
{
    for (int i = 0; i < _pages->count(); ++i)
        if (auto* page = qobject_cast<group*>(_pages->widget(i)))
            f(page);
}

void widget::save(QSettings* settings)
{
    each([&](group* g) { g->save(settings); });
}

void widget::restore(QSettings* settings)
{
    each([&](group* g) { g->restore(settings); });
}

void widget::apply()
{
    each([](group* g) { g->apply(); });
}

void widget::discard()
{
    each([](group* g) { g->discard(); });
}

} // namespace varn::gui::options
