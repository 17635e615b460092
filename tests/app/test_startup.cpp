/*
 * Calls the start-up helpers inside the test process: where the user style sheet lives and how it
 * overrides the built-in one, how translation files are found and installed, where the stored
 * language is read from, and the lock that keeps one running copy. Tests touching the
 * configuration folder combine private_settings with named_varn, so paths point into a private
 * folder under the application name start-up expects.
 */
#include "app_fixtures.h"

#include "app/single_instance.h"
#include "app/startup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

namespace {

// Start-up reads the configuration folder while the application name is
// "VARN"; the tests run as "varn" otherwise.
struct named_varn
{
    // Renaming in the constructor and restoring in the destructor puts the name back even when an
    // ASSERT leaves the test early.
    named_varn() { QCoreApplication::setApplicationName(QStringLiteral("VARN")); }
    ~named_varn() { QCoreApplication::setApplicationName(QStringLiteral("varn")); }
};

TEST(startup, a_user_style_sheet_replaces_the_built_in_one_whole)
{
    varn::test::private_settings settings;
    named_varn name;
    const QString user = varn::app::user_style_sheet_path();
    EXPECT_EQ(user, settings.config() + "/Zandrel/VARN/styles.css");

    const QString built_in = varn::app::style_sheet();
    EXPECT_TRUE(built_in.contains("background-color: #323232")) << built_in.left(200).toStdString();
    EXPECT_TRUE(built_in.contains("url(:/common/down-arrow)"));

    // The empty case shows that even an empty user file is taken as the whole sheet, leaving
    // nothing of the built-in one.
    struct { const char* content; } cases[] = {{""}, {"QMainWindow { background-color: #00ff00; }"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(varn::test::write_file(user, c.content));
        EXPECT_EQ(varn::app::style_sheet(), QString::fromUtf8(c.content));
    }
}

TEST(startup, translation_files_are_chosen_by_the_code_they_contain)
{
    QTemporaryDir app;
    const QString folder = app.path() + "/translation/languages";
    const QByteArray valid = varn::test::read_file(VARN_TEST_QM);
    ASSERT_FALSE(valid.isEmpty());
    ASSERT_TRUE(varn::test::write_file(folder + "/varn_ru_RU.qm", valid));
    ASSERT_TRUE(varn::test::write_file(folder + "/broken_ru_RU.qm", "not a translation"));
    ASSERT_TRUE(varn::test::write_file(folder + "/varn_ru_ru.qm", valid));
    ASSERT_TRUE(varn::test::write_file(folder + "/varn_en_US.qm", valid));
    ASSERT_TRUE(varn::test::write_file(folder + "/ru_RU.txt", "not a .qm file"));
    EXPECT_EQ(varn::app::translation_folder(app.path()), folder);

    struct { const char* language; QStringList files; } cases[] = {
        {"ru_RU", {"broken_ru_RU.qm", "varn_ru_RU.qm"}},  // the broken one is installed too
        {"ru_ru", {"varn_ru_ru.qm"}},                     // case-sensitive
        {"en_US", {"varn_en_US.qm"}},
        {"", {}},                                         // a stored empty code installs nothing
        {"de_DE", {}},
    };
    for (const auto& c : cases) {
        const auto installed = varn::app::install_translations(folder, c.language);
        QStringList files;
        // A translator with an empty filePath is counted as the broken file, the only one here
        // expected to fail loading; sorting makes the comparison independent of installation
        // order.
        for (QTranslator* t : installed)
            files << (t->filePath().isEmpty() ? QStringLiteral("broken_ru_RU.qm") : QFileInfo(t->filePath()).fileName());
        files.sort();
        EXPECT_EQ(files, c.files) << c.language;
        if (QString(c.language) == "ru_RU") {
            EXPECT_EQ(QCoreApplication::translate("main_window", "Tools"), "Tools (test translation)");
        }
        // Each round removes and deletes its translators, so the next case and the final check
        // start with no translation installed.
        for (QTranslator* t : installed) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    EXPECT_EQ(QCoreApplication::translate("main_window", "Tools"), "Tools");
    // Without "languages" the search stays in "translation".
    QTemporaryDir bare;
    QDir(bare.path()).mkpath("translation");
    EXPECT_EQ(varn::app::translation_folder(bare.path()), bare.path() + "/translation");
}

TEST(startup, the_language_comes_from_the_store_the_language_page_writes)
{
    varn::test::private_settings settings;
    named_varn name;
    const QString key = "options/common/language";
    // With no stored key the system locale's name is expected; a stored empty string comes back as
    // it is, without that fallback.
    struct { const char* stored; QString read; } cases[] = {
        {nullptr, QLocale::system().name()},
        {"", ""},
        {"ru_RU", "ru_RU"},
    };
    for (const auto& c : cases) {
        QSettings page("Zandrel", "varn");
        if (c.stored)
            page.setValue(key, c.stored);
        else
            page.remove(key);
        // sync writes the value out before stored_language reads the same store through its own
        // settings object.
        page.sync();
        EXPECT_EQ(varn::app::stored_language(), c.read) << (c.stored ? c.stored : "nothing");
    }
}

TEST(single_instance, the_first_holds_the_lock_until_it_goes)
{
    QTemporaryDir runtime;
    // qgetenv yields a null array when the variable is unset; restore's destructor uses that to
    // either unset it or put the old value back, even on an early ASSERT.
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    struct restore
    {
        QByteArray value;
        ~restore() { value.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", value); }
    } restore_later{before};
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Mode 0700, the permissions QStandardPaths requires of a runtime folder before it will use
    // it.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A random key keeps this lock apart from any other run or copy of the program on the same
    // machine.
    const QString key = "zandrel.varn.test." + QUuid::createUuid().toString(QUuid::Id128);
    EXPECT_EQ(varn::app::single_instance::lock_path(key), runtime.path() + "/" + key + ".lock");
    {
        varn::app::single_instance first(key);
        ASSERT_TRUE(first.acquired());
        varn::app::single_instance second(key);
        EXPECT_FALSE(second.acquired());
    }
    // first and second were destroyed at the end of the block above, so acquiring again shows the
    // lock goes with its holder.
    varn::app::single_instance again(key);
    EXPECT_TRUE(again.acquired());
}

} // namespace
