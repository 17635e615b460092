/*
 * Screenshot tests that show configuration windows, take a picture of them and check that text,
 * filled fields and plotted curves really appear in the pixels. picture takes the image and save
 * writes it beside the test binary, named after the case and the platform, so a failure can be
 * inspected. ink_of and curve_pixels map a child widget's or plot's rectangle into image pixels
 * and count dark, light or curve-coloured pixels in it. Each test fills a window from a test
 * sensor, a fixed audio device list, a filter or a loaded XML configuration. It then lets events
 * settle before any pixel is counted.
 */
#include "config_fixtures.h"
#include "support/time_limit.h"

#include "gui/config/hardware_dialog.h"
#include "gui/config/hw_widget_audio.h"
#include "gui/config/widget.h"
#include "gui/config/widget_analog.h"
#include "gui/chart/series.h"
#include "gui/config/filter_response_chart.h"
#include "gui/config/widget_device.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "math/filter_iir.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include "core/settings_description.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeView>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace varn::test {
namespace {

// The window as the screen shows it on an X server, else as it renders.
QImage picture(QWidget& w)
{
    // On xcb the window is grabbed from the screen, so the picture shows what was really
    // composited. Both paths convert to RGB32 so later pixel reads see one format.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString save(const QImage& image, const char* name)
{
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(name), QGuiApplication::platformName()));
    image.save(file);
    return file;
}

// Pixels of the widget's area in the window's picture: dark ones (text) and
// light ones (a field's background).
struct ink
{
    int dark = 0;
    int light = 0;
};

ink ink_of(const QImage& image, QWidget* window, QWidget* w)
{
    // Scales logical coordinates to image pixels. For example, an 1800-pixel-wide picture of a
    // 900-wide window gives 2, so a widget at (10,20) of size 100x30 covers (20,40) and 200x60.
    const qreal ratio = image.width() / qreal(window->width());
    const QRect area(w->mapTo(window, QPoint(0, 0)) * ratio, w->size() * ratio);
    ink result;
    // Shrinks the area by 2 pixels on each side to leave out the border, and clips it to the image
    // so no pixel outside is read.
    const QRect r = area.adjusted(2, 2, -2, -2).intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // Grey below 100 counts as dark, above 200 as light; values in between count as
            // neither.
            const int v = qGray(image.pixel(x, y));
            result.dark += v < 100;
            result.light += v > 200;
        }
    return result;
}

