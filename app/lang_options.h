#pragma once

#include "gui/options/group.h"

class QComboBox;
class QFormLayout;

// The "Languages" page of the options dialog: chooses the interface
// language, which takes effect at the next start.
class lang_options : public varn::gui::options::group
{
    Q_OBJECT

public:
    explicit lang_options(QWidget* parent = nullptr);
    ~lang_options() override;

    void apply() override;
    void discard() override;

private:
    struct form
    {
        QFormLayout* layout;
        QComboBox* combo;
    };
    form* _ui;
};
