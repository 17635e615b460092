// An AC panel measuring a live generator channel, as a screen shows it.
// Offscreen the panel renders itself; on an X server (QT_QPA_PLATFORM=xcb,
// the run registered under xvfb-run) the picture comes from the server.
#include "indicator_fixtures.h"

#include "core/data_model.h"
#include "gui/vac_indicator.h"
#include "gui/vac_widget.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

namespace {

// Pixels of `area` within a small distance of `color`.
int count(const QImage& image, const QColor& color, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - color.red()) < 40 && std::abs(qGreen(p) - color.green()) < 40 &&
                 std::abs(qBlue(p) - color.blue()) < 40;
        }
    return n;
}

TEST(indicators_screenshot, ac_panel_measuring_a_generator_channel)
{
    varn::test::live_generator g(10000.0, 2);
    ASSERT_TRUE(g.started);
    g.gen.varn_device()->set_name(QStringLiteral("generator"));
    const QColor orange(0xff8000);
    g.input()->set_name(QStringLiteral("bearing"));
    g.input()->set_color(int(orange.rgb() & 0xffffff));
    g.input()->set_reference(0.001);
    g.input()->set_ampl(2.0);
    g.input()->set_freq(50.0);

    varn::data_model model;
    model.add_device(g.gen.varn_device());
    varn::gui::vac_widget panel(nullptr, &model);
    panel.resize(900, 420);
    panel.findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(1);
    varn::test::panel_selection(panel)->select(g.input());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    auto* ind = panel.findChild<varn::gui::vac_indicator*>();
    auto* value = ind->findChild<QLabel*>(QStringLiteral("value"));
    auto* annotation = ind->findChild<QLabel*>(QStringLiteral("annotation"));
    const bool server = QGuiApplication::platformName() == QLatin1String("xcb");
    auto picture = [&] {
        if (server)
            return panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto rect_of = [&](const QWidget* w) {
        return QRect(w->mapTo(&panel, QPoint(0, 0)) * panel.devicePixelRatio(), w->size() * panel.devicePixelRatio());
    };
    QImage image;
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = picture();
            // Painted as laid out for the new texts: the first digit of the
            // value whole, both lines of the annotation there.
            const QRect v = rect_of(value), a = rect_of(annotation);
            return value->text().startsWith(QLatin1String("66.02")) && annotation->text().startsWith("rms: 63.01") &&
                   value->width() >= value->sizeHint().width() &&
                   annotation->height() >= annotation->sizeHint().height() &&
                   count(image, orange, v.adjusted(0, 0, -v.width() * 7 / 8, 0)) > 50 &&
                   count(image, orange, a.adjusted(0, 0, 0, -a.height() * 2 / 3)) > 100 &&
                   count(image, orange, a.adjusted(0, a.height() * 2 / 3, 0, 0)) > 100;
        },
        20000);
    g.gen.stop();
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("ac_panel_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    ASSERT_TRUE(drawn) << value->text().toStdString() << " / " << annotation->text().toStdString() << "; see "
                       << file.toStdString();
    // The indicator is the left pane; the channel tree and the form the
    // right one; nothing of the channel's colour outside the indicator.
    const QRect left = rect_of(ind);
    EXPECT_LT(left.right(), image.width() / 2 + 200);
    EXPECT_EQ(count(image, orange, QRect(left.right() + 8, 0, image.width(), image.height())), 0);
    EXPECT_GT(count(image, orange, rect_of(ind->findChild<QLabel*>(QStringLiteral("input")))), 50);
    EXPECT_GT(count(image, orange, rect_of(ind->findChild<QLabel*>(QStringLiteral("unit")))), 50);
}

} // namespace
