#pragma once

#include "gui/gui_export.h"

#include <QtGui/QColor>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>

#include <functional>

namespace varn::gui {

// The one way the system opens a standard modal dialog: message boxes, file
// and directory choosers, the colour dialog and the text input. Each call
// takes the arguments of Qt's own static call and, by default, forwards to
// it. A responder installed with `set_responder` answers instead, so that a
// test can script what the user would have chosen and read what was asked.
// GUI thread only.
class VARN_GUI_EXPORT modal
{
public:
    enum class kind { message, open_file, save_file, existing_directory, color, text };

    // What a dialog asks. Fields that do not apply to its kind stay empty.
    struct request
    {
        modal::kind kind = modal::kind::message;
        QWidget* parent = nullptr;
        QString title;
        // Message text, or the input dialog's label.
        QString text;
        // Start directory (file dialogs) or initial text (input dialog).
        QString value;
        QString filter;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        QColor color;
    };

    // What the user chose. A cancelled file dialog answers an empty text, a
    // cancelled colour dialog an invalid colour, a cancelled input dialog
    // `accepted` false.
    struct answer
    {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString text;
        QString selected_filter;
        QColor color;
        bool accepted = false;

        static answer cancel() { return {}; }
        static answer pressed(QMessageBox::StandardButton b) { return {b, {}, {}, {}, true}; }
        static answer path(const QString& p, const QString& filter = {})
        {
            return {QMessageBox::NoButton, p, filter, {}, true};
        }
        static answer chosen(const QColor& c) { return {QMessageBox::NoButton, {}, {}, c, true}; }
        static answer typed(const QString& t) { return {QMessageBox::NoButton, t, {}, {}, true}; }
    };

    using responder = std::function<answer(const request&)>;

    // Installs `r` (an empty one restores Qt's dialogs); returns the one it
    // replaces.
    static responder set_responder(responder r);

    // The information, warning, critical or question box by `icon`; a box
    // without icon for QMessageBox::NoIcon.
    static QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton default_button = QMessageBox::NoButton);

    static QString open_file_name(QWidget* parent = nullptr, const QString& caption = {}, const QString& dir = {},
                                  const QString& filter = {}, QString* selected_filter = nullptr,
                                  QFileDialog::Options options = {});
    static QString save_file_name(QWidget* parent = nullptr, const QString& caption = {}, const QString& dir = {},
                                  const QString& filter = {}, QString* selected_filter = nullptr,
                                  QFileDialog::Options options = {});
    static QString existing_directory(QWidget* parent = nullptr, const QString& caption = {},
                                      const QString& dir = {},
                                      QFileDialog::Options options = QFileDialog::ShowDirsOnly);

    static QColor color(const QColor& initial = Qt::white, QWidget* parent = nullptr, const QString& title = {},
                        QColorDialog::ColorDialogOptions options = {});

    static QString text(QWidget* parent, const QString& title, const QString& label,
                        QLineEdit::EchoMode mode = QLineEdit::Normal, const QString& text = {}, bool* ok = nullptr,
                        Qt::WindowFlags flags = {}, Qt::InputMethodHints hints = Qt::ImhNone);
};

} // namespace varn::gui
