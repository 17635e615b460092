#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QFrame>

class QCheckBox;
class QHBoxLayout;

namespace varn::gui {

// A box that folds its content under a check box title. Extra widgets in the
// title row show only while the box is open; a closed box takes no more
// height than its title.
class VARN_GUI_EXPORT expanding_frame : public QFrame
{
    Q_OBJECT

public:
    expanding_frame(const QString& title, QWidget* content, QWidget* parent = nullptr);

    // Right-aligned in the title row.
    void add_widget(QWidget* widget);
    bool is_expanded() const;
    void set_expanded(bool expanded);

public Q_SLOTS:
    void set_fixed_size_policy(bool value);
    void title_clicked();

private:
    QCheckBox* _title_box;
    QHBoxLayout* _title_row;
};

} // namespace varn::gui
