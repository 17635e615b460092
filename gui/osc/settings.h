#pragma once

#include "gui/view/settings.h"

#include <QtCore/QPointer>

class QAbstractItemModel;

namespace varn::gui::osc {

class chart;

// The sweep and triggering table of an oscilloscope chart: "Sweep" and
// "Triggering" always, the triggering channel, threshold, prehistory (in
// percent) and edge while triggering is on. The channel is an index into
// `channels`, the chosen channels in the order of their curves on the chart.
// Every rebuild reads the chart afresh.
class VARN_GUI_EXPORT settings : public gui::view::settings
{
    Q_OBJECT

public:
    settings(osc::chart* chart, QAbstractItemModel* channels, QWidget* parent);
    ~settings() override;

    void refresh_view() override;

protected:
    void set_parameter(const QString& name, const QVariant& value) override;

private:
    QPointer<osc::chart> _chart;
    QPointer<QAbstractItemModel> _channels;
};

} // namespace varn::gui::osc
