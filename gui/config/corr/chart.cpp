/*
 * A chart with one fixed reference curve, made in the constructor, for a correlation node.
 * set_node drops the old node's connections, shows the new node's array and forgets the node when
 * it announces deletion. load_file reads numbers from a text file, shows them and writes them to
 * the node. show_values turns the node's rate into the x step, so samples land on a time axis.
 */
#include "gui/config/corr/chart.h"

#include "gui/chart/axis_x.h"
#include "gui/chart/axis_y.h"
#include "gui/config/corr/chart_series.h"
#include "gui/modal.h"

#include "math/moving/corr.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QTextStream>

#include <cmath>

namespace varn::gui::config::corr {

chart::chart(QWidget* parent)
    : gui::chart::chart(parent)
    , _series(new chart_series(axis_x(), current_axis_y()))
{
    add_series(_series);
    set_series_panel_button_visible(false);
}

chart::~chart()
{
    emit_deleting();
}

gui::chart::series* chart::create_series(varn::analog_data*)
{
    // Null, so channels handed to this chart add no curve.
    return nullptr;
}

void chart::set_node(varn::math::moving::corr* node)
{
    if (_node)
        disconnect(_node, nullptr, this, nullptr);
    _node = node;
    if (!node) {
        _series->clear(true);
        return;
    }
    // A deleted node is never read or written again.
    connect(node, &varn::data_model_node::deleting, this, [this, node] {
        if (_node == node)
            _node = nullptr;
    });
    std::vector<double> values;
    node->get_array_y(std::back_inserter(values));
    show_values(values);
}

void chart::show_values(const std::vector<double>& values)
{
    if (values.empty()) {
        _series->clear(true);
        return;
    }
    const double rate = _node ? _node->get_rate() : 0.0;
    // Without a rate the samples are numbered instead of timed.
    const double step = rate > 0.0 && std::isfinite(rate) ? 1.0 / rate : 1.0;
    _series->set_y(values.data(), int(values.size()), step);
    // With a single point the x axis keeps its boundaries and nothing is fitted.
    if (_series->size() > 1) {
        axis_x()->set_boundaries(_series->left(), _series->right(), 0);
        fit_all();
    }
}

std::vector<double> chart::read_values(QIODevice& device)
{
    QLocale c = QLocale::c();
    // "1,5" or "1,500" is not a number here, whatever a grouping would say.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    QTextStream in(&device);
    std::vector<double> values;
    QString line;
    while (in.readLineInto(&line)) {
        const QString text = line.trimmed();
        // An empty line ends reading, e.g. "1\n2\n\n3" gives 1 and 2.
        if (text.isEmpty())
            break;
        bool ok = false;
        const double v = c.toDouble(text, &ok);
        // Lines that do not parse, or parse to an infinity or NaN, are skipped without ending the
        // reading.
        if (ok && std::isfinite(v))
            values.push_back(v);
    }
    return values;
}

void chart::load_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        modal::message(QMessageBox::Critical, nullptr, tr("Loading error"), tr("Can't open file ") + path,
                       QMessageBox::Ok);
        return;
    }
    const std::vector<double> values = read_values(file);
    file.close();
    show_values(values);
    // The node gets the same values; with no node only the curve changes.
    if (_node)
        _node->set_array_y(values.cbegin(), values.cend());
}

} // namespace varn::gui::config::corr
