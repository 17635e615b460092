/*
 * Shows the data model as a tree with a context menu. From it the user adds acquisition objects at
 * the top, adds processing channels below analog channels, copies and pastes processing channels
 * through the clipboard as XML, and removes nodes. Acquisition objects made here are kept in
 * _adcs. The destructor stops them, and clear or remove deletes them. The model's create_node
 * signal is answered by create_node over a direct connection, so workspace loading and paste build
 * nodes through the same class-name table. Selecting a node switches the side stack to the device
 * or channel panel and hands that panel the node.
 */
#include "gui/config/widget.h"

#include "gui/config/hardware_dialog.h"
#include "gui/config/widget_analog.h"
#include "gui/config/widget_device.h"
#include "gui/config/widget_form.h"
#include "gui/modal.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/data_model_node.h"
#include "core/device.h"
#include "core/logger.h"
#include "core/make_child.h"
#include "hw/adc.h"
#include "hw/player.h"
#include "math/diff.h"
#include "math/filter_iir.h"
#include "math/intg.h"
#include "math/moving/avg.h"
#include "math/moving/corr.h"
#include "math/moving/freq.h"
#include "math/moving/kurt.h"
#include "math/moving/max.h"
#include "math/moving/median.h"
#include "math/moving/min.h"
#include "math/moving/msd.h"
#include "math/moving/offset.h"
#include "math/moving/peak.h"
#include "math/moving/peak_to_peak.h"
#include "math/moving/period.h"
#include "math/moving/rms.h"
#include "math/moving/thd.h"
#include "math/moving/thresh.h"
#include "math/moving/var.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <utility>

