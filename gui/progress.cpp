/*
 * Builds a frameless modal dialog around one progress bar, with the text in a centred label laid
 * over the bar; step advances the bar by one.
 */
#include "gui/progress.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui {

progress::progress(const QString& text, int maximum, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), _bar(new QProgressBar(this))
{
    // A layout set on the bar itself places the label on top of the bar; the bar's own text is
    // hidden so only the label shows.
    auto* over_bar = new QHBoxLayout(_bar);
    over_bar->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, _bar);
    label->setAlignment(Qt::AlignCenter);
    over_bar->addWidget(label);
    _bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _bar->setMaximum(maximum);
    _bar->setMinimum(0);
    _bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_bar);
    setModal(true);
}

void progress::step()
{
    // QProgressBar ignores values outside its range, so steps past `maximum` leave the bar full.
    _bar->setValue(_bar->value() + 1);
}

} // namespace varn::gui
