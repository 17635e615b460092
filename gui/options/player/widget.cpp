/*
 * Edits the cache path and caching depth held in static fields of the recording chart class. apply
 * copies the widgets into those fields and discard copies the fields back. restore reads both
 * values from the settings and applies them at once, so the saved values reach the charts before
 * the dialog is ever shown.
 */
#include "gui/options/player/widget.h"

#include "gui/recorder/chart/chart.h"

#include <QtCore/QSettings>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::options::player {

namespace {
using recording = varn::gui::recorder::chart::chart;
const QString path_key = QStringLiteral("options/player/cache_path");
const QString depth_key = QStringLiteral("options/player/caching_depth");
} // namespace

widget::widget(QWidget* parent)
    : group(parent)
    , _cache_path(new QLineEdit(this))
    , _depth(new QDoubleSpinBox(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* path_row = new QHBoxLayout;
    path_row->addWidget(new QLabel(tr("cache path"), this));
    path_row->addWidget(_cache_path);
    layout->addLayout(path_row);
    auto* depth_row = new QHBoxLayout;
    depth_row->addWidget(new QLabel(tr("caching depth"), this));
    depth_row->addWidget(_depth);
    layout->addLayout(depth_row);
    layout->addSpacerItem(new QSpacerItem(40, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The value is taken before the range is set, as the form always did:
    // the range then clamps it.
    _depth->setValue(recording::caching_depth);
    // The depth is typed in as a whole number from 0 to 100, with no step buttons.
    _depth->setButtonSymbols(QAbstractSpinBox::NoButtons);
    _depth->setDecimals(0);
    _depth->setRange(0, 100);
}

void widget::apply()
{
    recording::cache_path = _cache_path->text();
    // With no decimals the value is whole, so the cast loses nothing.
    recording::caching_depth = int(_depth->value());
}

void widget::discard()
{
    _cache_path->setText(recording::cache_path);
    _depth->setValue(recording::caching_depth);
}

void widget::restore(QSettings* settings)
{
    _cache_path->setText(settings->value(path_key, QString()).toString());
    // Missing keys give an empty path and a depth of 0, and setValue clamps the depth into 0 to
    // 100.
    _depth->setValue(settings->value(depth_key, 0).toInt());
    apply();
}

void widget::save(QSettings* settings)
{
    settings->setValue(path_key, _cache_path->text());
    settings->setValue(depth_key, int(_depth->value()));
}

} // namespace varn::gui::options::player