namespace varn::gui::config {

namespace {

const QString log_tag = QStringLiteral("gui config");
// The node attribute value that marks a device element in create_node; any other value is looked
// up in processings.
const QString device_class = QStringLiteral("varn::device");
// A device element whose type equals this is built as a player instead of through the hardware
// dialog.
const QString player_type = QStringLiteral("player");

using channel_maker = varn::data_model_node* (*)(varn::analog_data*);

// The maker for each processing class that is built from the source channel alone.
template <class T>
varn::data_model_node* make(varn::analog_data* source)
{
    return varn::make_child<T>(source, false);
}

// The correlation channel needs the extra corr::fft argument, so it gets a maker of its own.
varn::data_model_node* make_corr(varn::analog_data* source)
{
    return varn::make_child<varn::math::moving::corr>(source, varn::math::moving::corr::fft, false);
}

// The processing channels, by the class name their `save` writes.
struct processing
{
    const char* class_name;
    channel_maker maker;
};

// maker_of searches this table for the menu actions and for nodes coming back from a workspace or
// the clipboard. A class not listed here is skipped with a warning on load and on paste.
const processing processings[] = {
    {"varn::math::filter_iir", make<varn::math::filter_iir>},
    {"varn::math::intg", make<varn::math::intg>},
    {"varn::math::diff", make<varn::math::diff>},
    {"varn::math::moving::avg", make<varn::math::moving::avg>},
    {"varn::math::moving::kurt", make<varn::math::moving::kurt>},
    {"varn::math::moving::rms", make<varn::math::moving::rms>},
    {"varn::math::moving::var", make<varn::math::moving::var>},
    {"varn::math::moving::msd", make<varn::math::moving::msd>},
    {"varn::math::moving::offset", make<varn::math::moving::offset>},
    {"varn::math::moving::freq", make<varn::math::moving::freq>},
    {"varn::math::moving::period", make<varn::math::moving::period>},
    {"varn::math::moving::max", make<varn::math::moving::max>},
    {"varn::math::moving::median", make<varn::math::moving::median>},
    {"varn::math::moving::min", make<varn::math::moving::min>},
    {"varn::math::moving::peak_to_peak", make<varn::math::moving::peak_to_peak>},
    {"varn::math::moving::peak", make<varn::math::moving::peak>},
    {"varn::math::moving::thresh", make<varn::math::moving::thresh>},
    {"varn::math::moving::corr", make_corr},
    {"varn::math::moving::thd", make<varn::math::moving::thd>},
};

// A linear search over the table. A name that is not listed gives null, which create_node reports
// as an unknown class.
channel_maker maker_of(const QString& class_name)
{
    for (const auto& p : processings)
        if (class_name == QLatin1String(p.class_name))
            return p.maker;
    return nullptr;
}

// The actions in the order the constructor creates them.
enum action_index {
    // These values index _actions, so their order must match the make_action calls in the
    // constructor one for one. a_hardware is 0 because "Add hardware" is made first, and a_paste
    // is the last of the 26.
    a_hardware, a_generator, a_audio, a_player,
    a_iir_filter, a_integrator, a_differentiator,
    a_avg, a_median, a_rms, a_msd, a_var, a_kurt, a_min, a_max, a_freq, a_period,
    a_offset, a_peak, a_peak_to_peak, a_thresh, a_corr, a_thd,
    a_remove, a_copy, a_paste,
};

} // namespace

widget::widget(varn::data_model* model, const QString& hardware_directory, QWidget* parent)
    : QWidget(parent)
    , _form(std::make_unique<widget_form>())
    , _model(model)
    , _hardware(std::make_unique<hardware_dialog>(hardware_directory, nullptr))
{
    // setup builds the form's widgets into this panel; the view, splitter and stack below are used
    // only after it.
    _form->setup(this);
    _form->view->setContextMenuPolicy(Qt::CustomContextMenu);
    _form->view->setModel(_model);
    connect(_form->view, &QWidget::customContextMenuRequested, this, &widget::menu_reques);
    // The view creates its selection model in setModel, so this connection has to come after
    // setModel.
    connect(_form->view->selectionModel(), &QItemSelectionModel::currentChanged, this, &widget::selection_changed);

    // These calls run in the order of action_index. Inserting an action anywhere else shifts every
    // later index, and the menus would then show the wrong entries.
    make_action(tr("Add hardware"), &widget::add_hardware);
    make_action(tr("Add virtual generator"), &widget::add_generator);
    make_action(tr("Add audio device"), &widget::add_audio);
    make_action(tr("Add player"), &widget::add_player);
    make_action(tr("Add IIR filter"), &widget::add_iir_filter);
    make_action(tr("Add integrator"), &widget::add_integrator);
    make_action(tr("Add differentiator"), &widget::add_differentiator);
    make_action(tr("Add mean"), &widget::add_avg);
    make_action(tr("Add median"), &widget::add_median);
    make_action(tr("Add rms"), &widget::add_rms);
    make_action(tr("Add msd"), &widget::add_msd);
    make_action(tr("Add variance"), &widget::add_var);
    make_action(tr("Add kurtosis"), &widget::add_kurt);
    make_action(tr("Add min"), &widget::add_min);
    make_action(tr("Add max"), &widget::add_max);
    make_action(tr("Add frequency"), &widget::add_freq);
    make_action(tr("Add period"), &widget::add_period);
    make_action(tr("Add offset"), &widget::add_offset);
    make_action(tr("Add peak"), &widget::add_peak);
    make_action(tr("Add peak to peak"), &widget::add_peak_to_peak);
    make_action(tr("Add theshold"), &widget::add_thresh);
    make_action(tr("Add corr"), &widget::add_corr);
    make_action(tr("Add THD"), &widget::add_thd);
    make_action(tr("Remove"), &widget::remove);
    make_action(tr("Copy"), &widget::copy);
    make_action(tr("Paste"), &widget::paste);

    // Direct: the slot's result is the signal's result.
    connect(_model, &varn::data_model::create_node, this, &widget::create_node, Qt::DirectConnection);

    // selection_changed uses a node type's numeric value as the page index, so these two pages
    // must land at the stack indexes equal to device_node and analog_node.
    _form->stackedWidget->addWidget(new widget_device(this));
    _form->stackedWidget->addWidget(new widget_analog(this));
}

widget::~widget()
{
    // Objects are only stopped here; clear and remove are where they get deleted.
    for (auto* adc : std::as_const(_adcs))
        adc->stop();
}

QAction* widget::make_action(const QString& text, void (widget::*slot)())
{
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, slot);
    // Appended, so the action's index in _actions is its creation order.
    _actions.append(action);
    return action;
}

void widget::clear()
{
    // The list is swapped out first, so it is already empty while each object is deleted.
    const auto adcs = std::exchange(_adcs, {});
    for (auto* adc : adcs)
        delete adc;
}

void widget::save(QDomElement& parent)
{
    QDomDocument document = parent.ownerDocument();
    // The devices element is appended before the splitter element but is filled last, by the
    // model.
    QDomElement devices = document.createElement(QStringLiteral("devices"));
    parent.appendChild(devices);
    QDomElement splitter = document.createElement(QStringLiteral("splitter"));
    parent.appendChild(splitter);
    // The splitter sizes are stored as base64 text in the state attribute, which load decodes.
    splitter.setAttribute(QStringLiteral("state"), QString::fromLatin1(_form->splitter->saveState().toBase64()));
    _model->save(devices);
}

