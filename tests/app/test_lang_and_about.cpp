/*
 * Tests the language options page and the about dialog. The language tests store a value in
 * private settings, build the page, and check what it shows, what apply writes and whether the
 * restart notice appears. The about tests compare the dialog's digest with an independent MD5 over
 * the program and its .so files, check how the digest is written as text, and read the dialog's
 * labels.
 */
#include "app/about_dialog.h"
#include "app/lang_options.h"

#include "support/private_settings.h"
#include "support/scripted_modal.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace {

using varn::gui::modal;

const QString key = QStringLiteral("options/common/language");
const QString notice = QStringLiteral("To apply the interface language change, restart the application.");

QString stored()
{
    return QSettings("Zandrel", "varn").value(key, "<none>").toString();
}

TEST(lang_options, stores_the_choice_and_tells_about_the_restart_only_on_a_change)
{
    varn::test::private_settings settings;
    // Each case gives the stored value (nullptr removes the key), the expected combo text, the
    // combo index to pick (-1 picks none), the expected stored value after apply, and whether the
    // restart notice is shown; an unknown value such as "de_DE" shows English, and apply then
    // writes "en_US" and tells the user.
    struct { const char* before; const char* shown; int choose; const char* after; bool told; } cases[] = {
        {nullptr, "English", -1, "en_US", true},   // nothing stored
        {"en_US", "English", -1, "en_US", false},  // the stored language again
        {"de_DE", "English", -1, "en_US", true},   // written by hand
        {"ru_RU", "Russian", -1, "ru_RU", false},
        {"en_US", "English", 0, "ru_RU", true},
    };
    for (const auto& c : cases) {
        QSettings s("Zandrel", "varn");
        if (c.before)
            s.setValue(key, c.before);
        else
            s.remove(key);
        // The page reads its settings when it is built, so the value has to be written out first.
        s.sync();
        lang_options page;
        auto* combo = page.findChild<QComboBox*>("comboBox");
        EXPECT_EQ(combo->currentText(), c.shown);
        if (c.choose >= 0)
            combo->setCurrentIndex(c.choose);
        varn::test::scripted_modal user;
        // An answer is queued only for the case that expects the notice box.
        if (c.told)
            user.then(modal::answer::pressed(QMessageBox::Ok));
        page.apply();
        // The stored value before the case is streamed into the failure message, so a failure
        // names its case.
        EXPECT_EQ(stored(), c.after) << (c.before ? c.before : "nothing");
        if (c.told) {
            ASSERT_EQ(user.requests().size(), 1u);
            EXPECT_EQ(user.requests()[0].text, notice);
            EXPECT_EQ(user.requests()[0].parent, nullptr);
        }
    }
}

TEST(lang_options, cancel_restores_the_entry_of_the_stored_language)
{
    varn::test::private_settings settings;
    QSettings("Zandrel", "varn").setValue(key, "ru_RU");
    lang_options page;
    auto* combo = page.findChild<QComboBox*>("comboBox");
    // The last case above shows that index 0 is Russian, so index 1 selects a different language
    // before discard.
    combo->setCurrentIndex(1);
    page.discard();
    EXPECT_EQ(combo->currentText(), "Russian");
    EXPECT_EQ(stored(), "ru_RU");
}

// An independent digest: the same walk, written as the box writes it.
QString reference_digest(const QString& dir)
{
    // Hashes the file "varn" first and then each .so found at any depth, reading them in the
    // iterator's own order.
    QCryptographicHash h(QCryptographicHash::Md5);
    QFile program(dir + "/varn");
    if (program.open(QIODevice::ReadOnly))
        h.addData(program.readAll());
    QDirIterator it(dir, {"*.so"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    QString text;
    // "%x" writes each byte without padding, so a byte below 0x10 gives a single digit.
    for (auto b : h.result())
        text += QString::asprintf("%x", unsigned(quint8(b)));
    return text;
}

void put(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An ASSERT failure here returns only from put; the calling test goes on running.
    f.write(data);
}

TEST(about_dialog, digest_covers_the_program_and_libraries_only)
{
    QTemporaryDir dir;
    put(dir.path() + "/varn", "program");
    put(dir.path() + "/libvarn_core.so", "core");
    put(dir.path() + "/hw/ADC.so", "plug-in");
    put(dir.path() + "/tools/deep/tool.so", "tool");
    put(dir.path() + "/translation/varn_ru.qm", "qm");
    // Neither the .qm file nor a file without the .so suffix should count toward the digest.
    put(dir.path() + "/test_runner", "a test");

    const QString first = about_dialog::digest(dir.path());
    EXPECT_EQ(first, reference_digest(dir.path()));
    EXPECT_GE(first.size(), 16);
    // Sixteen MD5 bytes, each written as one or two hex digits, give 16 to 32 characters.
    EXPECT_LE(first.size(), 32);

    put(dir.path() + "/translation/varn_ru.qm", "other qm");
    put(dir.path() + "/test_runner", "another test");
    EXPECT_EQ(about_dialog::digest(dir.path()), first);
    // Changing a plug-in inside a subfolder must change the digest, while the edits above leave it
    // unchanged.
    put(dir.path() + "/hw/ADC.so", "changed plug-in");
    EXPECT_NE(about_dialog::digest(dir.path()), first);
}

TEST(about_dialog, digest_text_drops_leading_zeros)
{
    const QByteArray bytes("\x0a\x00\xff\x10\x01\xab\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0f", 16);
    // Traced byte by byte: 0a→"a", 00→"0", ff→"ff", 10→"10", 01→"1", ab→"ab", nine 00
    // bytes→"000000000", 0f→"f".
    EXPECT_EQ(about_dialog::digest_text(bytes), "a0ff101ab000000000f");
}

TEST(about_dialog, shows_name_version_and_digest)
{
    QWidget parent;
    about_dialog box(&parent);
    EXPECT_EQ(box.findChild<QLabel*>("app_label")->text(), "VARN v2.32.1 build 198");
    const QString md5 = box.findChild<QLabel*>("md5_label")->text();
    // The dialog hashes the directory of the running executable, here the test binary's own
    // folder.
    EXPECT_EQ(md5, "md5: " + about_dialog::digest(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(box.windowTitle(), "About");
}

} // namespace
