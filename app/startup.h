#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class QApplication;
class QTranslator;

// The steps of the program's start before the main window exists; `main`
// runs them in order, tests call them one by one.
namespace varn::app {

// Registers the program's icons and built-in style sheet (they live in this
// static library, which nothing else would pull in).
void init_resources();

// Organisation "Zandrel", application "VARN", version "2.32.1 build 198".
void set_identity();

// The user's style sheet, "styles.css" in the per-application configuration
// folder while the application name is "VARN" (~/.config/Zandrel/VARN).
QString user_style_sheet_path();
// The text of the user's sheet when that file exists (an empty file gives an
// empty sheet: it replaces the built-in one whole), else the built-in sheet.
QString style_sheet();

// "translation/languages" under `application_dir`, or "translation" when
// it has no "languages".
QString translation_folder(const QString& application_dir);
// The stored interface language, from the store the language page writes;
// the system locale's name when nothing is stored, an empty text when an
// empty one is.
QString stored_language();
// Installs, in listing order, a translator for every "*.qm" file of
// `folder` whose name contains `language` (case-sensitive); none for an
// empty language. A file that does not load still gets its (empty)
// translator. Returns them; they stay installed for the life of the process.
QList<QTranslator*> install_translations(const QString& folder, const QString& language);

} // namespace varn::app
