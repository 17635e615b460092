/*
 * Builds an indicator's widgets into a given widget. An outer vertical layout holds a styled
 * frame, and the frame's grid centres the channel-name label, a row with name, value and unit, and
 * the annotation, with expanding spacers between them. `setup` creates every member and then calls
 * `retranslate`, which fills the labels with HTML placeholder texts from the "indicator" context.
 * The large bold type is given twice: as a style-sheet rule and as a QFont.
 */
#include "gui/indicator_form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui {

namespace {

// One rule for the whole indicator; Qt falls back to a fixed-pitch family of
// its own where Consolas is not installed.
const char* const big_type = "font: 700 24pt \"Consolas\";";

// Gives the same type as `big_type` (24pt, bold, Consolas, upright) as a QFont for the labels that
// take a font directly.
QFont big_font()
{
    QFont f;
    f.setFamilies({QStringLiteral("Consolas")});
    f.setPointSize(24);
    f.setWeight(QFont::Bold);
    f.setItalic(false);
    return f;
}

QLabel* label(QWidget* parent, const char* name, Qt::Alignment alignment)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(alignment);
    return l;
}

QSpacerItem* vertical_spacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

QSpacerItem* horizontal_spacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// For example, placeholder("name", 24) gives a paragraph whose span sets font-size:24pt around the
// translated word "name".
QString placeholder(const char* word, int points)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-size:%1pt;\">%2</span></p></body></html>")
        .arg(points)
        .arg(QCoreApplication::translate("indicator", word));
}

} // namespace

void indicator_form::setup(QWidget* indicator)
{
    if (indicator->objectName().isEmpty())
        indicator->setObjectName("indicator");
    indicator->resize(339, 200);
    indicator->setMinimumSize(300, 200);
    indicator->setContextMenuPolicy(Qt::NoContextMenu);
    indicator->setAutoFillBackground(true);
    // A style sheet set on the indicator cascades to all of its child labels.
    indicator->setStyleSheet(big_type);

    verticalLayout_2 = new QVBoxLayout(indicator);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setSpacing(0);

    indicator_frame = new QFrame(indicator);
    indicator_frame->setObjectName("indicator_frame");
    indicator_frame->setFrameShape(QFrame::StyledPanel);
    indicator_frame->setFrameShadow(QFrame::Raised);
    gridLayout = new QGridLayout(indicator_frame);
    gridLayout->setObjectName("gridLayout");

    const QFont font = big_font();

    input = label(indicator_frame, "input", Qt::AlignCenter);
    input->setStyleSheet(big_type);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(9);
    horizontalLayout->setContentsMargins(8, 8, 8, 8);
    // SetMinimumSize keeps the layout from shrinking the row below what its three labels and
    // margins need.
    horizontalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    name = label(indicator_frame, "name", Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    value = label(indicator_frame, "value", Qt::AlignCenter);
    unit = label(indicator_frame, "unit", Qt::AlignCenter);
    for (auto* l : {name, value, unit})
        l->setFont(font);
    horizontalLayout->addWidget(name);
    horizontalLayout->addItem(horizontal_spacer());
    horizontalLayout->addWidget(value);
    horizontalLayout->addItem(horizontal_spacer());
    horizontalLayout->addWidget(unit);

    annotation = label(indicator_frame, "annotation", Qt::AlignCenter);
    annotation->setAutoFillBackground(false);
    annotation->setFont(font);
    annotation->setStyleSheet(big_type);

    // Column 1 holds the content. Columns 0 and 2 have expanding spacers only in row 3, which
    // centres the name-value-unit row, and the vertical spacers in rows 0, 2, 4, 6 and 7 spread
    // the content over the height.
    gridLayout->addItem(vertical_spacer(), 0, 1);
    gridLayout->addWidget(input, 1, 1);
    gridLayout->addItem(vertical_spacer(), 2, 1);
    gridLayout->addItem(horizontal_spacer(), 3, 0);
    gridLayout->addLayout(horizontalLayout, 3, 1);
    gridLayout->addItem(horizontal_spacer(), 3, 2);
    gridLayout->addItem(vertical_spacer(), 4, 1);
    gridLayout->addWidget(annotation, 5, 1);
    gridLayout->addItem(vertical_spacer(), 6, 1);
    gridLayout->addItem(vertical_spacer(), 7, 1);

    verticalLayout_2->addWidget(indicator_frame);

    // This comes last because `retranslate` writes into every label created above.
    retranslate(indicator);
}

void indicator_form::retranslate(QWidget* indicator)
{
    indicator->setWindowTitle(QCoreApplication::translate("indicator", "Tool"));
    input->setText(placeholder("input", 20));
    name->setText(placeholder("name", 24));
    value->setText(placeholder("value", 24));
    unit->setText(placeholder("unit", 24));
    annotation->setText(placeholder("annotation", 20));
}

} // namespace varn::gui
