/*
 * Renders one chart widget in a dark and a light palette and checks the grabbed image. Two legend
 * axes split the widget's height into halves, and each band carries one line series; an instrument
 * with a vertical cursor line and a label marks the upper series, another with a tinted band and
 * two edge lines marks the lower one. The image is saved beside the test binary, then counts of
 * pixels near each curve colour show that each curve stays in its own half, and one pixel on the
 * cursor column must show the marker colour.
 */
#include "fixtures.h"

#include "chart/editor/label.h"
#include "chart/instrument/instrument.h"
#include "chart/instrument/label.h"
#include "chart/instrument/line.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using chart::axis;

// An axis coloured for a theme, editors included, as views colour theirs.
template <class Base>
struct themed : Base
{
    // Gives the axis and both range editors the ink, and only the editors the background; both
    // editor pointers are dereferenced, so the base must have created them before this is called.
    void set_theme(const QColor& ink, const QColor& background)
    {
        this->set_color(ink);
        for (chart::editor::label* editor : {this->_editor_min, this->_editor_max}) {
            editor->set_color(ink);
            editor->set_background(background);
        }
    }
};

// A vertical axis that writes a legend line in its band, as views do.
struct legend_axis : themed<chart::axis_vert>
{
    // The base axis paints first so the legend lands on top of it. The legend box is 100 x 20, its
    // right edge 5 px in from the band's right edge and its top 10 px down; with a band whose
    // right edge is at 640 the box spans x 535 to 635.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        axis_vert::paint(painter, option, widget);
        const QRectF r = boundingRect();
        draw_label(painter, QRectF(r.right() - 105, r.top() + 10, 100, 20), Qt::AlignRight | Qt::AlignTop, legend,
                   legend_color);
    }
    // Empty until the test sets it; the colour below is the matching curve's colour, so the legend
    // reads as that curve's key.
    QString legend;
    QColor legend_color;
};

// The tinted area between two x values over the series' axis band.
struct band_body : chart::instrument::primitive::primitive
{
    // `from` and `to` are x values in the series' data units, not pixels.
    band_body(chart::series::series* s, double from, double to)
        : primitive(s), from(from), to(to)
    {
    }
    // Only the x of each mapped point is used, so the 0 passed as y has no effect; the height is
    // the whole band from `widget_rect`. `normalized` keeps the width positive if `from` lies
    // right of `to`.
    QRectF boundingRect() const override
    {
        const QRectF r = widget_rect();
        return QRectF(QPointF(map_to_widget({from, 0}).x(), r.top()), QPointF(map_to_widget({to, 0}).x(), r.bottom()))
            .normalized();
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // The fill takes the instrument's colour at alpha 64 of 255, so the curve under the band
        // stays visible.
        QColor fill = color();
        fill.setAlpha(64);
        painter->fillRect(boundingRect(), fill);
    }
    double from, to;
};

// The colours of one theme pass; `name` also goes into the trace and into the saved file's name.
struct palette
{
    const char* name;
    QColor background, ink, top_curve, bottom_curve, marker;
};

// Each of red, green and blue must differ by less than 24, which lets antialiased edge pixels
// still match; alpha is ignored. For example (240, 210, 10) is near (255, 200, 0), since the
// differences are 15, 10 and 10.
bool near(QRgb pixel, const QColor& color)
{
    return std::abs(qRed(pixel) - color.red()) < 24 && std::abs(qGreen(pixel) - color.green()) < 24 &&
           std::abs(qBlue(pixel) - color.blue()) < 24;
}

// Counts pixels of the colour in rows [top, bottom) of the image.
int count(const QImage& image, const QColor& color, int top, int bottom)
{
    // Every column of each row is tested, so the count covers the full width, axes and legends
    // included.
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            n += near(image.pixel(x, y), color);
    return n;
}

