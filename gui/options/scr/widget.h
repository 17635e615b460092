#pragma once

#include "gui/options/group.h"

class QListWidget;

namespace varn::gui::options::scr {

// The Scripts page: the directories where scripts look for modules.
class VARN_GUI_EXPORT widget : public group
{
    Q_OBJECT

public:
    explicit widget(QWidget* parent = nullptr);

    void apply() override;
    void discard() override;
    void save(QSettings* settings) override;
    void restore(QSettings* settings) override;

private Q_SLOTS:
    void add_path();
    void remove_path();

private:
    void show_paths(const QStringList& paths);
    QStringList texts() const;

    QListWidget* _paths;
};

} // namespace varn::gui::options::scr
