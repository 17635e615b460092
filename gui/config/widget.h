#pragma once

#include "gui/gui_export.h"

#include <QtCore/QList>
#include <QtCore/QModelIndex>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QAction;
class QDomElement;

namespace varn {
class data_model;
class data_model_node;
} // namespace varn

namespace varn::hw {
class adc;
}

namespace varn::gui::config {

class hardware_dialog;
struct widget_form;

// The panel in which the user builds the measurement tree: the data model
// as a tree, the acquisition objects it creates (device plug-ins, the
// software generator, the sound card, the file player), processing
// channels below channels, copy and paste of processing channels through
// the clipboard, removal, and beside the tree the panel of the current
// node. It is also the model's node factory, so every device and
// processing channel that comes back from a workspace or the clipboard is
// built here. The panel owns the acquisition objects it made.
class VARN_GUI_EXPORT widget : public QWidget
{
    Q_OBJECT

public:
    // `hardware_directory` is where the device plug-ins are looked for; the
    // program passes varn::hw::hw::default_directory() (the "hw" folder
    // beside the program), tests a folder of their own.
    widget(varn::data_model* model, const QString& hardware_directory, QWidget* parent = nullptr);
    ~widget() override;

    // Deletes every acquisition object this panel made; their devices leave
    // the model, their channels with them.
    void clear();

    // The panel's share of the workspace: a "devices" and a "splitter"
    // element inside `parent`. `load` clears first.
    virtual void save(QDomElement& parent);
    virtual void load(const QDomElement& parent);

    // The clipboard format of "Copy" and "Paste".
    static constexpr const char* mime_type = "application/x-datamodelnode";

private Q_SLOTS:
    void menu_reques(QPoint pos);
    void add_hardware();
    void add_generator();
    void add_audio();
    void add_iir_filter();
    void add_integrator();
    void add_differentiator();
    void add_rms();
    void add_var();
    void add_msd();
    void add_avg();
    void add_kurt();
    void add_offset();
    void add_freq();
    void add_period();
    void add_median();
    void add_max();
    void add_min();
    void add_peak_to_peak();
    void add_peak();
    void add_thresh();
    void add_corr();
    void add_thd();
    void add_player();
    void remove();
    void copy();
    void paste();
    varn::data_model_node* create_node(varn::data_model_node* parent, QDomElement& device_element);
    void selection_changed(QModelIndex current, QModelIndex prev);

private:
    varn::hw::adc* add(varn::hw::adc* adc);
    // Adds a dialog-made object and starts it with the dialog's id and
    // rate; a null object is reported instead.
    void start(varn::hw::adc* adc, const QString& type);
    void add_processing(const char* class_name);
    QAction* make_action(const QString& text, void (widget::*slot)());

    std::unique_ptr<widget_form> _form;
    varn::data_model* _model;
    QList<QAction*> _actions;
    QList<varn::hw::adc*> _adcs;
    std::unique_ptr<hardware_dialog> _hardware;
    QPointer<varn::data_model_node> _menu_node;
};

} // namespace varn::gui::config
