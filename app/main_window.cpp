/*
 * Builds the main window: a tool bar of workspace, tool, configuration, log, options and about
 * actions, with docks in place of a central widget. Tool plug-ins are loaded once into `_tools`.
 * `create_tool_dock` makes a floating dock from the plug-in matching a type and records it in
 * `_tool_docks`; `remove_tool` prunes that set when a dock is destroyed, and `new_workspace`
 * empties it. A workspace is an XML document with a "varn" root holding the window geometry and
 * state in base64 attributes, a "config" element and a "tools" list. `write_workspace_file`
 * produces it and `apply_workspace` replays it: docks first, then the layout. The default
 * workspace in the data directory is loaded at construction and written on every close.
 */
#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/config_dock.h"
#include "app/lang_options.h"
#include "app/log_dock.h"
#include "app/startup.h"
#include "app/tool_loader.h"
#include "app/version.h"
#include "app/window_state_check.h"

#include "tools/common/tool_dock.h"
#include "tools/common/tool_interface.h"

#include "core/data_model.h"
#include "core/logger.h"
#include "gui/config/widget.h"
#include "gui/data_directory.h"
#include "gui/modal.h"
#include "gui/options/dialog.h"
#include "gui/options/player/widget.h"
#include "gui/options/scr/widget.h"
#include "gui/options/units/widget.h"
#include "gui/recorder/chart/chart.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QSettings>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtXml/QDomDocument>

namespace {
// Log tag of every message this window writes.
const QString tag = QStringLiteral("varn");
const QString filter = QStringLiteral("Zandrel worspace files (*.varn)");
// Settings key of the last path chosen in the open or save dialog; it only sets where the next
// dialog starts.
const QString path_key = QStringLiteral("workspace_path");

QSettings settings()
{
    return QSettings(QStringLiteral("Zandrel"), QStringLiteral("varn"));
}
} // namespace

struct main_window::form
{
    QWidget* centralwidget = nullptr;
    QMenuBar* menubar = nullptr;
    QStatusBar* statusbar = nullptr;
    QToolBar* toolBar = nullptr;
};

