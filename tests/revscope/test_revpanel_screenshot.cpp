/*
 * Checks by pixels what the order-spectrum mode draws. A 1400 by 900 panel with channels 0 and 1
 * selected and synchronized is switched to that mode with maximum order 10, then fed by a delivery
 * thread until a channel curve appears. It is then fitted and screenshotted. Chart values become
 * panel pixels through the data chart's axes and its viewport's offset, and three probe points
 * decide whether the green curve sits where the spectrum should peak and lie flat.
 */
#include "revpanel_fixtures.h"

#include "support/screenshot.h"

#include "gui/expanding_frame.h"
#include "gui/revscope/settings.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace revpanel_test;
using varn::test::delivery_thread;
using varn::test::wait_until;

namespace {

// Pixels of `color` in the square of half-width `r` around (x, y).
int pixels_like(const QImage& image, int x, int y, int r, const QColor& color)
{
    // Points outside the image are skipped, so near an edge fewer than the (2r+1)² = 81 pixels of
    // r = 4 are counted.
    int n = 0;
    for (int yy = y - r; yy <= y + r; ++yy)
        for (int xx = x - r; xx <= x + r; ++xx)
            if (image.valid(xx, yy) && varn::test::like(image.pixel(xx, yy), color))
                ++n;
    return n;
}

// The panel as a person sees it in the order-spectrum mode: the measured
// channel's spectrum stands up at order 3 and lies flat elsewhere, the
// figures tell 6000 rpm.
TEST(revpanel_screenshot, order_spectrum_mode)
{
    panel p;
    const QColor green(40, 220, 60);
    // rgb() carries an opaque alpha byte; the mask keeps only red, green and blue, 0x28dc3c for
    // this green.
    p.rig.input(1)->set_color(int(green.rgb() & 0xffffff));
    p.w->resize(1400, 900);
    p.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.w.get()));
    p.select(0);
    p.select(1);
    p.synchronize();
    p.box("mode")->setCurrentIndex(widget::order_spectrum);
    p.choose("order", 10);
    p.w->findChild<gui::expanding_frame*>(QStringLiteral("revolution"))->set_expanded(true);

    {
        // Its own scope: the destructor stops and joins the thread, so no block arrives while the
        // curve is measured and drawn.
        delivery_thread feeder(p.rig.dev(), 100, shaft);
        ASSERT_TRUE(wait_until([&] { return !channel_curves(*p.w->data_chart()).isEmpty(); }, 30000));
    }
    ASSERT_TRUE(wait_until([&] { return !test_access::pending(*p.w); }));
    p.w->fit_all();
    p.w->findChild<settings*>()->refresh_view();
    // Drawn before it is looked at: the table's new rows, the fitted axes.
    varn::test::settle_events();
    const QList<gui::chart::series*> curves = channel_curves(*p.w->data_chart());
    ASSERT_EQ(curves.size(), 1);
    gui::chart::series* spectrum = curves[0];

    const auto* x = p.w->data_chart()->axis_x();
    const ::chart::axis_vert* y = spectrum->axis_y();
    const QPoint origin = p.w->data_chart()->viewport()->mapTo(p.w.get(), QPoint(0, 0));
    const auto at = [&](double order, double value) {
        return QPoint(origin.x() + int(std::lround(x->map_to_widget(order))),
                      origin.y() + int(std::lround(y->map_to_widget(value))));
    };
    double peak = 0;
    for (int i = 0; i < spectrum->size(); ++i)
        peak = std::max(peak, spectrum->at_y(i));
    // top is the curve's highest value at order 3; base lies on the flat line at order 6; beside,
    // at order 6 but at peak height, must stay empty.
    const QPoint top = at(3.0, peak), beside = at(6.0, peak), base = at(6.0, 0.0);

    QImage image;
    // Screenshots are retaken until all three probes agree or 20000 ms pass; image keeps the last
    // one either way.
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = varn::test::screenshot(*p.w);
            return pixels_like(image, top.x(), top.y(), 4, green) > 0 &&
                   pixels_like(image, base.x(), base.y(), 4, green) > 0 &&
                   pixels_like(image, beside.x(), beside.y(), 4, green) == 0;
        },
        20000);
    // The picture is saved before the assertion, so it exists on failure too; the platform name
    // keeps runs on different Qt platforms from overwriting each other.
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("revscope_panel_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    ASSERT_TRUE(drawn) << "see " << file.toStdString() << ": peak " << pixels_like(image, top.x(), top.y(), 4, green)
                       << ", base " << pixels_like(image, base.x(), base.y(), 4, green) << ", beside "
                       << pixels_like(image, beside.x(), beside.y(), 4, green);
    EXPECT_EQ(p.figure("speed"), QStringLiteral("6000.0 rpm"));
    EXPECT_NEAR(peak, 1.0, 0.02);
}

} // namespace
