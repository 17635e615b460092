/*
 * Tests the modal seam that message boxes and file, directory, color and text prompts go through.
 * With a scripted_modal in place, each call takes the next queued answer and is recorded as a
 * request with its kind and arguments. Without one, the real Qt dialog opens with the same
 * arguments and its result comes back. A source scan then checks that no file under gui or app,
 * other than gui/modal.cpp, calls Qt's dialog statics directly.
 */
#include "gui/modal.h"

#include "support/scripted_modal.h"

#include <QtCore/QDirIterator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

using varn::gui::modal;

TEST(modal, scripted_user_answers_every_family_and_sees_what_was_asked)
{
    // Answers are used in the order queued, one per call, so the seventh, cancel, goes to the
    // second text prompt.
    varn::test::scripted_modal user;
    user.then(modal::answer::pressed(QMessageBox::No))
        .then(modal::answer::path("/data/run.varn"))
        .then(modal::answer::path("/data/ref.csv", "CSV (*.csv)"))
        .then(modal::answer::path("/data"))
        .then(modal::answer::chosen(Qt::green))
        .then(modal::answer::typed("rotor"))
        .then(modal::answer::cancel());

    EXPECT_EQ(modal::message(QMessageBox::Question, nullptr, "Remove", "Remove the node?",
                             QMessageBox::Yes | QMessageBox::No),
              QMessageBox::No);
    EXPECT_EQ(modal::open_file_name(nullptr, "Select workspace file", "/data", "Zandrel worspace files (*.varn)"),
              "/data/run.varn");
    // This is an in-out argument: the answer's filter replaces it, so after the call it reads "CSV
    // (*.csv)".
    QString selected = "Runout reference (*.varnrunout)";
    EXPECT_EQ(modal::save_file_name(nullptr, "Save runout reference", "/data",
                                    "Runout reference (*.varnrunout);;CSV (*.csv)", &selected),
              "/data/ref.csv");
    EXPECT_EQ(selected, "CSV (*.csv)");
    EXPECT_EQ(modal::existing_directory(nullptr, "Select import direcotry"), "/data");
    EXPECT_EQ(modal::color(Qt::red), QColor(Qt::green));
    bool ok = false;
    EXPECT_EQ(modal::text(nullptr, "Name", "Channel name:", QLineEdit::Normal, "ch 1", &ok), "rotor");
    EXPECT_TRUE(ok);
    // A cancelled text prompt gives an empty string and sets ok to false.
    EXPECT_TRUE(modal::text(nullptr, "Name", "Channel name:", QLineEdit::Normal, "ch 1", &ok).isEmpty());
    EXPECT_FALSE(ok);

    // There is one request per call, in call order, so seven calls give seven entries; value holds
    // the start directory for file prompts and the default text for text prompts.
    const auto& q = user.requests();
    ASSERT_EQ(q.size(), 7u);
    EXPECT_EQ(q[0].kind, modal::kind::message);
    EXPECT_EQ(q[0].icon, QMessageBox::Question);
    EXPECT_EQ(q[0].title, "Remove");
    EXPECT_EQ(q[0].text, "Remove the node?");
    EXPECT_EQ(q[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(q[1].kind, modal::kind::open_file);
    EXPECT_EQ(q[1].value, "/data");
    EXPECT_EQ(q[1].filter, "Zandrel worspace files (*.varn)");
    EXPECT_EQ(q[2].kind, modal::kind::save_file);
    EXPECT_EQ(q[2].title, "Save runout reference");
    EXPECT_EQ(q[3].kind, modal::kind::existing_directory);
    EXPECT_EQ(q[4].kind, modal::kind::color);
    // The color request records the initial color, not the answer.
    EXPECT_EQ(q[4].color, QColor(Qt::red));
    EXPECT_EQ(q[5].kind, modal::kind::text);
    EXPECT_EQ(q[5].text, "Channel name:");
    EXPECT_EQ(q[5].value, "ch 1");
}

TEST(modal, cancelled_save_leaves_the_selected_filter)
{
    varn::test::scripted_modal user;
    user.then(modal::answer::cancel());
    QString selected = "CSV (*.csv)";
    EXPECT_TRUE(modal::save_file_name(nullptr, "Save", {}, "A (*.a);;CSV (*.csv)", &selected).isEmpty());
    EXPECT_EQ(selected, "CSV (*.csv)");
}

// Acts on the dialog Qt opens, from inside its event loop, as a user would.
// A dialog that `act` leaves open is closed, so a failed check cannot hang.
void when_a_dialog_opens(std::function<void(QWidget*)> act)
{
    // Qt's static dialogs block in their own event loop, so a timer polling every 10 ms for the
    // active modal widget is what lets code run while the dialog is open.
    auto* poll = new QTimer;
    // Held by the lambda, so every firing checks the same five-second deadline.
    auto deadline = std::make_shared<QDeadlineTimer>(5000);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, act] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            // The timer is stopped and deleted later, not at once, because this code runs inside
            // its own timeout.
            poll->deleteLater();
            poll->stop();
            act(dialog);
            // act can return early, for example when one of its ASSERT checks fails, and leave the
            // dialog up; closing it lets the blocked call return.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "dialog left open";
                dialog->close();
            }
        } else if (deadline->hasExpired()) {
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "no dialog opened";
        }
    });
    poll->start(10);
}

