/*
 * Runs a two-channel signal generator into a dark-theme scope chart with one curve on each of two
 * Y axes, then checks the rendered picture pixel by pixel. The generator is started and each
 * analog input gets its own name, unit, frequency, amplitude and colour before the chart is built.
 * The chart moves the second curve onto a new axis so each curve has its own band. Screenshots are
 * polled until both curves are drawn. The last picture is saved and tested for background, band
 * separation, labels and legends.
 */
#include "gui_fixtures.h"

#include "support/screenshot.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/model/series.h"

#include "hw/generator.h"
#include "hw/generator_analog_input.h"

#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using varn::test::like;

// True when red, green and blue each differ from the colour by less than 40, with alpha ignored;
// e.g. a pixel of (230,230,230) is near white.
bool near(QRgb pixel, const QColor& color)
{
    return std::abs(qRed(pixel) - color.red()) < 40 && std::abs(qGreen(pixel) - color.green()) < 40 &&
           std::abs(qBlue(pixel) - color.blue()) < 40;
}

// Pixels inside the rectangle for which the test holds.
template <class Test>
int count(const QImage& image, const QColor& color, const QRect& area, Test test)
{
    int n = 0;
    // Clipping to the image keeps pixel() inside its bounds; an area wholly outside gives an empty
    // rectangle and a count of 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixel(x, y), color);
    return n;
}

int count(const QImage& image, const QColor& color, const QRect& area)
{
    return count(image, color, area, like);
}

// A live chart of two generator channels, one per axis, in the dark theme.
// Offscreen the chart renders itself; on an X server (QT_QPA_PLATFORM=xcb)
// the picture is taken from the server, as a screen shows it.
TEST(gui_screenshot, live_generator_curves_on_two_axes_dark)
{
    varn::hw::generator gen;
    gen.set_config(QJsonObject{{QStringLiteral("channels"), 2}});
    gen.set_data_block(0.02);
    ASSERT_TRUE(gen.start(QStringLiteral("s"), 10000.0));
    struct
    {
        const char* name;
        const char* unit;
        double freq, ampl;
        int color;
    } inputs[] = {{"vibration", "mm/s", 20.0, 1.0, 0xffc800}, {"shaft", "um", 7.0, 40.0, 0x00c8ff}};
    // These channel colours are the yellow and cyan the pixel counts below look for.
    for (int i = 0; i < 2; ++i) {
        auto* in = qobject_cast<varn::hw::generator_analog_input*>(gen.ai(i));
        ASSERT_NE(in, nullptr);
        in->set_name(QString::fromLatin1(inputs[i].name));
        in->set_unit(QString::fromLatin1(inputs[i].unit));
        in->set_freq(inputs[i].freq);
        in->set_ampl(inputs[i].ampl);
        in->set_color(inputs[i].color);
    }

    varn::test::scope_chart chart(2000);
    ASSERT_TRUE(chart.is_dark_theme());
    chart.resize(800, 500);
    chart.add_ad(gen.ai(0));
    chart.add_ad(gen.ai(1));
    chart.add_new_axis_y();
    // Both curves start on the first axis; moving the second onto the new axis gives each curve
    // its own band.
    chart.series_model()->move_series(chart.series_at(1), chart.axis_y_at(1), -1);
    chart.axis_y_at(0)->set_title(QStringLiteral("velocity"));
    chart.axis_y_at(1)->set_title(QStringLiteral("displacement"));
    // Ranges of ±1.2 and ±48 leave headroom over the amplitudes 1.0 and 40, so the peaks stay
    // inside their bands.
    chart.axis_y_at(0)->set_range(-1.2, 1.2, 0, false);
    chart.axis_y_at(1)->set_range(-48, 48, 0, false);
    chart.axis_x()->set_title(QStringLiteral("time, s"));
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    auto picture = [&] { return varn::test::screenshot(chart); };
    const QColor yellow(0xffc800), cyan(0x00c8ff);
    // Shrinking by one pixel on each side keeps the band's frame lines out of the counts.
    const QRect upper = chart.axis_y_at(0)->plot_rect().toRect().adjusted(1, 1, -1, -1);
    const QRect lower = chart.axis_y_at(1)->plot_rect().toRect().adjusted(1, 1, -1, -1);
    QImage image;
    // Live: the windows fill while blocks arrive; wait for whole curves.
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = picture();
            // A first sample of exactly 0.0 is taken to mean no data yet, and the pixel thresholds
            // wait until most of each curve is painted.
            return chart.series_at(0)->at_y(0) != 0.0 && chart.series_at(1)->at_y(0) != 0.0 &&
                   count(image, yellow, upper) > 1000 && count(image, cyan, lower) > 800;
        },
        20000);
    // The image is saved before the assert so a failed run still leaves the picture, named by
    // platform, e.g. live_chart_dark_offscreen.png.
    gen.stop();
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("live_chart_dark_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    ASSERT_TRUE(drawn) << "see " << file.toStdString();

    // The grab is in device pixels, so a ratio of 2 gives 1600 by 1000.
    EXPECT_EQ(image.size(), QSize(800, 500) * chart.devicePixelRatio());
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 0)) << "dark background";
    // Three rows at the edge shared by the two bands are left out of each check.
    EXPECT_EQ(count(image, yellow, lower.adjusted(0, 3, 0, 0)), 0) << "each curve in its own band";
    EXPECT_EQ(count(image, cyan, upper.adjusted(0, 0, 0, -3)), 0);
    // White labels and ticks left of the plot, the legend at the top right of
    // each band in its curve's colour.
    EXPECT_GT(count(image, Qt::white, QRect(0, 0, upper.left() - 2, image.height()), near), 100);
    // A strip 110 pixels wide and 18 high, 8 below the band's top, holds each legend.
    EXPECT_GT(count(image, yellow, QRect(upper.right() - 110, upper.top() + 8, 110, 18)), 20);
    EXPECT_GT(count(image, cyan, QRect(lower.right() - 110, lower.top() + 8, 110, 18)), 20);
}

} // namespace