void widget::load(const QDomElement& parent)
{
    // Every existing acquisition object is deleted before the workspace is read, so loading twice
    // does not duplicate devices.
    clear();
    const QDomElement devices = parent.firstChildElement(QStringLiteral("devices"));
    const QDomElement splitter = parent.firstChildElement(QStringLiteral("splitter"));
    // Without a state attribute the splitter keeps its current sizes.
    if (splitter.hasAttribute(QStringLiteral("state")))
        _form->splitter->restoreState(QByteArray::fromBase64(splitter.attribute(QStringLiteral("state")).toUtf8()));

    // Devices process events while they wait for their start, so the
    // dialog gets painted meanwhile without an event loop of its own.
    auto* dialog = new QDialog(this, Qt::FramelessWindowHint | Qt::Dialog);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar(dialog);
    // A maximum of zero with the default minimum of zero shows a busy bar instead of a percentage.
    bar->setMaximum(0);
    bar->setTextVisible(false);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* bar_layout = new QHBoxLayout(bar);
    bar_layout->setContentsMargins(0, 0, 0, 0);
    bar_layout->addWidget(new QLabel(tr("Loading..."), bar), 0, Qt::AlignCenter);
    layout->addWidget(bar);
    // Shown without exec, so load continues at once; the dialog is up only while _model->load
    // runs.
    dialog->show();

    // A workspace without a devices element loads nothing, leaving the panel empty after clear.
    if (!devices.isNull())
        _model->load(devices);

    dialog->hide();
    delete dialog;
}

void widget::menu_reques(QPoint pos)
{
    // Kept in a QPointer, so an action that runs after the node is deleted sees null instead of a
    // dangling pointer.
    _menu_node = _model->node(_form->view->indexAt(pos));
    QMenu menu;
    // Empty space offers the top-level devices. A device offers only removal. Any other node type
    // gets an empty menu.
    if (!_menu_node) {
        menu.addActions({_actions[a_hardware], _actions[a_generator], _actions[a_audio], _actions[a_player]});
    } else if (_menu_node->type() == varn::data_model_node::device_node) {
        menu.addAction(_actions[a_remove]);
    } else if (_menu_node->type() == varn::data_model_node::analog_node) {
        // An analog channel offers processing, paste when the clipboard holds this format, and
        // copy and removal only when its parent exists and is not a device, that is, for
        // processing channels but not for device inputs.
        menu.addActions({_actions[a_iir_filter], _actions[a_integrator], _actions[a_differentiator]});
        QMenu* moving = menu.addMenu(tr("Moving values"));
        moving->addActions({_actions[a_avg], _actions[a_median]});
        moving->addSeparator();
        moving->addActions({_actions[a_rms], _actions[a_msd], _actions[a_var], _actions[a_kurt]});
        moving->addSeparator();
        moving->addActions({_actions[a_min], _actions[a_max]});
        moving->addSeparator();
        moving->addActions({_actions[a_freq], _actions[a_period]});
        moving->addSeparator();
        moving->addActions({_actions[a_offset], _actions[a_peak], _actions[a_peak_to_peak]});
        moving->addSeparator();
        moving->addActions({_actions[a_thresh], _actions[a_corr], _actions[a_thd]});
        menu.addSeparator();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        // Paste appears only when the clipboard holds non-empty data under mime_type.
        if (data && !data->data(QString::fromLatin1(mime_type)).isEmpty())
            menu.addAction(_actions[a_paste]);
        const auto* parent = _menu_node->parent_node();
        if (parent && parent->type() != varn::data_model_node::device_node) {
            menu.addAction(_actions[a_copy]);
            menu.addSeparator();
            menu.addAction(_actions[a_remove]);
        }
    }
    // exec blocks until the menu closes; a chosen action runs inside it while _menu_node still
    // names this node.
    menu.exec(_form->view->viewport()->mapToGlobal(pos));
}

varn::hw::adc* widget::add(varn::hw::adc* adc)
{
    // The device enters the model before the object is listed. The object is returned so callers
    // can start it in the same expression.
    _model->add_device(adc->varn_device());
    _adcs.append(adc);
    return adc;
}

