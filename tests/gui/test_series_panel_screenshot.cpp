#include "series_panel_fixtures.h"

#include "gui/chart/model/series_filter.h"
#include "gui/chart/view/delegate/item.h"
#include "gui/chart/view/series.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace model = varn::gui::chart::model;
namespace view = varn::gui::chart::view;

// Pixels of the rectangle within `tolerance` of the colour.
int count(const QImage& image, const QRect& area, const QColor& color, int tolerance = 40)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - color.red()) < tolerance && std::abs(qGreen(p) - color.green()) < tolerance &&
                 std::abs(qBlue(p) - color.blue()) < tolerance;
        }
    return n;
}

// The series panel beside its chart, dark theme: two axes, three curves in
// their colours, one of them hidden. Offscreen the window renders itself; on
// an X server (QT_QPA_PLATFORM=xcb) the picture comes from the server.
TEST(gui_series_screenshot, panel_beside_a_chart_dark)
{
    // First: the chart leaves the host when it goes, before the host goes.
    QWidget host;
    varn::test::panel_chart p({2, 1}, {"velocity", ""});
    const int colours[] = {0xffc800, 0x00c8ff, 0xff40ff};
    for (size_t i = 0; i < p.channels.size(); ++i)
        p.channels[i]->set_color(colours[i]);
    p.channels[0]->set_name("bearing 1");
    p.channels[1]->set_name("bearing 2");
    p.channels[2]->set_name("shaft");
    for (int i = 0; i < p.chart.series_count(); ++i) {
        std::vector<double> ys(8);
        for (size_t k = 0; k < ys.size(); ++k)
            ys[k] = std::sin(double(k) + i);
        p.chart.series_at(i)->set_y(0, ys.data(), int(ys.size()), false);
    }
    p.curve("bearing 2")->set_visible(false);
    p.chart.set_theme(true);

    auto* layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    model::series_filter filter(model::series_filter::all);
    filter.setSourceModel(p.model());
    auto* panel = new view::series(&host, false, true);
    panel->setModel(&filter);
    layout->addWidget(&p.chart, 1);
    layout->addWidget(panel);
    QObject::connect(p.model(), &model::series::content_changed, panel, &view::series::resize_to_content);
    panel->expandAll();
    panel->resize_to_content();
    host.resize(760, 360);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::processEvents();

    const bool server = QGuiApplication::platformName() == QLatin1String("xcb");
    QImage image;
    const QRect area(panel->mapTo(&host, QPoint(0, 0)), panel->size());
    // A row of the panel, in the host's coordinates.
    const auto on_host = [&](const QModelIndex& index) {
        return panel->visualRect(index).translated(panel->viewport()->mapTo(&host, QPoint(0, 0)));
    };
    const QRect axis_row = on_host(filter.index(0, 0));
    // The window system paints in its own time: wait for the rows.
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = server ? host.screen()->grabWindow(host.winId()).toImage() : host.grab().toImage();
            image = image.convertToFormat(QImage::Format_RGB32);
            return count(image, axis_row, Qt::white) > 20;
        },
        10000);
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("series_panel_dark_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    ASSERT_TRUE(drawn) << "see " << file.toStdString();

    // The panel is as wide as its rows and sits right of the chart.
    EXPECT_EQ(panel->width(), panel->minimumWidth());
    EXPECT_GT(area.left(), 500);
    // Black rows; curve names in their colours (the hidden one too, with its
    // check box cleared); white close icons at the right of both axis rows.
    EXPECT_GT(count(image, axis_row, Qt::black), axis_row.width() * axis_row.height() / 2);
    for (const char* name : {"bearing 1", "bearing 2", "shaft"}) {
        const QRect row = on_host(filter.mapFromSource(p.model()->index_of(p.curve(name))));
        EXPECT_GT(count(image, row, p.curve(name)->color(), 60), 8) << name;
    }
    for (int a = 0; a < 2; ++a) {
        const QRect row = on_host(filter.index(a, 0));
        const QRect icon = view::delegate::item::icon_rect(row, QImage(":/common/close_white").size());
        EXPECT_GT(count(image, icon, Qt::white, 60), 6) << "close icon of axis row " << a;
    }
    // The chart's own black plot left of the panel.
    EXPECT_GT(count(image, QRect(0, 0, area.left(), image.height()), Qt::black),
              area.left() * image.height() / 2);
}

} // namespace
