#include "osc_fixtures.h"

#include "support/screenshot.h"

#include "core/device_lock.h"
#include "gui/chart/axis_y.h"

#include "hw/generator.h"
#include "hw/generator_analog_input.h"

#include "chart/axis_horz.h"

#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {

using varn::test::like;

// Whether a pixel within 3 pixels of p has the colour.
bool found_near(const QImage& image, QPoint p, const QColor& color)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (image.rect().contains(p + QPoint(dx, dy)) && like(image.pixel(p + QPoint(dx, dy)), color))
                return true;
    return false;
}

// A live generator sine triggered on its rising zero crossing with half the
// sweep as prehistory, and a second channel of the device following it, in
// a single shot: the crossing stands in the middle of the picture. Offscreen the
// chart renders itself; on an X server the picture is taken from it.
TEST(osc_screenshot, a_triggered_sine_stands_with_its_crossing_in_the_middle)
{
    varn::hw::generator gen;
    gen.set_config(QJsonObject{{QStringLiteral("channels"), 2}});
    gen.set_data_block(0.02);
    ASSERT_TRUE(gen.start(QStringLiteral("osc"), 10000.0));
    const QColor yellow(0xffc800), cyan(0x00c8ff);
    const struct
    {
        double freq, ampl;
        QColor color;
    } inputs[] = {{20.0, 1.0, yellow}, {60.0, 0.4, cyan}};
    for (int i = 0; i < 2; ++i) {
        auto* in = qobject_cast<varn::hw::generator_analog_input*>(gen.ai(i));
        ASSERT_NE(in, nullptr);
        in->set_freq(inputs[i].freq);
        in->set_ampl(inputs[i].ampl);
        in->set_color(int(inputs[i].color.rgb()));
    }

    varn::gui::osc::chart chart;
    chart.set_theme(true);
    chart.resize(800, 500);
    chart.set_time(0.1);
    chart.add_ad(gen.ai(0));
    chart.add_ad(gen.ai(1));
    chart.set_triggering(true);
    chart.set_triggering_channel(0);
    chart.set_triggering_prehistory(50);
    std::atomic<int> sweeps{0};
    {
        // Blocks already flow: the chart tells of a sweep on the delivering
        // thread, so the handler joins under the lock deliveries hold.
        const varn::device_lock lock(gen.ai(0));
        QObject::connect(&chart, &varn::gui::osc::chart::acq_completed, &chart, [&] { sweeps.fetch_add(1); },
                         Qt::DirectConnection);
    }
    chart.axis_y_at(0)->set_range(-1.2, 1.2, 0, true);
    chart.axis_x()->set_title(QStringLiteral("time, s"));
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    const ::chart::axis_horz* x = chart.axis_x();
    const varn::gui::chart::axis_y* y = chart.axis_y_at(0);
    auto at = [&](double t, double v) {
        return QPoint(int(std::lround(x->map_to_widget(t))), int(std::lround(y->map_to_widget(v))));
    };
    // The crossing at 0.05 s, the trough a quarter period before it, the
    // crest a quarter period after; the follower's 60 Hz crest in between.
    // A sweep that starts before the ring has filled once shows zeros as its
    // prehistory: the single shot comes after two whole sweeps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sweeps.load() >= 2; }, 20000)) << "no sweeps";
    chart.set_cyclic(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart.is_updating(); }, 20000)) << "no single shot";
    const std::vector<double> shown = varn::test::picture(chart.series_at(0));
    ASSERT_EQ(shown.size(), 1000u);
    EXPECT_GE(shown[500], 0.0);
    EXPECT_LT(shown[499], 0.0);
    QImage image;
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = varn::test::screenshot(chart);
            // Beside the crossing, where the follower does not cover it.
            return found_near(image, at(0.046, std::sin(-0.16 * std::numbers::pi)), yellow) &&
                   found_near(image, at(0.0375, -1.0), yellow) &&
                   found_near(image, at(0.0625, 1.0), yellow) && found_near(image, at(0.05 + 1.0 / 240, 0.4), cyan);
        },
        20000);
    gen.stop();
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("osc_triggered_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    ASSERT_TRUE(drawn) << "see " << file.toStdString();
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 0)) << "dark background";
    EXPECT_FALSE(found_near(image, at(0.0375, 1.0), yellow)) << "no crest where the trough belongs";
}

} // namespace