void widget::add_hardware()
{
    _hardware->setWindowTitle(tr("Add hardware"));
    // A rejected dialog adds nothing.
    if (_hardware->exec(QString()) != QDialog::Accepted)
        return;
    const QString type = _hardware->type();
    const QString id = _hardware->id();
    // A new device whose type and id both equal those of a device made here is refused with a
    // warning, and nothing is made.
    for (auto* adc : std::as_const(_adcs)) {
        auto* device = adc->varn_device();
        if (device->device_type() == type && device->id() == id) {
            modal::message(QMessageBox::Warning, nullptr, tr("Add device"), tr("Such device already exists."));
            return;
        }
    }
    start(_hardware->create_device(), type);
}

void widget::add_generator()
{
    _hardware->setWindowTitle(tr("Add generator"));
    if (_hardware->exec(QStringLiteral("generator")) != QDialog::Accepted)
        return;
    auto* adc = _hardware->create_device(QStringLiteral("generator"));
    // The dialog's configuration reaches the generator before it starts; a null generator is left
    // for start to report.
    if (adc)
        adc->set_config(_hardware->config());
    start(adc, QStringLiteral("generator"));
}

void widget::add_audio()
{
    _hardware->setWindowTitle(tr("Add audio input device"));
    if (_hardware->exec(QStringLiteral("audio")) != QDialog::Accepted)
        return;
    start(_hardware->create_device(QStringLiteral("audio")), QStringLiteral("audio"));
}

void widget::start(varn::hw::adc* adc, const QString& type)
{
    if (!adc) {
        logger::warning(log_tag, tr("no device of the type \"%1\" could be made").arg(type));
        modal::message(QMessageBox::Warning, nullptr, tr("Add device"),
                       tr("No device of the type \"%1\" could be made.").arg(type));
        return;
    }
    // Id and rate are read from the dialog again, so start has to follow that dialog's exec
    // directly.
    add(adc)->start(_hardware->id(), _hardware->rate());
}

void widget::add_player()
{
    // The player is made directly, without the dialog, and started with an empty id and a rate of
    // zero.
    add(new varn::hw::player(nullptr))->start(QString(), 0);
}

void widget::add_processing(const char* class_name)
{
    // Only an analog channel can take a processing channel; any other menu node, or one deleted
    // meanwhile, adds nothing.
    auto* source = qobject_cast<varn::analog_data*>(_menu_node.data());
    if (!source)
        return;
    // Every name the slots below pass is listed in processings, so the lookup yields a maker.
    maker_of(QLatin1String(class_name))(source);
}

void widget::add_iir_filter() { add_processing("varn::math::filter_iir"); }
void widget::add_integrator() { add_processing("varn::math::intg"); }
void widget::add_differentiator() { add_processing("varn::math::diff"); }
void widget::add_rms() { add_processing("varn::math::moving::rms"); }
void widget::add_var() { add_processing("varn::math::moving::var"); }
void widget::add_msd() { add_processing("varn::math::moving::msd"); }
void widget::add_avg() { add_processing("varn::math::moving::avg"); }
void widget::add_kurt() { add_processing("varn::math::moving::kurt"); }
void widget::add_offset() { add_processing("varn::math::moving::offset"); }
void widget::add_freq() { add_processing("varn::math::moving::freq"); }
void widget::add_period() { add_processing("varn::math::moving::period"); }
void widget::add_median() { add_processing("varn::math::moving::median"); }
void widget::add_max() { add_processing("varn::math::moving::max"); }
void widget::add_min() { add_processing("varn::math::moving::min"); }
void widget::add_peak_to_peak() { add_processing("varn::math::moving::peak_to_peak"); }
void widget::add_peak() { add_processing("varn::math::moving::peak"); }
void widget::add_thresh() { add_processing("varn::math::moving::thresh"); }
void widget::add_corr() { add_processing("varn::math::moving::corr"); }
void widget::add_thd() { add_processing("varn::math::moving::thd"); }

