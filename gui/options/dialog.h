#pragma once

#include "gui/gui_export.h"

#include <QtCore/QSettings>
#include <QtWidgets/QDialog>

namespace varn::gui::options {

class group;
class widget;

// The modal "Options" dialog. "Ok" applies, closes and saves; "Apply"
// applies and saves; "Cancel" reloads every page from the running system.
class VARN_GUI_EXPORT dialog : public QDialog
{
    Q_OBJECT

public:
    explicit dialog(QWidget* parent);

    // Adds the page and restores every page added so far, so each setting is
    // in force from start-up on.
    void add_options_widget(const QString& name, group* page);

Q_SIGNALS:
    void applied();

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void save_settings();

private:
    widget* _pages;
    QSettings _settings;
};

} // namespace varn::gui::options
