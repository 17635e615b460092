#pragma once

#include "gui/gui_export.h"

#include "chart/axis_vert.h"

#include <QtCore/QList>
#include <QtXml/QDomElement>

#include <iterator>
#include <vector>

namespace varn::gui::chart {

class chart;
class series;

// A vertical axis of a chart: it finds its curves through its chart, fits
// its range to them with a margin of 5 pixels at each end, draws a frame and
// a legend of its curves, carries a title, and saves and restores its range,
// title and curve assignment.
class VARN_GUI_EXPORT axis_y : public ::chart::axis_vert
{
    Q_OBJECT

public:
    // The parent is not used: the chart that adds the axis owns it.
    axis_y(double min, double max, QObject* parent = nullptr);
    ~axis_y() override;

public Q_SLOTS:
    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);
    virtual QString title() const;

protected Q_SLOTS:
    virtual void load_series(const QDomElement& element);

public Q_SLOTS:
    virtual void set_title(const QString& title);
    void set_series_visible(bool panel_visible);
    void fit();

public:
    // exact = false (every caller in the framework): the range grows by the
    // value height of 5 pixels at each end. exact = true: as given.
    void set_range(double min, double max, int mode, bool exact) override;
    using ::chart::axis_vert::set_range;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void set_chart(chart* owner) { _chart = owner; }
    chart* parent_chart() const { return _chart; }
    // Position in the chart's y-axis list (its length when not in it); -1
    // without a chart.
    int index() const;

    // The axis' curves, found anew through the chart at every call.
    void get_series(std::back_insert_iterator<std::vector<series*>> out) const;
    int series_count() const;
    series* series_at(int i) const;
    // The count when absent.
    int index_of(series* s) const;
    bool is_containes(series* s) const;
    Qt::CheckState get_series_visible_status() const;

    void set_visible(bool visible);
    void set_theme(bool dark);
    bool is_legend_visible() const { return _legend_visible; }
    // The legend lines, one per visible curve: its name, and ", " and its
    // unit when it has one.
    QStringList legend() const;

Q_SIGNALS:
    void deleting();
    void title_changed();
    void visible_changed();

private:
    void update_series_list() const;
    static QString legend_line(const series* s);

    bool _legend_visible = true;
    mutable std::vector<series*> _series;
    chart* _chart = nullptr;
};

} // namespace varn::gui::chart
