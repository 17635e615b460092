#pragma once

#include "scope_chart.h"

#include "chart/axis_horz.h"

#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtTest/QTest>

#include <memory>
#include <vector>

namespace varn::test {

// A shown scope chart of a fixed size with standalone channels (no device):
// curves of `points` samples at x = 0, 1, 2, ... (rate 1).
struct shown_scope
{
    explicit shown_scope(int points = 8, QSize size = {800, 600})
        : chart(points)
    {
        chart.resize(size);
        chart.show();
        (void)QTest::qWaitForWindowExposed(&chart);
    }

    // A channel with a curve on the current axis whose y values are given.
    gui::chart::series* add(const std::vector<double>& ys, const QString& name = QString(),
                            const QString& unit = QString())
    {
        channels.push_back(std::make_unique<analog_data>(1.0));
        analog_data* ad = channels.back().get();
        ad->set_name(name);
        ad->set_unit(unit);
        chart.add_ad(ad);
        gui::chart::series* s = chart.series_at(chart.series_count() - 1);
        s->set_y(0, ys.data(), int(ys.size()), false);
        return s;
    }

    // Channels outlive the chart: declared first, destroyed last.
    std::vector<std::unique_ptr<analog_data>> channels;
    scope_chart chart;
};

// The margin a vertical axis adds at each end when it is given the range
// (lo, hi): the value height of 5 pixels at that range.
inline double margin(const ::chart::axis& a, double lo, double hi)
{
    return 5 * (hi - lo) / a.plot_rect().height();
}

// Records the texts a paint draws, with their pen colours.
class text_recorder : public QPaintDevice
{
public:
    struct drawn
    {
        QString text;
        QColor color;
    };

    std::vector<drawn> texts;

    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 2000;
        case PdmHeight: return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        default: return 1;
        }
    }
    QPaintEngine* paintEngine() const override { return &_engine; }

private:
    class engine : public QPaintEngine
    {
    public:
        explicit engine(text_recorder& owner)
            : _owner(owner)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override
        {
            _owner.texts.push_back({item.text(), painter()->pen().color()});
        }
        Type type() const override { return User; }

    private:
        text_recorder& _owner;
    };

    mutable engine _engine{*this};
};

} // namespace varn::test
