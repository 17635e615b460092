/*
 * Sends each standard dialog either to a process-wide responder or to Qt's own static call.
 * installed holds the responder. Every public call checks it first, packs its arguments into a
 * request through asking, and turns the answer back into the return type of the Qt call it
 * replaces. Without a responder the Qt call runs with all its arguments, including the options,
 * flags and echo mode that a request does not carry.
 */
#include "gui/modal.h"

#include <utility>

namespace varn::gui {

namespace {

modal::responder& installed()
{
    // Function-local static, built on first use and empty until set_responder fills it, so Qt's
    // dialogs are what runs by default.
    static modal::responder r;
    return r;
}

modal::request asking(modal::kind kind, QWidget* parent, const QString& title, const QString& text = {})
{
    modal::request q;
    q.kind = kind;
    q.parent = parent;
    q.title = title;
    q.text = text;
    return q;
}

} // namespace

modal::responder modal::set_responder(responder r)
{
    // std::exchange stores the new responder and returns the old one, so a caller can put it back
    // afterwards.
    return std::exchange(installed(), std::move(r));
}

QMessageBox::StandardButton modal::message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton default_button)
{
    if (installed()) {
        request q = asking(kind::message, parent, title, text);
        q.icon = icon;
        q.buttons = buttons;
        q.default_button = default_button;
        // Only the answer's button is read; answer::cancel gives NoButton.
        return installed()(q).button;
    }
    switch (icon) {
    case QMessageBox::Information:
        return QMessageBox::information(parent, title, text, buttons, default_button);
    case QMessageBox::Warning:
        return QMessageBox::warning(parent, title, text, buttons, default_button);
    case QMessageBox::Critical:
        return QMessageBox::critical(parent, title, text, buttons, default_button);
    case QMessageBox::Question:
        return QMessageBox::question(parent, title, text, buttons, default_button);
    case QMessageBox::NoIcon:
        break;
    }
    // Qt has no static call for a box without icon: the same box, built here.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(default_button);
    // An exec result of -1 becomes Cancel. Any other result is read from the button actually
    // clicked, which standardButton maps back to its StandardButton value.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

namespace {

// A file dialog answered by the responder: the chosen path, and the chosen
// filter where the caller asked for it.
QString scripted_file(modal::kind kind, QWidget* parent, const QString& caption, const QString& dir,
                      const QString& filter, QString* selected_filter)
{
    modal::request q = asking(kind, parent, caption);
    q.value = dir;
    q.filter = filter;
    const modal::answer a = installed()(q);
    // The caller's filter is overwritten only when the responder chose a path and named a filter,
    // so a cancelled dialog or a path-only answer leaves it as it was.
    if (selected_filter && !a.text.isEmpty() && !a.selected_filter.isEmpty())
        *selected_filter = a.selected_filter;
    // An empty text is the cancelled case, the same value Qt's file calls return when the user
    // cancels.
    return a.text;
}

} // namespace

QString modal::open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                              QString* selected_filter, QFileDialog::Options options)
{
    if (installed())
        return scripted_file(kind::open_file, parent, caption, dir, filter, selected_filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selected_filter, options);
}

QString modal::save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                              QString* selected_filter, QFileDialog::Options options)
{
    if (installed())
        return scripted_file(kind::save_file, parent, caption, dir, filter, selected_filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selected_filter, options);
}

QString modal::existing_directory(QWidget* parent, const QString& caption, const QString& dir,
                                  QFileDialog::Options options)
{
    // Passes no filter and no selected-filter pointer, since the directory chooser takes neither.
    if (installed())
        return scripted_file(kind::existing_directory, parent, caption, dir, {}, nullptr);
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

QColor modal::color(const QColor& initial, QWidget* parent, const QString& title,
                    QColorDialog::ColorDialogOptions options)
{
    if (installed()) {
        request q = asking(kind::color, parent, title);
        q.color = initial;
        // A cancel answer carries a default-constructed, invalid colour, as answer documents.
        return installed()(q).color;
    }
    return QColorDialog::getColor(initial, parent, title, options);
}

QString modal::text(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                    const QString& text, bool* ok, Qt::WindowFlags flags, Qt::InputMethodHints hints)
{
    if (installed()) {
        request q = asking(kind::text, parent, title, label);
        q.value = text;
        const answer a = installed()(q);
        // ok is optional; when given it mirrors accepted. A refused input returns an empty string
        // even if the responder supplied text.
        if (ok)
            *ok = a.accepted;
        return a.accepted ? a.text : QString();
    }
    return QInputDialog::getText(parent, title, label, mode, text, ok, flags, hints);
}

} // namespace varn::gui