TEST(chart_screenshot, two_stacked_axes_with_legend_and_primitives)
{
    const palette palettes[] = {
        {"dark", Qt::black, Qt::white, QColor(255, 200, 0), QColor(0, 200, 255), Qt::white},
        {"light", Qt::white, Qt::black, QColor(200, 0, 0), QColor(0, 0, 200), Qt::black},
    };
    for (const palette& p : palettes) {
        SCOPED_TRACE(p.name);
        auto* top = new legend_axis;
        auto* x = new themed<chart::axis_horz>;
        // The widget is built around the x axis and the upper axis; the lower axis is added after,
        // and `set_pos` then gives the upper one the top half and the lower one the bottom half of
        // the height.
        chart::widget view(nullptr, x, top);
        view.resize(640, 420);
        view.setBackgroundBrush(p.background);
        auto* bottom = new legend_axis;
        view.add(bottom);
        top->set_pos(0, 0.5);
        bottom->set_pos(0.5, 1);

        top->legend = "vibration, mm/s";
        top->legend_color = p.top_curve;
        bottom->legend = "speed, rpm";
        bottom->legend_color = p.bottom_curve;
        x->set_theme(p.ink, p.background);
        for (legend_axis* a : {top, bottom}) {
            a->set_theme(p.ink, p.background);
            a->set_range(-1.2, 1.2, axis::as_given, true);
        }
        top->set_title("velocity");
        view.axis_x()->set_title("time, s");
        view.axis_x()->set_range(0, 2, axis::as_given, true);

        std::vector<double> s(2000), c(2000);
        for (size_t i = 0; i < s.size(); ++i) {
            s[i] = std::sin(i * 0.01);
            c[i] = std::cos(i * 0.02) * 0.8;
        }
        auto* upper = new chart::series::xy::line(view.axis_x(), top, p.top_curve);
        // With a step of 0.001 the 2000 samples span x 0 to 1.999, which fills the x range 0 to 2
        // set above.
        upper->set_y(s.data(), int(s.size()), 0.001);
        view.add(upper);
        auto* lower = new chart::series::xy::line(view.axis_x(), bottom, p.bottom_curve);
        lower->set_y(c.data(), int(c.size()), 0.001);
        view.add(lower);

        auto* marker = new chart::instrument::instrument(upper);
        auto* cursor = new chart::instrument::primitive::line(upper);
        cursor->set_line(0.5, 0, 0.5, 1);
        marker->add(cursor, true);
        auto* text = new chart::instrument::primitive::label(upper);
        text->set_text("cursor 1");
        text->set_pos(0.52, 1.1);
        marker->add(text, true);
        marker->set_color(p.marker);
        view.add(marker);

        auto* band = new chart::instrument::instrument(lower);
        band->add(new band_body(lower, 1.2, 1.6), true);
        for (double x : {1.2, 1.6}) {
            auto* edge = new chart::instrument::primitive::line(lower);
            edge->set_line(x, 0, x, 1);
            band->add(edge, true);
        }
        band->set_color(p.marker);
        view.add(band);

        // The window must be exposed before `grab`, or the image may not show the laid-out chart.
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // RGB32 drops alpha, so `pixel` returns opaque colours that `near` can compare.
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QDir out(QCoreApplication::applicationDirPath());
        image.save(out.filePath(QString("chart_screenshot_%1.png").arg(p.name)));

        // The bottom of the upper plot area is taken as the line between the two halves.
        const int middle = int(top->plot_rect().bottom());
        EXPECT_TRUE(near(image.pixel(2, 2), p.background));
        EXPECT_GT(count(image, p.top_curve, 0, middle), 200) << "upper curve in the upper band";
        // The 2-row margin on each side of `middle` allows for antialiased pixels that spill over
        // the dividing line.
        EXPECT_EQ(count(image, p.top_curve, middle + 2, image.height()), 0);
        EXPECT_GT(count(image, p.bottom_curve, middle, image.height()), 200) << "lower curve in the lower band";
        EXPECT_EQ(count(image, p.bottom_curve, 0, middle - 2), 0);
        // At x 0.5 the upper curve's value is sin(5), about -0.96, near the bottom of its band, so
        // the pixel 30 px below the band's centre on the cursor column meets the cursor line, not
        // the curve.
        const int cursor_x = int(view.axis_x()->map_to_widget(0.5));
        EXPECT_TRUE(near(image.pixel(cursor_x, int(top->plot_rect().center().y()) + 30), p.marker));
    }
}

} // namespace
