/*
 * Start-up helpers called from main before the window exists: one-time resource registration, the
 * application identity, the style sheet, the translation folder, the stored language and the
 * installation of translators. The helpers do not depend on each other; main calls them in turn,
 * and `main_window` calls `init_resources` again.
 */
#include "app/startup.h"

#include "app/version.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTranslator>

static void init_varn_resources()
{
    // `Q_INIT_RESOURCE` cannot be used inside a namespace, hence this global wrapper.
    Q_INIT_RESOURCE(varn);
}

namespace varn::app {

void init_resources()
{
    // A function-local static is initialised once, so only the first call registers the resources.
    static const bool done = (init_varn_resources(), true);
    (void)done;
}

void set_identity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Zandrel"));
    QCoreApplication::setApplicationName(QStringLiteral("VARN"));
    QCoreApplication::setApplicationVersion(version_text());
}

QString user_style_sheet_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/styles.css");
}

QString style_sheet()
{
    init_resources();
    QString path = user_style_sheet_path();
    qDebug() << "This dir:" << QFileInfo(path).path();
    if (!QFile::exists(path))
        path = QStringLiteral(":/styles/varn_styles");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString translation_folder(const QString& application_dir)
{
    QDir dir(application_dir + QStringLiteral("/translation"));
    // When "languages" does not exist, `cd` leaves `dir` unchanged and the "translation" folder
    // itself is returned.
    dir.cd(QStringLiteral("languages"));
    return dir.path();
}

QString stored_language()
{
    // The language page writes to "varn"; here the application name is
    // still "VARN", which this platform's store tells apart.
    return QSettings(QStringLiteral("Zandrel"), QStringLiteral("varn"))
        .value(QStringLiteral("options/common/language"), QLocale::system().name())
        .toString();
}

QList<QTranslator*> install_translations(const QString& folder, const QString& language)
{
    qDebug() << "Directory:" << folder;
    qDebug() << "LANG:" << language;
    QList<QTranslator*> installed;
    if (language.isEmpty())
        return installed;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.qm")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        // A file is used when its name contains the code, so "ru_RU" matches any ".qm" whose name
        // holds "ru_RU". Every match is installed, and a translator that failed to load is still
        // installed and returned.
        if (!file.fileName().contains(language, Qt::CaseSensitive))
            continue;
        auto* translator = new QTranslator;
        const bool loaded = translator->load(file.absoluteFilePath());
        const bool put = QCoreApplication::installTranslator(translator);
        qDebug() << file.absoluteFilePath() << loaded << put;
        installed.append(translator);
    }
    return installed;
}

} // namespace varn::app