main_window::main_window(QWidget* parent, const QString& tool_directory)
    : QMainWindow(parent)
    , _ui(new form)
{
    // `init_resources` registers only on its first call, so calling it again after main does
    // nothing.
    varn::app::init_resources();
    QCoreApplication::setOrganizationName(QStringLiteral("Zandrel"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zandrel.com"));
    // These override what `set_identity` stored earlier in main; from here on the application name
    // is lowercase.
    QCoreApplication::setApplicationName(QStringLiteral("varn"));
    build_form();
    setWindowTitle(varn::app::program_title());
    // The form's central widget is taken out and deleted so the docks alone fill the window, and
    // the form's pointer is cleared to match.
    delete takeCentralWidget();
    _ui->centralwidget = nullptr;
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);

    const QString data_directory = varn::gui::data_directory();
    _workspace_path = data_directory + QStringLiteral("/workspace.varn");
    const QString log_directory = data_directory + QStringLiteral("/logs");
    // `mkpath` also creates the missing parent folders and succeeds when the folder already
    // exists.
    QDir().mkpath(log_directory);
    varn::logger::init(log_directory, 10, varn::logger::MB, 100);

    // The model is a child of the window and is handed to the configuration dock and to every tool
    // dock.
    _model = new varn::data_model(this);

    // Each tool bar action is owned by the window and calls a member slot of it.
    auto add_action = [this](const char* icon, const QString& text, void (main_window::*slot)()) {
        auto* action = new QAction(QIcon(QString::fromLatin1(icon)), text, this);
        _ui->toolBar->addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    add_action(":/icons/new", tr("New"), &main_window::new_workspace);
    add_action(":/icons/open", tr("Open"), &main_window::open_workspace);
    add_action(":/icons/save", tr("Save"), &main_window::save_workspace);

    _tools_button = new QToolButton(this);
    _tools_button->setObjectName(QStringLiteral("tools_button"));
    _tools_button->setMenu(new QMenu(_tools_button));
    // `InstantPopup` opens the menu on any press, so a choice arrives as the menu action in the
    // button's `triggered` signal.
    _tools_button->setPopupMode(QToolButton::InstantPopup);
    _tools_button->setStyleSheet(QStringLiteral("QToolButton {background-color: #067fff}"));
    QAction* tools_action = _ui->toolBar->addWidget(_tools_button);
    tools_action->setIcon(QIcon(QStringLiteral(":/icons/PLUS")));
    tools_action->setText(tr("Tools"));
    _tools_button->setDefaultAction(tools_action);

    _config_dock = new config_dock(this, _model);
    addDockWidget(Qt::LeftDockWidgetArea, _config_dock);
    // Each fixed dock starts floating and hidden. Its toggle action on the tool bar shows it, and
    // a restored layout may show it too.
    _config_dock->setFloating(true);
    _config_dock->close();
    QAction* config_toggle = _config_dock->toggleViewAction();
    config_toggle->setIcon(QIcon(QStringLiteral(":/icons/config")));
    _ui->toolBar->addAction(config_toggle);

    // An empty argument means the "tools" folder next to the executable.
    _tools = varn::app::load_tools(tool_directory.isEmpty()
                                       ? QCoreApplication::applicationDirPath() + QStringLiteral("/tools")
                                       : tool_directory);
    for (tool_interface* tool : std::as_const(_tools)) {
        QAction* entry = _tools_button->menu()->addAction(tool->icon(), tool->name());
        // The menu entry stores the plug-in type, which `add_tool` reads back to pick the plug-in.
        entry->setData(tool->type());
    }
    // A string-based connection: it is resolved at run time, so `add_tool` must stay a slot taking
    // a `QAction*`.
    connect(_tools_button, SIGNAL(triggered(QAction*)), this, SLOT(add_tool(QAction*)));

    _log_dock = new log_dock(this);
    addDockWidget(Qt::LeftDockWidgetArea, _log_dock);
    _log_dock->setFloating(true);
    _log_dock->close();
    QAction* log_toggle = _log_dock->toggleViewAction();
    log_toggle->setIcon(QIcon(QStringLiteral(":/icons/log")));
    _ui->toolBar->addAction(log_toggle);

    _options = new varn::gui::options::dialog(this);
    // The language page is kept in `_lang_options` as well as being added to the dialog, which is
    // its parent.
    _lang_options = new lang_options(_options);
    _options->add_options_widget(tr("Scripts"), new varn::gui::options::scr::widget(this));
    _options->add_options_widget(tr("Languages"), _lang_options);
    _options->add_options_widget(tr("Player"), new varn::gui::options::player::widget(this));
    _options->add_options_widget(tr("Units"), new varn::gui::options::units::widget(this));
    varn::gui::recorder::chart::chart::clear_cache();

    auto* options_action = new QAction(QIcon(QStringLiteral(":/icons/options")), tr("Options"), this);
    _ui->toolBar->addAction(options_action);
    // `exec` runs the dialog modally and blocks this handler until the dialog is closed.
    connect(options_action, &QAction::triggered, _options, [this] { _options->exec(); });

    _about = new about_dialog(this);
    auto* about_action = new QAction(QIcon(QStringLiteral(":/icons/about")), tr("About"), this);
    _ui->toolBar->addAction(about_action);
    connect(about_action, &QAction::triggered, _about, [this] { _about->exec(); });

    // Loaded last, so the tool plug-ins and fixed docks that a saved layout names exist already.
    load_default_workspace();
    varn::logger::info(tag, windowTitle() + QLatin1Char(' ') + tr("is started"));
}

main_window::~main_window()
{
    varn::logger::info(tag, windowTitle() + QLatin1Char(' ') + tr("is stopped"));
    delete _ui;
    // `_tools` only holds plug-in pointers; clearing the list does not delete the objects.
    _tools.clear();
    // The docks still alive go with the window; their destroyed() must not
    // reach a set that is gone.
    for (tool_dock* dock : _tool_docks)
        disconnect(dock, nullptr, this, nullptr);
    _tool_docks.clear();
}

// Lays out the form: central widget, menu bar, status bar and a top tool bar. The constructor
// removes the central widget again right after.
void main_window::build_form()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("main_window"));
    resize(881, 606);
    _ui->centralwidget = new QWidget(this);
    _ui->centralwidget->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(_ui->centralwidget);
    _ui->menubar = new QMenuBar(this);
    _ui->menubar->setObjectName(QStringLiteral("menubar"));
    _ui->menubar->setGeometry(QRect(0, 0, 881, 26));
    setMenuBar(_ui->menubar);
    _ui->statusbar = new QStatusBar(this);
    _ui->statusbar->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(_ui->statusbar);
    _ui->toolBar = new QToolBar(this);
    _ui->toolBar->setObjectName(QStringLiteral("toolBar"));
    addToolBar(Qt::TopToolBarArea, _ui->toolBar);
    setWindowTitle(tr("main_window"));
    _ui->toolBar->setWindowTitle(tr("toolBar"));
}

