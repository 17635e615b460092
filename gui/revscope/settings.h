#pragma once

#include "gui/view/settings.h"

#include <QtCore/QPointer>

class QAbstractItemModel;

namespace varn::gui::revscope {

class chart;

// The settings table of the revolution-synchronous oscilloscope: the sweep,
// the tachometer synchronization and the angular pulse detection of one
// chart. The four pulse-threshold rows carry a "Pick from chart" button, and
// threshold values that contradict each other are marked red with a tooltip
// that says why (they stay applied: the extractor refuses such settings).
class VARN_GUI_EXPORT settings : public gui::view::settings
{
    Q_OBJECT

public:
    // `channels` lists the chosen channels in selection order: the choices
    // of the tachometer and angular pulse channels. Neither is owned.
    settings(chart* chart, QAbstractItemModel* channels, QWidget* parent);
    ~settings() override;

    void refresh_view() override;

Q_SIGNALS:
    // One of "triggering_threshold", "triggering_threshold_maximum",
    // "angular_threshold_minimum", "angular_threshold_maximum".
    void threshold_pick_requested(QString parameter);

protected:
    void set_parameter(const QString& name, const QVariant& value) override;

private:
    void add_pick_actions();
    void validate_thresholds();

    // Guarded: a chart gone before its table leaves it empty.
    QPointer<chart> _chart;
    QAbstractItemModel* _channels;
};

} // namespace varn::gui::revscope
