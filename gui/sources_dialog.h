#pragma once

#include "gui/gui_export.h"

#include <QtCore/QByteArray>
#include <QtWidgets/QDialog>

#include <iterator>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace varn {
class analog_data;
class data_model;
class selection_data_model;
} // namespace varn

namespace varn::gui {

class selection_tree;

// "Select data sources": the user checks any number of channels. Every
// showing starts with nothing checked, at the place and size of the last
// closing.
class VARN_GUI_EXPORT sources_dialog : public QDialog
{
    Q_OBJECT

public:
    sources_dialog(data_model* model, QWidget* parent);

    void get_selections(std::back_insert_iterator<std::vector<analog_data*>> out) const;

    selection_tree* tree() const { return _tree; }
    selection_data_model* selection() const { return _selection; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // Derived dialogs add their own widgets and buttons.
    QVBoxLayout* main_layout() const { return _layout; }
    QHBoxLayout* button_layout() const { return _buttons; }

private:
    selection_data_model* _selection;
    selection_tree* _tree;
    QByteArray _geometry;
    QVBoxLayout* _layout;
    QHBoxLayout* _buttons;
};

} // namespace varn::gui
