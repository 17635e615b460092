#pragma once

#include <QtCore/QList>
#include <QtWidgets/QMainWindow>

#include <set>

class QAction;
class QDockWidget;
class QDomDocument;
class QToolButton;
class about_dialog;
class config_dock;
class lang_options;
class log_dock;
class tool_dock;
class tool_interface;

namespace varn {
class data_model;
}
namespace varn::gui::options {
class dialog;
}

// The program's one window: a tool bar and docks only. It owns the
// measurement tree, the configuration and log docks, the options dialog,
// the about box and every open tool dock, finishes the start-up (data
// directory, log, tool plug-ins, default workspace) and writes the default
// workspace whenever it is closed.
class main_window : public QMainWindow
{
    Q_OBJECT

public:
    // `tool_directory`: where the tool plug-ins lie; empty for the "tools"
    // folder beside the program.
    explicit main_window(QWidget* parent = nullptr, const QString& tool_directory = {});
    ~main_window() override;

    // A new dock of the tool of that type, or null when no plug-in has the
    // type or the plug-in made no dock.
    QDockWidget* create_tool_dock(const QString& type);

    // Restores the state saved in `path` into this window without clearing
    // it first. A file that cannot be read or parsed changes nothing: false,
    // and `error` tells why.
    bool load_workspace_file(const QString& path, QString* error = nullptr);
    // Writes the state to `path`, whole or not at all (an existing file
    // stays as it was when writing fails): false, and `error` tells why.
    bool write_workspace_file(const QString& path, QString* error = nullptr);

    const QString& workspace_path() const { return _workspace_path; }
    varn::data_model* model() const { return _model; }
    config_dock* configuration() const { return _config_dock; }
    log_dock* log() const { return _log_dock; }
    QToolButton* tools_button() const { return _tools_button; }
    const QList<tool_interface*>& tools() const { return _tools; }
    const std::set<tool_dock*>& tool_docks() const { return _tool_docks; }

public Q_SLOTS:
    void new_workspace();
    void open_workspace();
    void save_workspace();
    void add_tool(QAction* action);
    void remove_tool();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_form();
    void apply_workspace(const QDomDocument& document);
    // Restores the window's saved geometry and its dock and tool bar layout;
    // a damaged one is logged and leaves that part as it is.
    void restore_layout(const QByteArray& geometry, const QByteArray& state);
    void load_default_workspace();

    struct form;
    form* _ui;
    varn::data_model* _model = nullptr;
    config_dock* _config_dock = nullptr;
    log_dock* _log_dock = nullptr;
    lang_options* _lang_options = nullptr;
    varn::gui::options::dialog* _options = nullptr;
    about_dialog* _about = nullptr;
    QToolButton* _tools_button = nullptr;
    QString _workspace_path;
    QList<tool_interface*> _tools;
    // Ordered by address, as the workspace lists them.
    std::set<tool_dock*> _tool_docks;
};
