#include "gui/dock.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace {

// Grey of the title bar.
const QColor bar_grey(0x60, 0x60, 0x60);

bool near(QRgb pixel, const QColor& color, int tolerance = 12)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

struct census
{
    int grey = 0;   // the bar behind the glyph
    int light = 0;  // glyph strokes: light grey to white
    int blue = 0;   // the pinned pin
    QRect strokes;  // bounds of the light and blue pixels

    // A glyph, not a blank button nor the fallback text "..." (one row of
    // dots): strokes over most of the button's height and width.
    bool glyph() const { return strokes.height() >= 8 && strokes.width() >= 8; }
};

// What the screen shows inside the widget's rectangle.
census look_at(const QImage& screen, const QWidget* w)
{
    census c;
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            const bool light = qRed(p) > 160 && qGreen(p) > 160 && qBlue(p) > 160;
            const bool blue = qBlue(p) > 200 && qRed(p) < 180;
            c.grey += near(p, bar_grey);
            c.light += light;
            c.blue += blue;
            if (light || blue)
                c.strokes |= QRect(x, y, 1, 1);
        }
    return c;
}

QImage grab_screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Grabs the screen until the title bar has been painted there (grey around
// the close button), at most five seconds.
QImage wait_for_bar(const QWidget* close_button)
{
    QDeadlineTimer deadline(5000);
    QImage screen;
    do {
        QTest::qWait(20);
        screen = grab_screen();
    } while (look_at(screen, close_button).grey < 40 && !deadline.hasExpired());
    return screen;
}

struct view_dock : varn::gui::dock
{
    using dock::dock;
};

TEST(dock_on_screen, title_bar_draws_its_icons_docked_and_floating)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run on an X server (xvfb-run)";
    QMainWindow window;
    window.setStyleSheet("QMainWindow { background: #d8d8d8; }");
    window.setCentralWidget(new QLabel("chart"));
    window.setGeometry(40, 40, 900, 500);
    auto* d = new view_dock(&window);
    d->set_title("Spectrum");
    auto* view = new QLabel("view");
    view->setMinimumSize(300, 200);
    d->setWidget(view);
    window.addDockWidget(Qt::LeftDockWidgetArea, d);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* pin = d->findChild<QToolButton*>("pin");
    auto* maximize = d->findChild<QToolButton*>("maximize");
    auto* close = d->findChild<QToolButton*>("close");
    auto* title = d->findChild<QLabel*>("title");
    const QDir out(QCoreApplication::applicationDirPath());

    // Docked, pinned.
    d->setFloating(true);
    pin->click();
    ASSERT_FALSE(d->isFloating());
    QImage screen = wait_for_bar(close);
    screen.copy(window.frameGeometry()).save(out.filePath("dock_docked.png"));
    const census docked_pin = look_at(screen, pin);
    EXPECT_GT(look_at(screen, title).light, 20) << "title text";
    EXPECT_GT(docked_pin.blue, 20) << "pinned pin";
    EXPECT_TRUE(docked_pin.glyph());
    for (const QToolButton* b : {maximize, close}) {
        const census c = look_at(screen, b);
        EXPECT_GT(c.grey, 100) << b->objectName().toStdString() << ": on the grey bar";
        EXPECT_TRUE(c.glyph()) << b->objectName().toStdString() << ": icon drawn";
    }

    // Floating at a place of its own.
    pin->click();
    ASSERT_TRUE(d->isFloating());
    d->setGeometry(980, 80, 280, 220);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    screen = wait_for_bar(close);
    screen.copy(d->frameGeometry()).save(out.filePath("dock_floating.png"));
    const census floating_pin = look_at(screen, pin);
    EXPECT_EQ(floating_pin.blue, 0) << "unpinned pin is not the pinned one";
    EXPECT_TRUE(floating_pin.glyph()) << "unpinned pin drawn";
    for (const QToolButton* b : {maximize, close})
        EXPECT_TRUE(look_at(screen, b).glyph()) << b->objectName().toStdString();
}

} // namespace
