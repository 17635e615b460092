#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDockWidget>

namespace varn::gui::view::tab {

// The floating window that holds one page torn off a flow. It never
// outlives its page; closing it, or its title bar's attach button, asks the
// tab area to take the page back (closing) and deletes the window later.
class VARN_GUI_EXPORT flow_dock : public QDockWidget
{
    Q_OBJECT

public:
    flow_dock(QString title, QWidget* page, QWidget* parent);
    ~flow_dock() override;

    // The page while it is here; null once the tab area took it back or it
    // was deleted.
    QWidget* page() const;

Q_SIGNALS:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> _page;
};

} // namespace varn::gui::view::tab
