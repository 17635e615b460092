#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QWidget>

class QSettings;

namespace varn::gui::options {

// A page of the options dialog: restores its widgets from the settings,
// applies them to the running system, saves them, and discards unapplied
// edits by reloading from the running system.
class VARN_GUI_EXPORT group : public QWidget
{
    Q_OBJECT

public:
    explicit group(QWidget* parent = nullptr);

    virtual void apply() = 0;
    virtual void discard() = 0;
    // A page that keeps its settings by its own means leaves these empty.
    virtual void save(QSettings* settings);
    virtual void restore(QSettings* settings);
};

} // namespace varn::gui::options
