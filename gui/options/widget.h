#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QSplitter>

class QListWidget;
class QSettings;
class QStackedWidget;

namespace varn::gui::options {

class group;

// The page area of the options dialog: page names on the left, the chosen
// page on the right. Every operation runs on every page in the order added.
class VARN_GUI_EXPORT widget : public QSplitter
{
    Q_OBJECT

public:
    explicit widget(QWidget* parent = nullptr);

    // Adds the page and shows it: the page added last is shown first.
    void add_group(const QString& name, group* page);

    virtual void save(QSettings* settings);
    virtual void restore(QSettings* settings);

public Q_SLOTS:
    virtual void apply();
    virtual void discard();

private:
    template <class F>
    void each(F f);

    QListWidget* _names;
    QStackedWidget* _pages;
};

} // namespace varn::gui::options