TEST(config_screenshot, device_panel_with_the_sensor_form)
{
    namespace sd = settings_description;
    test_sensor sensor;
    // The direct connection fills s in the emitting call with four rows, which is why the device's
    // table is later expected to hold 4 rows.
    QObject::connect(&sensor.node, &varn::device::get_settings, &sensor.node, [](QJsonObject& s) {
        s = {{"00_name", sd::text_row(QStringLiteral("Name"), QStringLiteral("7K302 #22001"))},
             {"10_rate", sd::label_row(QStringLiteral("Sampling rate"), 17920)},
             {"20_range", sd::combobox_row(QStringLiteral("Range"), 2, {"+-10g", "+-20g", "+-40g"})},
             {"30_hpf", sd::checkbox_row(QStringLiteral("High pass filter"), true)}};
    }, Qt::DirectConnection);
    gui::config::widget_device panel(nullptr);
    panel.resize(900, 1000);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.set_node(&sensor.node);
    // Sends two dynamic labels with their two values to the panel.
    Q_EMIT sensor.node.send_create_gui_dynamic_config({"Battery, V", "Charge status"}, {"3.71", "On"});
    QTest::qWait(200);
    varn::test::settle_events();

    // Form controls are found by object names made of group and label joined by '|'.
    auto* name = panel.findChild<QLineEdit*>(QStringLiteral("Wi-Fi Server|Name"));
    auto* apply = panel.findChild<QPushButton*>(QStringLiteral("pb_apply_settings"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->isVisible());
    ASSERT_TRUE(apply->isVisible());
    const QImage image = picture(panel);
    const QString file = save(image, "device_panel");

    const ink field = ink_of(image, &panel, name);
    // More light than dark pixels means a light field background; over 20 dark pixels means a
    // value is drawn in it.
    EXPECT_GT(field.light, field.dark) << "a light field, see " << file.toStdString();
    EXPECT_GT(field.dark, 20) << "with its value written in it, see " << file.toStdString();
    EXPECT_GT(ink_of(image, &panel, apply).dark, 20) << "the Apply button's text";
    auto* table = panel.findChild<QTableWidget*>();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_GT(ink_of(image, &panel, table->cellWidget(0, 1)).dark, 20) << "the device's name in its table";

    // Further down: a group of six entries in two column pairs, and the
    // buttons of the sensor's functions.
    auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    auto* first = panel.findChild<QComboBox*>(QStringLiteral("Threshold recording|Enable"));
    auto* fifth = panel.findChild<QLineEdit*>(QStringLiteral("Threshold recording|Record legth, sec"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(fifth, nullptr);
    // Scrolls until the fifth control is shown with margins of 50 and 150, then takes a second
    // picture.
    scroll->ensureWidgetVisible(fifth, 50, 150);
    QTest::qWait(200);
    varn::test::settle_events();
    const QImage lower = picture(panel);
    const QString lower_file = save(lower, "device_panel_form");
    // The fifth control's left edge lies right of the first control's right edge only if it starts
    // a second column pair.
    EXPECT_GT(fifth->mapTo(&panel, QPoint()).x(), first->mapTo(&panel, QPoint()).x() + first->width())
        << "the fifth control opens the second column pair, see " << lower_file.toStdString();
    EXPECT_GT(ink_of(lower, &panel, fifth).dark, 5) << lower_file.toStdString();
}

TEST(config_screenshot, hardware_dialog_pages)
{
    // Replaces the audio device list with one fixed device, so the audio page does not depend on
    // the host. The returned previous provider is put back at the end.
    const auto previous = gui::config::hw_widget_audio::set_device_list([] {
        return QList<gui::config::audio_device_description>{
            {"hda", QStringLiteral("Built-in Audio Analog Stereo"), 8000, 192000, 1, 8,
             {QAudioFormat::Int16, QAudioFormat::Int32, QAudioFormat::Float}}};
    });
    gui::config::hardware_dialog dialog(QStringLiteral(VARN_TEST_PLUGIN_DIR), nullptr);
    dialog.resize(420, 220);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* stack = dialog.findChild<QStackedWidget*>(QStringLiteral("stacked_widget"));
    const char* names[] = {"hardware_dialog_plugins", "hardware_dialog_generator", "hardware_dialog_audio"};
    for (int page = 0; page < 3; ++page) {
        stack->setCurrentIndex(page);
        QTest::qWait(100);
        varn::test::settle_events();
        const QImage image = picture(dialog);
        const QString file = save(image, names[page]);
        // Page 1's first control is the id line edit, the others a combo box; the cast gives both
        // arms of the conditional a common QWidget type.
        auto* first = page == 1 ? static_cast<QWidget*>(stack->currentWidget()->findChild<QLineEdit*>(QStringLiteral("id")))
                                : stack->currentWidget()->findChild<QComboBox*>();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->isVisible()) << page;
        // The line edit on page 1 is only checked for visibility, not for text.
        if (page != 1) {
            EXPECT_GT(ink_of(image, &dialog, first).dark, 20) << "the chosen item's text, see " << file.toStdString();
        }
        EXPECT_GT(ink_of(image, &dialog, dialog.findChild<QPushButton*>(QStringLiteral("ok_button"))).dark, 10)
            << file.toStdString();
    }
    gui::config::hw_widget_audio::set_device_list(previous);
}

// Pixels of the plot drawn in the curve's colour, counted in the upper and
// the lower half of the plot.
std::pair<int, int> curve_pixels(const QImage& image, QWidget* window, gui::chart::chart* c, QColor color)
{
    const qreal ratio = image.width() / qreal(window->width());
    // plot_rect is in the chart's coordinates, so it is shifted by the chart's position in the
    // window before scaling.
    const QRectF plot = c->axis_x()->plot_rect();
    const QPoint origin = c->mapTo(window, QPoint(0, 0));
    const QRect r = QRectF((origin + plot.topLeft()) * ratio, plot.size() * ratio).toRect().intersected(image.rect());
    std::pair<int, int> count{0, 0};
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // A pixel matches when its three channel differences add up to less than 150. For
            // example, (40,40,200) against (0,0,255) gives 40+40+55 = 135, so it counts.
            if (std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) + std::abs(p.blue() - color.blue()) < 150)
                (y < r.center().y() ? count.first : count.second)++;
        }
    return count;
}

