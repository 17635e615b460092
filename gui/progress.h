#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QDialog>

class QProgressBar;

namespace varn::gui {

// A frameless modal dialog of one progress bar with its text over the bar,
// advanced one step at a time. The bar starts one below its minimum 0, so it
// reaches `maximum` after maximum + 1 steps. The caller shows it.
class VARN_GUI_EXPORT progress : public QDialog
{
    Q_OBJECT

public:
    progress(const QString& text, int maximum, QWidget* parent = nullptr);

    void step();

private:
    QProgressBar* _bar;
};

} // namespace varn::gui
