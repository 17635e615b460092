// The orbit panel on a live software generator: cosine against sine of one
// frequency is a circle. Offscreen the panel renders itself; on an X server
// (QT_QPA_PLATFORM=xcb) the picture is what the screen shows.
#include "orbit_fixtures.h"

#include "gui/orbit/widget.h"

#include "core/data_model.h"
#include "core/selection_data_model.h"

#include "hw/generator.h"
#include "hw/generator_analog_input.h"

#include "support/screenshot.h"

#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Two generator inputs at 25 Hz, amplitude 1 and phases 90° and 0° give X = cos and Y = sin, so
// the orbit is the unit circle; the test waits until the panel's picture shows it in orange.
TEST(orbit_screenshot, generator_cosine_against_sine_is_a_circle)
{
    varn::hw::generator gen;
    gen.set_config(QJsonObject{{QStringLiteral("channels"), 2}});
    gen.set_data_block(0.05);
    // At 10000 samples per second a block of 0.05 s holds 500 samples per input.
    ASSERT_TRUE(gen.start(QStringLiteral("orbit"), 10000.0));
    const QColor orange(0xff8000);
    for (int i = 0; i < 2; ++i) {
        auto* in = qobject_cast<varn::hw::generator_analog_input*>(gen.ai(i));
        ASSERT_NE(in, nullptr);
        in->set_name(i == 0 ? QStringLiteral("shaft x") : QStringLiteral("shaft y"));
        in->set_freq(25.0);
        in->set_ampl(1.0);
        in->set_phase(i == 0 ? 90.0 : 0.0);
    }
    // The alpha byte is masked off; the pixel search below compares against this same orange.
    gen.ai(0)->set_color(int(orange.rgb() & 0xffffff));
    varn::data_model model;
    model.add_device(gen.ai(0)->root());

    {
        // Scoped so the panel is destroyed before the device root is removed from the model at the
        // end.
        varn::gui::orbit::widget panel(nullptr, &model);
        panel.resize(900, 600);
        auto* tree = panel.findChild<QTreeView*>(QStringLiteral("signals_"));
        auto* selection = qobject_cast<varn::selection_data_model*>(tree->model());
        selection->select(gen.ai(0));
        selection->select(gen.ai(1));
        tree->expandAll();
        panel.findChild<QComboBox*>(QStringLiteral("sig_y"))->setCurrentIndex(1);
        panel.findChild<QSplitter*>(QStringLiteral("splitter"))->setSizes({560, 330});
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

        varn::gui::orbit::chart* chart = panel.orbit_chart();
        varn::gui::orbit::series* curve = panel.curve();
        // The chart's top-left corner in panel coordinates; curve points are mapped in chart
        // coordinates and shifted by it to match the panel's screenshot.
        const QPoint origin = chart->mapTo(&panel, QPoint(0, 0));
        auto centre = [&] { return curve->map_to_widget(QPointF(0, 0)) + QPointF(origin); };
        // Radii in pixels: the plot need not be square.
        const QPointF radius = curve->map_to_widget(QPointF(1, -1)) - curve->map_to_widget(QPointF(0, 0));
        // Pixels of the curve's colour on the unit circle, and anywhere.
        auto on_circle = [&](const QImage& image, int& all) {
            int n = 0;
            all = 0;
            const QPointF c = centre();
            // 2.5 pixels expressed in unit-circle units: with a smaller radius of 200 px the
            // tolerance is 0.0125.
            const double tolerance = 2.5 / std::min(radius.x(), radius.y());
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (varn::test::like(image.pixel(x, y), orange)) {
                        ++all;
                        // Normalised distance from the ellipse of the two radii; the comparison
                        // adds 1 for each pixel within the tolerance.
                        n += std::abs(std::hypot((x - c.x()) / radius.x(), (y - c.y()) / radius.y()) - 1) <= tolerance;
                    }
            return n;
        };
        QImage image;
        int all = 0;
        int near = 0;
        const bool drawn = QTest::qWaitFor(
            [&] {
                image = varn::test::screenshot(panel);
                near = on_circle(image, all);
                // At least 90% of the circumference at the smaller radius, e.g. 2π·200·0.9 ≈ 1131
                // pixels; qWaitFor retries for up to 20 s.
                return near > 2 * std::numbers::pi * std::min(radius.x(), radius.y()) * 0.9;
            },
            20000);
        // Stopped before checking, so no further blocks arrive.
        gen.stop();
        const QString file = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("orbit_panel_%1.png").arg(QGuiApplication::platformName()));
        // Saved before the assertions, so the picture exists when they fail.
        image.save(file);
        ASSERT_TRUE(drawn) << near << " of " << all << " pixels on the circle; see " << file.toStdString();
        // At most one pixel in fifty may lie off the circle: of 1500 orange pixels at least 1470
        // must be on it.
        EXPECT_GE(near, all - all / 50) << "nothing drawn off the circle";
        // Three pixels inside the chart's top-left corner the background must be white.
        EXPECT_EQ(image.pixel(origin + QPoint(3, 3)), qRgb(255, 255, 255)) << "drawn on white";
        EXPECT_NE(curve->freq(), 0.0);
    }
    model.remove(gen.ai(0)->root());
}

} // namespace