TEST(modal, without_a_responder_qt_dialogs_open_with_the_same_arguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Lives in a temporary directory, so the file dialog starts in a directory that exists.
    const QString chosen = dir.filePath("run.varn");

    QString title, text;
    when_a_dialog_opens([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        // The Cancel click must come back unchanged from message, showing the seam passes the real
        // button through.
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(modal::message(QMessageBox::Warning, nullptr, "Add device", "Such device already exists.",
                             QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Cancel);
    EXPECT_EQ(title, "Add device");
    EXPECT_EQ(text, "Such device already exists.");

    when_a_dialog_opens([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        box->button(QMessageBox::Ok)->click();
    });
    // With no buttons argument the box must still offer Ok, and clicking it must return Ok.
    EXPECT_EQ(modal::message(QMessageBox::NoIcon, nullptr, {}, "The device is not found"), QMessageBox::Ok);

    QStringList filters;
    when_a_dialog_opens([&](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(files, nullptr);
        title = files->windowTitle();
        filters = files->nameFilters();
        files->selectFile(chosen);
        // accept is called through QDialog, where it is public; because it is virtual, the
        // dialog's own override still runs.
        static_cast<QDialog*>(files)->accept();
    });
    EXPECT_EQ(modal::save_file_name(nullptr, "Saving workspace file", dir.path(),
                                    "Zandrel worspace files (*.varn)"),
              chosen);
    EXPECT_EQ(title, "Saving workspace file");
    // The single filter string must reach the dialog as its one name filter.
    EXPECT_EQ(filters, QStringList({"Zandrel worspace files (*.varn)"}));

    when_a_dialog_opens([&](QWidget* w) {
        auto* colors = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(colors, nullptr);
        // The initial color passed to color must be the dialog's starting color.
        EXPECT_EQ(colors->currentColor(), QColor(Qt::red));
        colors->setCurrentColor(Qt::blue);
        static_cast<QDialog*>(colors)->accept();
    });
    EXPECT_EQ(modal::color(Qt::red), QColor(Qt::blue));

    when_a_dialog_opens([&](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        text = input->labelText();
        // The default text must be pre-filled in the input field.
        EXPECT_EQ(input->textValue(), "ch 1");
        input->setTextValue("rotor");
        static_cast<QDialog*>(input)->accept();
    });
    bool ok = false;
    EXPECT_EQ(modal::text(nullptr, "Name", "Channel name:", QLineEdit::Normal, "ch 1", &ok), "rotor");
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "Channel name:");
}

// "file:line" of every call of a Qt dialog static in the sources under
// `roots` of `base`, except in the seam itself.
QStringList dialog_statics_outside_the_seam(const QString& base, const QStringList& roots)
{
    // Matches the QMessageBox statics information, warning, critical and question, plus
    // QFileDialog::get*, QColorDialog::getColor and QInputDialog::get*; enum values such as
    // QMessageBox::Warning start with a capital and do not match.
    static const QRegularExpression call(R"(\bQ(MessageBox::(information|warning|critical|question))"
                                         R"(|FileDialog::get\w+|ColorDialog::getColor|InputDialog::get\w+)\b)");
    // Only C and C++ source and header extensions are scanned; other files under the roots are
    // skipped.
    static const QRegularExpression source(R"(\.(h|hpp|cpp|cc|cxx)$)");
    const QDir top(base);
    QStringList found;
    for (const QString& root : roots) {
        QDirIterator it(top.filePath(root), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = top.relativeFilePath(path);
            // The comparison uses the path relative to base, so only the seam's own file at
            // gui/modal.cpp is skipped.
            if (!source.match(name).hasMatch() || name == "gui/modal.cpp")
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                // An unreadable file is reported as a finding, so the scan cannot pass by skipping
                // it.
                found << name + ": unreadable";
                continue;
            }
            int line = 0;
            while (!file.atEnd()) {
                // Lines are counted from 1, and a line is reported once however many calls it
                // holds.
                ++line;
                if (call.match(QString::fromUtf8(file.readLine())).hasMatch())
                    found << QString("%1:%2").arg(name).arg(line);
            }
        }
    }
    // Sorting makes the result independent of directory iteration order.
    found.sort();
    return found;
}

TEST(modal, the_scan_finds_every_dialog_static)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // ASSERT_TRUE here leaves only the lambda; the QFile closes when it goes out of scope, so the
    // text is on disk before the scan.
    const auto plant = [&](const QString& name, const QByteArray& text) {
        QDir(dir.path()).mkpath(QFileInfo(name).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    plant("gui/view/panel.cpp", "QMessageBox::information(this, t, x);\n"
                                "QMessageBox::warning(this, t, x);\n"
                                "QMessageBox::critical(this, t, x);\n"
                                "auto b = QMessageBox::question(this, t, x);\n"
                                "QFileDialog::getOpenFileName(this);\n"
                                "QFileDialog::getSaveFileName(this);\n"
                                "QFileDialog::getExistingDirectory(this);\n"
                                "QColorDialog::getColor(c);\n"
                                "QInputDialog::getText(this, t, l);\n");
    // The first line names only the enum value and modal::warning, which must not match; the
    // getInt call on the second line must match.
    plant("app/main_window.h", "// fine: QMessageBox::Warning, modal::warning(this, t, x)\n"
                               "x = QInputDialog::getInt(this, t, l);\n");
    // These three are skipped for different reasons: the seam's own file, a .txt extension, and a
    // root outside gui and app.
    plant("gui/modal.cpp", "return QMessageBox::warning(parent, title, text);\n");
    plant("gui/notes.txt", "QMessageBox::warning(parent, title, text);\n");
    plant("core/logger.cpp", "QMessageBox::warning(parent, title, text);\n");

    QStringList expected;
    // These are the nine panel.cpp lines, each holding one call of a different kind.
    for (int line = 1; line <= 9; ++line)
        expected << QString("gui/view/panel.cpp:%1").arg(line);
    expected << "app/main_window.h:2";
    expected.sort();
    EXPECT_EQ(dialog_statics_outside_the_seam(dir.path(), {"gui", "app"}), expected);
}

TEST(modal, gui_and_app_open_dialogs_only_through_the_seam)
{
    // Scans gui and app under VARN_SOURCE_DIR; each hit appears as file:line in the failure
    // message.
    const QStringList found = dialog_statics_outside_the_seam(VARN_SOURCE_DIR, {"gui", "app"});
    EXPECT_TRUE(found.isEmpty()) << "Qt dialog statics outside varn::gui::modal:\n"
                                 << found.join('\n').toStdString();
}

} // namespace
