/*
 * Starts the program. It refuses a second copy, sets the identity, resources and termination
 * handling, and shows a splash while the style and translations are applied. Then it builds and
 * shows the main window and runs the event loop.
 */
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "app/termination_signals.h"

#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSplashScreen>
#include <QtWidgets/QStyleFactory>

int main(int argc, char** argv)
{
    // Released last, when everything else has gone.
    varn::app::single_instance guard;
    if (!guard.acquired()) {
        qDebug() << "application already started";
        return 1;
    }
    varn::app::set_identity();
    QApplication application(argc, argv);
    varn::app::init_resources();
    // The session's end and Ctrl+C close the window as its close button
    // does: the workspace is written, the stop logged.
    varn::app::termination_signals termination;

    QSplashScreen splash(QPixmap(QStringLiteral(":/icons/logo")));
    splash.show();
    // Handles pending events so the splash is drawn before the window is built.
    QCoreApplication::processEvents();

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/logo")));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    application.setStyleSheet(varn::app::style_sheet());
    varn::app::install_translations(varn::app::translation_folder(QCoreApplication::applicationDirPath()),
                                    varn::app::stored_language());

    main_window window;
    QObject::connect(&termination, &varn::app::termination_signals::received, &window, &QWidget::close);

    window.show();
    splash.finish(&window);
    // The zero-delay timer defers `watch` until `exec()` has started the event loop and the window
    // is already shown.
    QTimer::singleShot(0, &termination, &varn::app::termination_signals::watch);
    return application.exec();
}
