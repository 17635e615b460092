#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QTabWidget>

namespace varn::gui::view::tab {

class flow_dock;

// A tab area whose tabs tear off into floating windows: the close button of
// a tab detaches its page into a flow_dock; the dock's attach button, or
// closing the dock, brings the page back as the last tab. Views derive from
// it to make their own floating window or to prepare a page coming back.
class VARN_GUI_EXPORT flow : public QTabWidget
{
    Q_OBJECT

public:
    explicit flow(QWidget* parent = nullptr);
    ~flow() override;

public Q_SLOTS:
    // The window that receives a detached page (owned by the tab area).
    virtual varn::gui::view::tab::flow_dock* create_dock(QString title, QWidget* page);
    virtual void before_attach(QWidget* page);
    virtual void after_attach(QWidget* page);
    void detach_tab(int idx);
    // Puts the page of the flow_dock that sends this back.
    void attach_tab();
};

} // namespace varn::gui::view::tab