// Linear search by type: the first plug-in whose type matches wins, and a type no plug-in has
// gives null without a log entry.
QDockWidget* main_window::create_tool_dock(const QString& type)
{
    for (tool_interface* tool : std::as_const(_tools)) {
        if (tool->type() != type)
            continue;
        tool_dock* dock = tool->create_tool(this, _model);
        if (!dock) {
            varn::logger::error(tag, tr("The tool \"%1\" gave no window; nothing is opened.").arg(type));
            return nullptr;
        }
        addDockWidget(Qt::LeftDockWidgetArea, dock);
        dock->setFloating(true);
        // An old-style connection so that `remove_tool` can use `sender()`. When `destroyed`
        // fires, the dock is no longer a `tool_dock`.
        connect(dock, SIGNAL(destroyed()), this, SLOT(remove_tool()));
        _tool_docks.insert(dock);
        return dock;
    }
    return nullptr;
}

void main_window::add_tool(QAction* action)
{
    create_tool_dock(action->data().toString());
}

void main_window::remove_tool()
{
    // The sender is being destroyed: only its address is used.
    QObject* dock = sender();
    qDebug() << "remove tool: " << dock->objectName();
    // Erasing an address that is already gone, as after `new_workspace`, changes nothing.
    _tool_docks.erase(static_cast<tool_dock*>(dock));
}

// Clears the workspace: every tool dock is scheduled for deletion, the configuration panel is
// cleared and the two fixed docks are hidden. The window geometry stays as it is.
void main_window::new_workspace()
{
    while (!_tool_docks.empty()) {
        tool_dock* dock = *_tool_docks.begin();
        // Erased before `deleteLater`, so the later `destroyed` signal finds nothing to remove and
        // a workspace written meanwhile no longer lists the dock.
        _tool_docks.erase(_tool_docks.begin());
        // Until the event loop deletes it, a dying dock must neither be
        // found by a layout restored now under its name nor be shown.
        removeDockWidget(dock);
        dock->setObjectName(QString());
        dock->deleteLater();
    }
    _config_dock->panel()->clear();
    _config_dock->close();
    _log_dock->close();
}

namespace {
// Opens and parses `path` into `document`. On failure it fills `error`, when given, with the
// file's error text or with the parser's message as "message (line L, column C)".
bool read_document(const QString& path, QDomDocument& document, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    return true;
}
} // namespace

bool main_window::load_workspace_file(const QString& path, QString* error)
{
    QDomDocument document;
    if (!read_document(path, document, error))
        return false;
    // A document that parses is applied even if its root or parts differ; absent elements reach
    // `apply_workspace` as null elements.
    apply_workspace(document);
    return true;
}

void main_window::apply_workspace(const QDomDocument& document)
{
    const QDomElement root = document.documentElement();
    // Config first, then tools, then layout: `restoreState` matches docks by object name, so the
    // tool docks must already exist.
    _config_dock->load(root.firstChildElement(QStringLiteral("config")));
    const QDomElement tools = root.firstChildElement(QStringLiteral("tools"));
    for (QDomElement tool = tools.firstChildElement(QStringLiteral("tool")); !tool.isNull();
         tool = tool.nextSiblingElement(QStringLiteral("tool"))) {
        // A tool whose type no plug-in has is skipped. The `static_cast` relies on
        // `create_tool_dock` returning only docks made by a plug-in.
        if (auto* dock = static_cast<tool_dock*>(create_tool_dock(tool.attribute(QStringLiteral("type")))))
            dock->load(tool);
    }
    // A missing attribute decodes to an empty array, which `restore_layout` leaves alone.
    restore_layout(QByteArray::fromBase64(root.attribute(QStringLiteral("geometry")).toLatin1()),
                   QByteArray::fromBase64(root.attribute(QStringLiteral("state")).toLatin1()));
}

void main_window::restore_layout(const QByteArray& geometry, const QByteArray& state)
{
    // Qt believes what the blobs say: a damaged count keeps restoreState
    // busy for minutes, a damaged size makes a window wider than any desk.
    // Nothing stored: the window stays as it is.
    if (!geometry.isEmpty()) {
        QRect desktop;
        // The desktop is the bounding rectangle of all screens, and the stored geometry is checked
        // against it.
        for (const QScreen* screen : QGuiApplication::screens())
            desktop |= screen->geometry();
        const QString fault = varn::app::window_geometry_fault(geometry, desktop);
        if (fault.isEmpty())
            restoreGeometry(geometry);
        else
            varn::logger::warning(tag, tr("The window geometry in the workspace is damaged (%1); the window is left as it is.")
                                           .arg(fault));
    }
    if (!state.isEmpty()) {
        QString fault = varn::app::window_state_fault(state);
        // `restoreState` runs only when the check found nothing, and its own refusal is logged as
        // a fault too. Version 0 matches the `saveState(0)` in `write_workspace_file`.
        if (fault.isEmpty() && !restoreState(state, 0))
            fault = tr("refused by the window");
        if (!fault.isEmpty())
            varn::logger::warning(tag, tr("The window layout in the workspace is damaged (%1); the layout is left as it is.")
                                           .arg(fault));
    }
}

