// The series attribute table as a screen shows it: offscreen it renders
// itself; on an X server (the gui_screenshot run under xvfb-run) the picture
// comes from the server.
#include "attrs_fixtures.h"

#include "gui/view/series_attrs.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

namespace {

// Dark (text) pixels in a rectangle.
int ink(const QImage& image, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < 110;
    return n;
}

TEST(gui_screenshot, series_attribute_table)
{
    varn::test::attrs_chart ch;
    ch.a->set_name(QStringLiteral("vibration"));
    ch.c->set_name(QStringLiteral("displacement"));
    varn::test::stats_attrs model(ch.chart.series_model());
    for (int i = 0; i < 3; ++i)
        model.add_row();
    model.choose(0, ch.a);
    model.setData(model.index(1, 1), 1, Qt::EditRole);
    model.choose(1, ch.c);
    model.setData(model.index(2, 1), 2, Qt::EditRole);

    varn::gui::view::series_attrs table(&model, nullptr);
    table.resize(420, 120);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "3.00000");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "40.0000");

    const bool server = QGuiApplication::platformName() == QLatin1String("xcb");
    QImage image;
    auto cell = [&](int row, int column) {
        const QRect r = table.visualRect(model.index(row, column));
        return QRect(table.viewport()->mapTo(&table, r.topLeft()) * table.devicePixelRatio(),
                     r.size() * table.devicePixelRatio());
    };
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = (server ? table.screen()->grabWindow(table.winId()) : table.grab())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
            return ink(image, cell(0, 0)) > 30 && ink(image, cell(1, 2)) > 30;
        },
        10000);
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("series_attrs_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    ASSERT_TRUE(drawn) << "see " << file.toStdString();

    // Every cell of the three rows holds text; "-" is a short stroke; no
    // grid lines between the rows.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_GT(ink(image, cell(row, column)), 2) << row << "," << column;
    EXPECT_LT(ink(image, cell(2, 0)), ink(image, cell(0, 0)) / 4);
    EXPECT_GE(cell(0, 0).width(), 120 * table.devicePixelRatio());
    EXPECT_EQ(cell(1, 0).top(), cell(0, 0).bottom() + 1);
    EXPECT_EQ(ink(image, QRect(cell(0, 0).left(), cell(0, 0).bottom(), cell(0, 2).right(), 1)), 0);
}

} // namespace
