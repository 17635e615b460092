#pragma once

#include "gui/options/group.h"

class QDoubleSpinBox;
class QLineEdit;

namespace varn::gui::options::player {

// The Player page: the cache directory and caching depth of the recording
// charts.
class VARN_GUI_EXPORT widget : public group
{
    Q_OBJECT

public:
    explicit widget(QWidget* parent = nullptr);

    void apply() override;
    void discard() override;
    void save(QSettings* settings) override;
    void restore(QSettings* settings) override;

private:
    QLineEdit* _cache_path;
    QDoubleSpinBox* _depth;
};

} // namespace varn::gui::options::player