void main_window::load_default_workspace()
{
    // No default workspace yet, as on a first start, is not an error.
    if (!QFile::exists(_workspace_path))
        return;
    QString error;
    if (load_workspace_file(_workspace_path, &error))
        return;
    // The next close overwrites the file: keep what it held.
    const QString backup = _workspace_path + QStringLiteral(".bak");
    // Removed first because `QFile::copy` does not overwrite an existing file.
    QFile::remove(backup);
    const bool kept = QFile::copy(_workspace_path, backup);
    varn::logger::error(tag, tr("Cannot load the workspace file %1: %2. %3")
                                 .arg(_workspace_path, error,
                                      kept ? tr("It is kept as %1.").arg(backup)
                                           : tr("It could not be kept as %1.").arg(backup)));
}

bool main_window::write_workspace_file(const QString& path, QString* error)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("varn"));
    root.setAttribute(QStringLiteral("version"), varn::app::version_number());
    root.setAttribute(QStringLiteral("build"), varn::app::version_build);
    document.appendChild(root);
    // Geometry and state go in as base64 attributes; `apply_workspace` decodes them the same way.
    root.setAttribute(QStringLiteral("geometry"), QString::fromLatin1(saveGeometry().toBase64()));
    root.setAttribute(QStringLiteral("state"), QString::fromLatin1(saveState(0).toBase64()));
    QDomElement config = document.createElement(QStringLiteral("config"));
    root.appendChild(config);
    _config_dock->save(config);
    QDomElement tools = document.createElement(QStringLiteral("tools"));
    root.appendChild(tools);
    // The set is walked in address order, so the tool elements come out, and load back, in that
    // order.
    for (tool_dock* dock : _tool_docks) {
        QDomElement tool = document.createElement(QStringLiteral("tool"));
        tools.appendChild(tool);
        dock->save(tool);
    }

    QSaveFile file(path);
    // `QSaveFile` writes to a temporary file and `commit` moves it over `path`. The chained checks
    // stop at the first failure, and `errorString` describes that step.
    if (!file.open(QIODevice::WriteOnly) || file.write(document.toByteArray(0)) < 0 || !file.commit()) {
        const QString reason = file.errorString();
        if (error)
            *error = reason;
        varn::logger::error(tag, tr("Cannot write the workspace file %1: %2").arg(path, reason));
        return false;
    }
    return true;
}

void main_window::open_workspace()
{
    const QString start = settings().value(path_key).toString();
    // An empty path means the user cancelled the dialog.
    const QString path = varn::gui::modal::open_file_name(this, tr("Select workspace file"), start, filter);
    if (path.isEmpty())
        return;
    // Read before clearing: a file that cannot be used leaves the
    // workspace as it is.
    QDomDocument document;
    QString error;
    if (!read_document(path, document, &error)) {
        varn::logger::error(tag, tr("Cannot load the workspace file %1: %2").arg(path, error));
        varn::gui::modal::message(QMessageBox::Critical, this, tr("Select workspace file"),
                                  tr("Cannot load the workspace file %1:\n%2").arg(path, error));
        return;
    }
    // Only a document that was read and parsed clears the current workspace before it is applied.
    new_workspace();
    apply_workspace(document);
    // The path is remembered only after a successful open.
    settings().setValue(path_key, path);
}

void main_window::save_workspace()
{
    const QString start = settings().value(path_key).toString();
    const QString path = varn::gui::modal::save_file_name(this, tr("Saving workspace file"), start, filter);
    if (path.isEmpty())
        return;
    QString error;
    if (!write_workspace_file(path, &error)) {
        varn::gui::modal::message(QMessageBox::Critical, this, tr("Saving workspace file"),
                                  tr("Cannot write the workspace file %1:\n%2").arg(path, error));
        return;
    }
    // The path is remembered only after a successful write.
    settings().setValue(path_key, path);
}

void main_window::closeEvent(QCloseEvent* event)
{
    // Writes the default workspace on every close and ignores the result; `write_workspace_file`
    // logs a failure itself, and the close is never refused.
    write_workspace_file(_workspace_path);
    event->accept();
}