void widget::remove()
{
    varn::data_model_node* node = _menu_node;
    // Null also when the node was deleted after the menu opened.
    if (!node)
        return;
    // A node that is the device of an object made here is removed by deleting that object.
    const auto owner = std::find_if(_adcs.begin(), _adcs.end(),
                                    [node](varn::hw::adc* adc) { return adc->varn_device() == node; });
    if (owner != _adcs.end()) {
        varn::hw::adc* adc = *owner;
        // Erased from the list before the delete, so no deleted object is left listed.
        _adcs.erase(owner);
        // Waits for the acquisition thread; the device leaves the model with
        // its channels.
        delete adc;
        return;
    }
    // Devices and their inputs belong to their acquisition objects; only
    // processing channels are deleted here.
    if (!qobject_cast<varn::analog_data*>(node->parent_node())) {
        logger::warning(log_tag, tr("\"%1\" is not a processing channel of this panel; not removed")
                                     .arg(node->full_name()));
        return;
    }
    _model->remove(node);
    // Taken out of the model now but deleted later from the event loop, so callers still on the
    // stack that hold the node can finish.
    node->deleteLater();
}

void widget::copy()
{
    if (!_menu_node)
        return;
    QDomDocument document;
    // The node writes itself into a root element named "node", which paste looks for.
    QDomElement element = document.createElement(QStringLiteral("node"));
    document.appendChild(element);
    _menu_node->save(element);
    auto* data = new QMimeData();
    // Serialized with an indent of 1. The clipboard takes ownership of the QMimeData.
    data->setData(QString::fromLatin1(mime_type), document.toByteArray(1));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void widget::paste()
{
    if (!_menu_node)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return;
    QDomDocument document;
    // Clipboard data in another format, or none at all, fails to parse and nothing is pasted.
    if (!document.setContent(data->data(QString::fromLatin1(mime_type)), false)) {
        logger::warning(log_tag, tr("the clipboard holds no node: nothing pasted"));
        return;
    }
    QDomElement element = document.firstChildElement(QStringLiteral("node"));
    if (element.isNull()) {
        logger::warning(log_tag, tr("the clipboard holds no node: nothing pasted"));
        return;
    }
    // The emit returns create_node's result through the direct connection made in the constructor.
    // A null node, from a skipped class or a wrong parent, pastes nothing; otherwise the new node
    // reads back its saved state.
    if (auto* node = Q_EMIT _model->create_node(_menu_node, element))
        node->load(element);
}

varn::data_model_node* widget::create_node(varn::data_model_node* parent, QDomElement& device_element)
{
    // The class comes from the element's node attribute, the name that the node's save wrote.
    const QString class_name = device_element.attribute(QStringLiteral("node"));
    if (class_name == device_class) {
        // Devices are made only at the top of the tree, by the workspace
        // loader: never inside a tree and never by a paste.
        if (parent) {
            logger::warning(log_tag, tr("a device below \"%1\" is skipped").arg(parent->full_name()));
            return nullptr;
        }
        const QString type = device_element.attribute(QStringLiteral("type"));
        // The player type is built directly; any other type goes to the hardware dialog's factory,
        // which may return null.
        varn::hw::adc* adc =
            type == player_type ? new varn::hw::player(nullptr) : _hardware->create_device(type);
        if (!adc) {
            logger::warning(log_tag, tr("no device of the type \"%1\": the device is skipped").arg(type));
            return nullptr;
        }
        // Listed so that clear, remove and the destructor reach the object. The model gets the
        // device through the return value, so add is not called, and nothing starts it here.
        _adcs.append(adc);
        return adc->varn_device();
    }
    const channel_maker maker = maker_of(class_name);
    if (!maker) {
        logger::warning(log_tag, tr("unknown class \"%1\": the node is skipped").arg(class_name));
        return nullptr;
    }
    // A processing element needs an analog channel as parent; on a device-level node or at the top
    // of the tree it is skipped.
    auto* source = qobject_cast<varn::analog_data*>(parent);
    if (!source) {
        logger::warning(log_tag, tr("a \"%1\" belongs below a channel: the node is skipped").arg(class_name));
        return nullptr;
    }
    return maker(source);
}

void widget::selection_changed(QModelIndex current, QModelIndex)
{
    // An invalid index gives no node, and so page 0.
    varn::data_model_node* node = current.isValid() ? _model->node(current) : nullptr;
    // The node type's number is the page index. A device shows the page at device_node, a channel
    // the page at analog_node, and any other type page 0.
    const int page = node ? int(node->type()) : 0;
    if (page == varn::data_model_node::device_node || page == varn::data_model_node::analog_node) {
        // The static_cast relies on the two pages added in the constructor sitting at these
        // indexes.
        static_cast<widget_node*>(_form->stackedWidget->widget(page))->set_node(node);
        _form->stackedWidget->setCurrentIndex(page);
    } else {
        _form->stackedWidget->setCurrentIndex(0);
    }
}

} // namespace varn::gui::config
