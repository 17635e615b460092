/*
 * Builds the dock title bar's widgets into a given bar: a dark grey bar holding a framed row with
 * a pin button, a fixed spacer, a vertical line, a bold title label, and maximise and close
 * buttons. `setup` has to run before `retranslate`, because it creates every member that
 * `retranslate` fills with texts from the "dock_title" context, and it ends by calling
 * `retranslate` itself. A local helper builds each title button the same way.
 */
#include "gui/dock_title_form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace varn::gui {

namespace {

// The minimum and maximum are both 20x20, so the layout can neither stretch nor squeeze a title
// button.
QToolButton* title_button(QWidget* parent, const char* name, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setMinimumSize(20, 20);
    b->setMaximumSize(20, 20);
    b->setIcon(icon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

void dock_title_form::setup(QWidget* bar)
{
    // A bar that already has an object name keeps it; only an unnamed bar is called "dock_title".
    if (bar->objectName().isEmpty())
        bar->setObjectName("dock_title");
    bar->resize(348, 30);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont bar_font;
    bar_font.setFamilies({"Calibri"});
    bar_font.setWeight(QFont::Bold);
    bar->setFont(bar_font);
    bar->setAutoFillBackground(false);
    // A style sheet set on the bar cascades to its children, so the buttons and the title also get
    // the grey background and white text.
    bar->setStyleSheet("background-color: #606060;\ncolor:white;");

    horizontalLayout_2 = new QHBoxLayout(bar);
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    // With zero spacing and zero margins on both layouts, the frame fills the bar and the row's
    // items touch.
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    frame_title_dock = new QFrame(bar);
    frame_title_dock->setObjectName("frame_title_dock");
    frame_title_dock->setFrameShape(QFrame::Box);
    frame_title_dock->setFrameShadow(QFrame::Plain);
    frame_title_dock->setLineWidth(0);
    frame_title_dock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    horizontalLayout_2->addWidget(frame_title_dock);

    horizontalLayout = new QHBoxLayout(frame_title_dock);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    QIcon pin_icon;
    // The Off and On pixmaps let the checkable pin show pin_on.png while it is checked and pin.png
    // otherwise.
    pin_icon.addFile(":/dock/resources/pin.png", QSize(), QIcon::Normal, QIcon::Off);
    pin_icon.addFile(":/dock/resources/pin_on.png", QSize(), QIcon::Normal, QIcon::On);
    pin = title_button(frame_title_dock, "pin", pin_icon);
    pin->setIconSize(QSize(20, 20));
    pin->setCheckable(true);
    horizontalLayout->addWidget(pin);

    // Zero width with a Fixed policy keeps the spacer in the row as an item without taking any
    // room.
    spacer = new QSpacerItem(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout->addItem(spacer);

    line = new QFrame(frame_title_dock);
    line->setObjectName("line");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout->addWidget(line);

    title = new QLabel(frame_title_dock);
    title->setObjectName("title");
    QFont title_font;
    title_font.setFamilies({"Calibri"});
    title_font.setPointSize(9);
    title_font.setWeight(QFont::Bold);
    title->setFont(title_font);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    horizontalLayout->addWidget(title);

    maximize = title_button(frame_title_dock, "maximize", QIcon(":/dock/maximize"));
    horizontalLayout->addWidget(maximize);

    close = title_button(frame_title_dock, "close", QIcon(":/dock/close"));
    QFont close_font;
    close_font.setKerning(true);
    close->setFont(close_font);
    horizontalLayout->addWidget(close);

    // This comes last because `retranslate` writes into pin, title, maximize and close, which
    // exist only after the steps above.
    retranslate(bar);
}

void dock_title_form::retranslate(QWidget* bar)
{
    bar->setWindowTitle(QCoreApplication::translate("dock_title", "Form"));
    pin->setToolTip(QCoreApplication::translate("dock_title", "Toggle pin status"));
    pin->setText(QCoreApplication::translate("dock_title", "..."));
    title->setText(QCoreApplication::translate("dock_title", "TextLable"));
    maximize->setToolTip(QCoreApplication::translate("dock_title", "Maximize"));
    maximize->setText(QCoreApplication::translate("dock_title", "..."));
    close->setToolTip(QCoreApplication::translate("dock_title", "Close"));
    close->setText(QCoreApplication::translate("dock_title", "..."));
}

} // namespace varn::gui
