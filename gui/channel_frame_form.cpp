/*
 * Builds the frame that the channel panels share and fills its form layout with rows. setup_frame
 * creates every widget and layout, and it must run before add_row, which writes into formLayout.
 * Each widget is parented to the panel or the splitter, so the panel's widget tree owns them all,
 * and the struct keeps only pointers to them.
 */
#include "gui/channel_frame_form.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui {

void channel_frame_form::setup_frame(QWidget* panel)
{
    // Only a 1-pixel margin on each side, so the splitter nearly fills the panel.
    verticalLayout_2 = new QVBoxLayout(panel);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setContentsMargins(1, 1, 1, 1);

    splitter = new QSplitter(panel);
    splitter->setObjectName("splitter");
    splitter->setOrientation(Qt::Horizontal);

    frame = new QFrame(splitter);
    frame->setObjectName("frame");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(1, 1, 1, 1);

    signals_ = new QTreeView(frame);
    signals_->setObjectName("signals_");
    // With the header hidden, the tree shows its channel rows only.
    signals_->header()->setVisible(false);
    verticalLayout->addWidget(signals_);

    formLayout = new QFormLayout();
    formLayout->setObjectName("formLayout");
    // Rows hang from the top-left corner instead of spreading over the frame's height.
    formLayout->setFormAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    // Zero horizontal spacing, so each editor starts right where its label's column ends.
    formLayout->setHorizontalSpacing(0);
    formLayout->setVerticalSpacing(2);
    formLayout->setContentsMargins(8, 8, 8, 8);
    // The form is added after the tree, so it sits below it in the frame.
    verticalLayout->addLayout(formLayout);

    splitter->addWidget(frame);
    verticalLayout_2->addWidget(splitter);
}

void channel_frame_form::add_row(QWidget* label, const char* label_name, QWidget* editor, const char* editor_name)
{
    label->setObjectName(label_name);
    label->setMinimumSize(140, 25);
    editor->setObjectName(editor_name);
    editor->setMinimumSize(100, 25);
    // formLayout is null until setup_frame has run, so this call needs setup_frame to have been
    // called first.
    formLayout->addRow(label, editor);
}

} // namespace varn::gui
