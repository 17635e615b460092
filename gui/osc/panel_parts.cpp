/*
 * Builds the pieces the oscilloscope panels share: a titled frame that wraps a statistics table
 * and shows the table's add and remove actions as small buttons, checkable actions that swap
 * between two icons, and two DOM helpers for saved state. The cycling and updating actions stay in
 * step with the chart in both directions. Toggling the action turns the chart's switch, and the
 * chart's change signal sets the action back. This does not loop, because QAction::setChecked
 * emits toggled only when the state actually changes.
 */
#include "gui/osc/panel_parts.h"

#include "gui/chart/chart.h"
#include "gui/expanding_frame.h"
#include "gui/two_state_icon.h"
#include "gui/view/series_attrs.h"

#include <QtGui/QAction>
#include <QtWidgets/QToolButton>
#include <QtXml/QDomDocument>

namespace varn::gui::osc {

namespace {

QToolButton* tool_button(QAction* action, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setDefaultAction(action);
    // Equal icon, minimum and maximum sizes pin the button at 16 × 16, so it fits in the frame's
    // title row.
    b->setIconSize(QSize(16, 16));
    b->setMinimumSize(16, 16);
    b->setMaximumSize(16, 16);
    b->setAutoRaise(true);
    return b;
}

QAction* checkable(const QString& unchecked_icon, const QString& checked_icon, const QString& text, QObject* parent)
{
    auto* a = new QAction(two_state_icon(unchecked_icon, checked_icon), text, parent);
    a->setCheckable(true);
    return a;
}

} // namespace

gui::expanding_frame* parameters_frame(const QString& title, gui::view::series_attrs* attrs, QWidget* parent)
{
    auto* frame = new gui::expanding_frame(title, attrs, parent);
    frame->setObjectName(QStringLiteral("parameters"));
    frame->add_widget(tool_button(attrs->add_action(), frame));
    frame->add_widget(tool_button(attrs->remove_action(), frame));
    return frame;
}

QAction* cycling_action(const QString& text, gui::chart::chart* chart, QObject* parent)
{
    QAction* a = checkable(QStringLiteral(":/osc/cycling"), QStringLiteral(":/osc/cycling_pause"), text, parent);
    // The chart's current state is copied before the connections are made, so the action starts
    // out matching the chart.
    a->setChecked(chart->is_cyclic());
    QObject::connect(a, &QAction::toggled, chart, &gui::chart::chart::set_cyclic);
    QObject::connect(chart, &gui::chart::chart::cyclic_changed, a, &QAction::setChecked);
    return a;
}

QAction* updating_action(const QString& text, gui::chart::chart* chart, QObject* parent)
{
    QAction* a = checkable(QStringLiteral(":/osc/updating"), QStringLiteral(":/osc/pause"), text, parent);
    a->setChecked(chart->is_updating());
    QObject::connect(a, &QAction::toggled, chart, &gui::chart::chart::set_updating);
    QObject::connect(chart, &gui::chart::chart::updating_changed, a, &QAction::setChecked);
    return a;
}

QAction* settings_action(const QString& text, QObject* parent)
{
    return checkable(QStringLiteral(":/options/settings_show"), QStringLiteral(":/options/settings_hide"), text,
                     parent);
}

QDomElement append_element(QDomElement& parent, const QString& name)
{
    // The element is created by the parent's own document, as DOM nodes must be, before it is
    // appended.
    QDomElement child = parent.ownerDocument().createElement(name);
    parent.appendChild(child);
    return child;
}

QByteArray base64_attribute(const QDomElement& element, const QString& name)
{
    // A missing attribute reads as an empty string, which decodes to an empty byte array.
    return QByteArray::fromBase64(element.attribute(name).toLatin1());
}

} // namespace varn::gui::osc