TEST(config_screenshot, channel_panel_with_a_filter_response)
{
    analog_data source(1000.0);
    auto* filter = new math::filter_iir(&source, false);
    // A fourth-order Butterworth low-pass at 100 on a 1000-rate source gives a flat passband, then
    // a falling stopband.
    filter->set_kind(math::filter_iir::butterworth);
    filter->set_type(math::filter_iir::lowpass);
    filter->set_order(4);
    filter->set_frequency(100.0);
    gui::config::widget_analog panel(nullptr);
    panel.resize(700, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.set_node(filter);
    QTest::qWait(200);
    varn::test::settle_events();
    const QImage image = picture(panel);
    const QString file = save(image, "channel_panel_filter_response");
    gui::config::filter_response_chart* chart = panel.response_chart();
    ASSERT_TRUE(chart->isVisible());
    ASSERT_EQ(chart->series_count(), 1);
    // The flat passband near the top of the dB axis, the falling stopband
    // reaching its lower half.
    const auto [upper, lower] = curve_pixels(image, &panel, chart, chart->series_at(0)->color());
    // Many curve pixels in the upper half come from the flat passband; a smaller number in the
    // lower half shows the stopband falling.
    EXPECT_GT(upper, 150) << file.toStdString();
    EXPECT_GT(lower, 40) << file.toStdString();
}


TEST(config_screenshot, tree_panel_with_a_filter_selected)
{
    data_model model;
    gui::config::widget panel(&model, QStringLiteral(VARN_TEST_PLUGIN_DIR));
    panel.resize(1000, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QDomDocument document;
    // Describes a generator device with one named input that has an IIR filter as its child.
    ASSERT_TRUE(document.setContent(QByteArray(R"(<config><devices>
        <device node="varn::device" type="generator" id="rig" rate="1000" count_ai="2" is_running="0">
          <child node="varn::hw::generator_analog_input" name="shaft">
            <child node="varn::math::filter_iir" name="lowpass" kind="1" type="0" order="4" fc="100"/>
          </child>
        </device></devices></config>)")));
    panel.load(document.documentElement());
    auto* view = panel.findChild<QTreeView*>(QStringLiteral("view"));
    view->expandAll();
    const QModelIndex device = model.index(0, 0);
    // Walks from the device to its first child, the input, and then to that child's first child,
    // the filter.
    const QModelIndex filter = model.index(0, 0, model.index(0, 0, device));
    ASSERT_TRUE(filter.isValid());
    // Selecting the filter in the tree is what shows the analog panel with its response chart.
    view->setCurrentIndex(filter);
    auto* analog = panel.findChild<gui::config::widget_analog*>();
    ASSERT_NE(analog, nullptr);
    ASSERT_TRUE(analog->isVisible());
    QTest::qWait(200);
    varn::test::settle_events();
    const QImage image = picture(panel);
    const QString file = save(image, "tree_panel_filter");
    gui::config::filter_response_chart* chart = analog->response_chart();
    ASSERT_TRUE(chart->isVisible());
    ASSERT_EQ(chart->series_count(), 1);
    const auto [upper, lower] = curve_pixels(image, &panel, chart, chart->series_at(0)->color());
    EXPECT_GT(upper, 100) << file.toStdString();
    EXPECT_GT(lower, 20) << file.toStdString();
    // The tree shows the device, its input and the filter.
    EXPECT_GT(ink_of(image, &panel, view->viewport()).dark, 50) << file.toStdString();
    panel.clear();
}

} // namespace
} // namespace varn::test
