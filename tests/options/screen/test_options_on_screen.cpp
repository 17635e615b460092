/*
 * Checks on the real screen that the log viewer and the options dialog draw something. Five rows
 * are pushed into the viewer's source model by calling its slot by name. The window is then
 * grabbed from the screen, and dark or coloured pixels are counted inside the table's viewport.
 * The options dialog next gets a Units page, and each of its tool buttons must carry an icon and
 * enough counted pixels. Grabs are also written as PNG files when VARN_SHOT_DIR is set.
 */
#include "gui/log_viewer.h"
#include "gui/options/dialog.h"
#include "gui/options/units/widget.h"

#include "support/private_settings.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QAction>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QImage shot(QWidget* w, const char* name)
{
    // Waits 300 ms so the window has been painted before the screen is read. The grab covers the
    // widget's frame rectangle, so whatever lies on top of it on screen is captured too.
    QTest::qWait(300);
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, w->x(), w->y(), w->frameGeometry().width(),
                                          w->frameGeometry().height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QByteArray dir = qgetenv("VARN_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(QString::fromUtf8(dir) + "/" + name + ".png");
    return image;
}

// Ink inside the widget's rectangle: dark or strongly coloured pixels of a
// drawn glyph or text.
int ink(const QImage& screen, const QWidget* w)
{
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
        {
            const QRgb p = screen.pixel(x, y);
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            // A pixel counts when qGray is below 110 or its channels spread by more than 60. Pure
            // blue (0,0,255) has gray 39 and counts; light gray (200,200,200) has gray 200 and
            // spread 0, and does not.
            n += qGray(p) < 110 || hi - lo > 60;
        }
    return n;
}

TEST(options_screen, log_viewer_and_units_page)
{
    varn::test::private_settings settings;
    varn::gui::log_viewer viewer(nullptr);
    viewer.setGeometry(20, 20, 900, 300);
    viewer.show();
    auto* table = viewer.findChild<QTableView*>();
    for (int i = 0; i < 5; ++i)
        QMetaObject::invokeMethod(table->model()->property("sourceModel").value<QAbstractItemModel*>(),
                                  "slt_append_string", Q_ARG(QString, "INFO"), Q_ARG(QString, "15.12.2026"),
                                  Q_ARG(QString, QString("10:00:0%1.000").arg(i)), Q_ARG(QString, "rotor"),
                                  Q_ARG(QString, QString("bearing temperature %1").arg(60 + i)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    const QImage log = shot(&viewer, "log_viewer");
    EXPECT_GT(ink(log, table->viewport()), 200) << "no lines drawn";

    QWidget parent;
    parent.setGeometry(0, 0, 1280, 800);
    varn::gui::options::dialog dialog(&parent);
    dialog.add_options_widget("Units", new varn::gui::options::units::widget);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage options = shot(&dialog, "options_units");
    for (auto* button : dialog.findChildren<QToolButton*>()) {
        // A missing icon leaves a blank button whose frame alone is ink.
        EXPECT_FALSE(button->defaultAction()->icon().pixmap(16).isNull())
            << button->defaultAction()->text().toStdString();
        EXPECT_GT(ink(options, button), 30) << button->defaultAction()->text().toStdString();
    }
}

} // namespace
