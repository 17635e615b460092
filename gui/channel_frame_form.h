#pragma once

class QFormLayout;
class QFrame;
class QSplitter;
class QTreeView;
class QVBoxLayout;
class QWidget;

namespace varn::gui {

// The part of a panel's form that the channel panels share: an outer
// vertical layout holding a horizontal splitter whose pane is a raised frame
// with the check-box tree of channels "signals_" above the form layout
// "formLayout". The panel fills the form layout's rows and puts its view
// into the splitter beside the frame.
struct channel_frame_form
{
    // Builds the widgets into `panel` with the margins the panels share;
    // each form sets the spacings and the form layout's policies that are
    // its own afterwards.
    void setup_frame(QWidget* panel);
    // Names a label and its editor, gives them the rows' minimum sizes (140
    // and 100 by 25 pixels) and appends them as the form layout's next row.
    void add_row(QWidget* label, const char* label_name, QWidget* editor, const char* editor_name);

    QVBoxLayout* verticalLayout_2 = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QTreeView* signals_ = nullptr;
    QFormLayout* formLayout = nullptr;
};

} // namespace varn::gui
