/*
 * The revolution-scope panel: a horizontal splitter whose left part stacks the
 * revolution-synchronous chart above an analysis area (mode row plus a user_chart), and whose
 * right part holds the channel tree, settings, revolution figures and series parameters. Sample
 * blocks go from the chart straight to a revolution_extractor on the delivering thread, and each
 * finished revolution reaches queue_revolution. That method stores the revolution and feeds the
 * order-spectrum accumulator under _mutex. A 33 ms GUI timer takes out whatever is pending and
 * draws it according to the selected lower-chart mode. Changes to trigger settings or to the curve
 * list discard all revolution state, while changes to spectrum options reset only the accumulator.
 * save and load keep the parts and the combo choices in a workspace XML element.
 */
#include "gui/revscope/widget.h"

#include "gui/chart/marker/dialog.h"
#include "gui/chart/model/series.h"
#include "gui/chart/model/series_filter.h"
#include "gui/chart/series.h"
#include "gui/chart/widget.h"
#include "gui/expanding_frame.h"
#include "gui/modal.h"
#include "gui/osc/panel_parts.h"
#include "gui/osc/side_toggle.h"
#include "gui/revscope/angle_resampling.h"
#include "gui/revscope/chart.h"
#include "gui/revscope/model/attrs.h"
#include "gui/revscope/revolution_extractor.h"
#include "gui/revscope/settings.h"
#include "gui/revscope/user_chart.h"
#include "gui/selection_tree.h"
#include "gui/view/series_attrs.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/device_lock.h"
#include "core/selection_data_model.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QColor>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <utility>

namespace varn::gui::revscope {

namespace {

// Placeholder shown in every figure label while no revolution is known.
const QString em_dash = QString(QChar(0x2014));

// Each number becomes one item, with the number as both its text and its data. If `current` is not
// in the list, findData gives -1 and the box starts with no current item.
QComboBox* number_box(const QList<int>& numbers, int current, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (int n : numbers)
        box->addItem(QString::number(n), n);
    box->setCurrentIndex(box->findData(current));
    return box;
}

// The box's item whose data is `value` becomes current; none: unchanged.
void select_number(QComboBox* box, int value)
{
    const int i = box->findData(value);
    if (i >= 0)
        box->setCurrentIndex(i);
}

// The revolution's length in samples: the tachometer channel's count, else
// the longest channel's.
qsizetype revolution_length(const revolution_frame& revolution)
{
    // Returns as soon as the tachometer channel is met, even if an earlier channel was longer.
    // Example: channels of 1200 and 1000 samples with the tachometer id on the second give 1000;
    // with no matching id the result is 1200.
    qsizetype n = 0;
    for (const channel_frame& c : revolution.channels) {
        if (c.id == revolution.tacho_channel)
            return c.samples.size();
        n = std::max(n, c.samples.size());
    }
    return n;
}

} // namespace

// Construction order matters here: some slots run before all widgets exist, which is why
// clear_revolution_info and sync_order_spectrum_configuration test their labels for null.
widget::widget(varn::data_model* model, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
{
    // The charts: the revolution-synchronous chart above, the analysis area
    // (mode row and analysis chart) below.
    _charts = new QSplitter(Qt::Vertical, this);
    _chart = new revscope::chart(_charts);
    _charts->addWidget(new gui::chart::widget(_chart, _charts, false, gui::chart::model::series_filter::all));

    _analysis_area = new QWidget(_charts);
    auto* area_layout = new QVBoxLayout(_analysis_area);
    area_layout->setContentsMargins(0, 0, 0, 0);
    area_layout->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(tr("Lower chart:"), _analysis_area));
    _mode_box = new QComboBox(_analysis_area);
    _mode_box->setObjectName(QStringLiteral("mode"));
    // The item order must match the mode constants (synchronous_samples, order_spectrum,
    // rotation_nonuniformity and the others) that currentIndex is compared with. load clamps a
    // saved index to mode_count.
    _mode_box->addItems({tr("All channels — time"), tr("Synchronous samples — angle"), tr("Tachometer channel"),
                         tr("Measurement channels"), tr("Order spectrum"), tr("Rotation nonuniformity")});
    row->addWidget(_mode_box);
    // Writes the new label and box into the member pointers passed by reference and appends both
    // to the mode row.
    const auto add_box = [&](QLabel*& label, QComboBox*& box, const QString& text, const char* name,
                             const QList<int>& numbers, int current) {
        label = new QLabel(text, _analysis_area);
        box = number_box(numbers, current, _analysis_area);
        box->setObjectName(QString::fromLatin1(name));
        row->addWidget(label);
        row->addWidget(box);
    };
    // These defaults (1024, 4, 4, 100) are the same values load falls back to when an attribute is
    // missing.
    add_box(_samples_label, _samples_box, tr("Samples/revolution:"), "samples", {256, 512, 1024, 2048, 4096}, 1024);
    add_box(_revolutions_label, _revolutions_box, tr("Revolutions/FFT:"), "revolutions", {1, 2, 4, 8}, 4);
    add_box(_averages_label, _averages_box, tr("Averages:"), "averages", {1, 2, 4, 8, 16, 32}, 4);
    add_box(_order_label, _order_box, tr("Maximum order:"), "order", {10, 25, 50, 100, 200, 500}, 100);
    row->addStretch();
    area_layout->addLayout(row);
    _data_chart = new user_chart(_analysis_area);
    area_layout->addWidget(new gui::chart::widget(_data_chart, _analysis_area, false,
                                                  gui::chart::model::series_filter::all));
    _charts->addWidget(_analysis_area);

    // currentIndexChanged passes the new index, which set_user_chart_mode takes as the mode.
    connect(_mode_box, &QComboBox::currentIndexChanged, this, &widget::set_user_chart_mode);
    for (QComboBox* box : {_samples_box, _revolutions_box, _averages_box, _order_box})
        connect(box, &QComboBox::currentIndexChanged, this, &widget::sync_order_spectrum_configuration);
    // Configures the accumulator before the first mode is applied. _output_samples does not exist
    // yet at this point, so its null check in that method is needed.
    sync_order_spectrum_configuration();
    set_user_chart_mode(_mode_box->currentIndex());

    // Neither pane can be collapsed, and the 2000:1000 sizes give the upper chart about two thirds
    // of the height.
    _charts->setCollapsible(0, false);
    _charts->setCollapsible(1, false);
    _charts->setSizes({2000, 1000});
    addWidget(_charts);

    // The revolution flow: blocks reach the extractor and revolutions this
    // panel on the delivering thread; the timer draws on the GUI thread.
    _extractor = new revolution_extractor(this);
    // DirectConnection: process_block runs on whichever thread emits sample_block_ready.
    // queue_revolution then runs on that same thread too, so it touches only state guarded by
    // _mutex.
    connect(_chart, &revscope::chart::sample_block_ready, _extractor, &revolution_extractor::process_block,
            Qt::DirectConnection);
    connect(_extractor, &revolution_extractor::revolution_ready, this, &widget::queue_revolution,
            Qt::DirectConnection);
    // Roughly 30 redraws per second. When revolutions arrive faster than this, each new one
    // overwrites the pending one, so only the latest per tick is drawn.
    _display_timer = new QTimer(this);
    _display_timer->setInterval(33);
    connect(_display_timer, &QTimer::timeout, this, &widget::show_pending_revolution);
    _display_timer->start();
    // Every trigger and angular-pulse setting feeds the extractor, and every change of one
    // reconfigures it and drops the revolutions built on the old values.
    connect(_chart, &revscope::chart::triggering_changed, this, &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::triggering_channel_changed, this, &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::triggering_threshold_changed, this, &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::triggering_threshold_maximum_changed, this,
            &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::angular_pulse_detection_changed, this, &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::angular_pulse_channel_changed, this, &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::angular_threshold_minimum_changed, this,
            &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::angular_threshold_maximum_changed, this,
            &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::angular_pulses_per_revolution_changed, this,
            &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::first_angular_pulse_degrees_changed, this,
            &widget::sync_revolution_configuration);
    connect(_chart, &revscope::chart::triggering_is_front_changed, this, &widget::sync_revolution_configuration);
    // Initial configuration. It also runs discard_revolutions before the figure labels exist, and
    // clear_revolution_info returns early for that reason.
    sync_revolution_configuration();

    // Ids are curve indices: any change of the curve list renames them.
    gui::chart::model::series* curves = _chart->series_model();
    // Any row change in the chart's curve list renumbers the ids, so all of these signals lead to
    // the same reset.
    connect(curves, &QAbstractItemModel::rowsInserted, this, &widget::curves_changed);
    connect(curves, &QAbstractItemModel::rowsRemoved, this, &widget::curves_changed);
    connect(curves, &QAbstractItemModel::rowsMoved, this, &widget::curves_changed);
    connect(curves, &QAbstractItemModel::modelReset, this, &widget::curves_changed);
    connect(curves, &QAbstractItemModel::layoutChanged, this, &widget::curves_changed);

    // The side: channels, settings, figures, statistics.
    _side = new QSplitter(Qt::Vertical, this);
    // Selecting or deselecting a channel adds or removes a curve on the chart, which in turn fires
    // the curve-model signals connected above.
    _selection = new varn::selection_data_model(this, 0);
    _selection->setSourceModel(model);
    connect(_selection, &varn::selection_data_model::selected, _chart, &revscope::chart::add_ad);
    connect(_selection, &varn::selection_data_model::deselected, _chart, &revscope::chart::remove_ad);
    auto* tree = new gui::selection_tree(_selection, this);
    tree->expandAll();
    _side->addWidget(tree);

    _settings = new revscope::settings(_chart, _selection->selection(), this);
    _side->addWidget(_settings);
    _side->setCollapsible(1, false);
    // Lets the side toggle follow the settings widget's events. eventFilter checks _side_toggle
    // because the filter is installed before the toggle is created.
    _settings->installEventFilter(this);
    connect(_settings, &revscope::settings::threshold_pick_requested, this, &widget::begin_threshold_picking);
    connect(_chart, &revscope::chart::level_picked, this, &widget::apply_picked_threshold);

    auto* figures = new QWidget(this);
    auto* form = new QFormLayout(figures);
    form->setContentsMargins(6, 4, 6, 6);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Each figure is a value label with an object name, added as a form row under its caption.
    const auto add_figure = [&](const QString& text, const char* name) {
        auto* value = new QLabel(figures);
        value->setObjectName(QString::fromLatin1(name));
        form->addRow(text, value);
        return value;
    };
    _speed = add_figure(tr("Speed:"), "speed");
    _period = add_figure(tr("Period:"), "period");
    _input_rate = add_figure(tr("Input rate:"), "input_rate");
    _input_samples = add_figure(tr("Input samples/revolution:"), "input_samples");
    _output_samples = add_figure(tr("Output samples/revolution:"), "output_samples");
    _angular_pulses = add_figure(tr("Angular pulses:"), "angular_pulses");
    _angular_correction = add_figure(tr("Angular correction:"), "angular_correction");
    _revolution_frame = new gui::expanding_frame(tr("Revolution"), figures, this);
    _revolution_frame->setObjectName(QStringLiteral("revolution"));
    _side->addWidget(_revolution_frame);
    _side->setCollapsible(2, false);
    // All figures exist now, so this sets them to the dash and shows the configured output count.
    clear_revolution_info();

    // The parameter view works on the chart's own series model through the revscope attrs model.
    _attrs = new gui::view::series_attrs(new model::attrs(_chart->series_model(), this), this);
    _attrs_frame = osc::parameters_frame(tr("Parameters"), _attrs, this);
    _side->addWidget(_attrs_frame);
    _side->setCollapsible(3, false);

    addWidget(_side);
    setSizes({4000, 1000});

    _cycling = osc::cycling_action(tr("Cycling"), _chart, this);
    _updating = osc::updating_action(tr("Updating"), _chart, this);
    _settings_action = osc::settings_action(tr("Settings"), this);
    // The toggle ties the settings action to the settings widget's visibility; show_settings
    // forwards the action's state to it.
    _side_toggle = std::make_unique<osc::side_toggle>(_settings_action, this, _settings);
    connect(_settings_action, &QAction::toggled, this, &widget::show_settings);

    // Only the chart side is kept from collapsing; the side column may be collapsed.
    setCollapsible(0, false);
}

widget::~widget()
{
    // The frames, the accumulator and the mutex go before the child widgets,
    // while devices may still deliver to the chart. So first: no block is in
    // delivery to the chart, or will be (the chart lets its devices go under
    // their locks); then nothing reaches this panel from the extractor, which
    // goes at once.
    _chart->emit_deleting();
    disconnect(_chart, &revscope::chart::sample_block_ready, _extractor, &revolution_extractor::process_block);
    disconnect(_extractor, &revolution_extractor::revolution_ready, this, &widget::queue_revolution);
    // The extractor is deleted here, after both of its connections are cut, rather than as a child
    // later; the member is nulled at the same time.
    delete std::exchange(_extractor, nullptr);
    // No more ticks, so show_pending_revolution cannot draw during the teardown that follows.
    _display_timer->stop();
    // Cuts every remaining chart-to-panel connection (settings signals, level_picked) and the
    // curve-model signals, so chart activity during child destruction does not call back into this
    // panel.
    disconnect(_chart, nullptr, this, nullptr);
    disconnect(_chart->series_model(), nullptr, this, nullptr);
}

void widget::fit_all()
{
    _chart->fit_all();
}

void widget::show_settings(bool show)
{
    _side_toggle->show(show);
}

bool widget::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed to the toggle and then to the default handling; this filter never
    // consumes an event itself.
    if (_side_toggle)
        _side_toggle->follow(watched, event);
    return QSplitter::eventFilter(watched, event);
}

void widget::set_analysis_chart_visible(bool visible)
{
    _analysis_area->setVisible(visible);
}

void widget::set_maximum_revolution_seconds(double seconds)
{
    _extractor->set_maximum_revolution_seconds(seconds);
}

// The revolution flow

void widget::queue_revolution(const revolution_frame& frame)
{
    // `!(rate > 0)` also rejects a NaN rate. Empty or rateless frames are neither forwarded nor
    // stored.
    if (frame.channels.isEmpty() || !(frame.rate > 0))
        return;
    // Emitted on the delivering thread, before the lock is taken, for listeners outside this
    // panel.
    Q_EMIT revolution_ready(frame);
    QMutexLocker lock(&_mutex);
    // Overwrites any revolution the timer has not yet drawn.
    _pending_revolution = frame;
    _revolution_pending = true;
    // A spectrum becomes pending only when the accumulator returns one; otherwise any earlier
    // pending spectrum stays as it is.
    if (std::optional<order_spectrum_frame> spectrum = _accumulator.add_revolution_frame(frame)) {
        _pending_spectrum = std::move(*spectrum);
        _spectrum_pending = true;
    }
}

void widget::show_pending_revolution()
{
    // Copies are taken out under the lock and drawn after it is released, so drawing never holds
    // up the delivering thread.
    std::optional<revolution_frame> revolution;
    std::optional<order_spectrum_frame> spectrum;
    {
        QMutexLocker lock(&_mutex);
        if (std::exchange(_revolution_pending, false))
            revolution = std::exchange(_pending_revolution, revolution_frame());
        if (std::exchange(_spectrum_pending, false))
            spectrum = std::exchange(_pending_spectrum, order_spectrum_frame());
    }
    if (!revolution && !spectrum)
        return;
    if (revolution) {
        // The last frames are kept so that a change of mode or options can redraw without waiting
        // for new data.
        _last_revolution = *revolution;
        update_revolution_info(*revolution);
    }
    if (spectrum)
        _last_spectrum = *spectrum;

    // A spectrum that arrives in a revolution mode, or a revolution in spectrum mode, is only
    // stored here and drawn later if the mode changes.
    switch (_mode_box->currentIndex()) {
    case order_spectrum:
        if (spectrum)
            render_order_spectrum(*spectrum);
        break;
    case rotation_nonuniformity:
        if (revolution)
            render_rotation_correction(*revolution);
        break;
    default:
        if (revolution)
            render_revolution(*revolution);
        break;
    }
}

void widget::set_user_chart_mode(int mode)
{
    // For example, rotation_nonuniformity shows the samples box but hides the four spectrum boxes;
    // only order_spectrum shows all of them.
    const bool samples = mode == synchronous_samples || mode == order_spectrum || mode == rotation_nonuniformity;
    const bool spectrum = mode == order_spectrum;
    _samples_label->setVisible(samples);
    _samples_box->setVisible(samples);
    for (QWidget* w : std::initializer_list<QWidget*>{_revolutions_label, _revolutions_box, _averages_label,
                                                      _averages_box, _order_label, _order_box})
        w->setVisible(spectrum);

    // Redraws from the last stored frame of the kind the mode needs. Without one, the chart is
    // cleared, and the rotation mode also explains why it is empty.
    if (mode == order_spectrum) {
        if (!_last_spectrum.channels.isEmpty()) {
            render_order_spectrum(_last_spectrum);
            return;
        }
    } else if (!_last_revolution.channels.isEmpty()) {
        if (mode == rotation_nonuniformity)
            render_rotation_correction(_last_revolution);
        else
            render_revolution(_last_revolution);
        return;
    }
    _data_chart->clear_data();
    if (mode == rotation_nonuniformity)
        _data_chart->set_message(_chart->angular_pulse_detection()
                                     ? tr("Waiting for a complete revolution with valid angular pulses.")
                                     : rotation_unavailable_text());
}

void widget::sync_revolution_configuration()
{
    // Outside this panel's mutex: the extractor's comes first in the lock
    // order, and configure waits for a block in extraction.
    _extractor->configure(_chart->is_triggering(), _chart->triggering_channel(), _chart->triggering_threshold(),
                          _chart->triggering_threshold_maximum(), _chart->angular_pulse_detection(),
                          _chart->angular_pulse_channel(), _chart->angular_threshold_minimum(),
                          _chart->angular_threshold_maximum(), _chart->angular_pulses_per_revolution(),
                          _chart->first_angular_pulse_degrees(), _chart->triggering_is_front());
    // Revolutions and spectra made under the previous settings are dropped.
    discard_revolutions();
}

void widget::curves_changed()
{
    // A block built before the change carries the old ids. Each device with
    // curves here finishes its delivery in flight (and with it the
    // extraction) before the extractor starts over; blocks after that are
    // built on the new list.
    for (int i = 0; i < _chart->series_count(); ++i)
        if (gui::chart::series* s = _chart->series_at(i))
            if (varn::analog_data* ad = s->ad()) {
                // The lock is taken and released at once; this only waits for that device's
                // delivery in progress to end.
                const varn::device_lock barrier(ad);
            }
    // Only after every device has passed its barrier does the extractor drop its partial
    // revolution.
    _extractor->reset();
    discard_revolutions();
}

void widget::discard_revolutions()
{
    {
        // The shared pending fields and the accumulator are reset under the lock; the chart and
        // labels are cleared afterwards on the GUI thread.
        QMutexLocker lock(&_mutex);
        _pending_revolution = revolution_frame();
        _last_revolution = revolution_frame();
        _accumulator.reset();
        _pending_spectrum = order_spectrum_frame();
        _last_spectrum = order_spectrum_frame();
        _revolution_pending = false;
        _spectrum_pending = false;
    }
    _data_chart->clear_data();
    clear_revolution_info();
}

int widget::samples_per_revolution() const
{
    // The data of the current item, which is one of 256 to 4096.
    return _samples_box->currentData().toInt();
}

void widget::sync_order_spectrum_configuration()
{
    order_spectrum_configuration configuration;
    configuration.samples_per_revolution = samples_per_revolution();
    configuration.revolutions_per_fft = _revolutions_box->currentData().toInt();
    configuration.averages = _averages_box->currentData().toInt();
    // The maximum order is read as a double here, though save writes it as an int.
    configuration.maximum_order = _order_box->currentData().toDouble();
    if (_output_samples)
        _output_samples->setText(QString::number(configuration.samples_per_revolution));
    {
        // Only spectrum state is reset; stored revolutions stay, so revolution modes can redraw at
        // once with the new sample count.
        QMutexLocker lock(&_mutex);
        _accumulator.configure(configuration);
        _pending_spectrum = order_spectrum_frame();
        _last_spectrum = order_spectrum_frame();
        _spectrum_pending = false;
    }

    // For example, changing samples per revolution in synchronous mode redraws the last revolution
    // at the new count. In spectrum mode the chart stays empty until the accumulator yields a new
    // spectrum.
    const int mode = _mode_box->currentIndex();
    if (mode == synchronous_samples && !_last_revolution.channels.isEmpty())
        render_revolution(_last_revolution);
    else if (mode == order_spectrum)
        _data_chart->clear_data();
    else if (mode == rotation_nonuniformity && !_last_revolution.channels.isEmpty())
        render_rotation_correction(_last_revolution);
}

// Threshold picking

void widget::begin_threshold_picking(const QString& parameter)
{
    // The two angular thresholds are picked on the angular pulse channel; every other parameter is
    // picked on the tachometer channel.
    const bool angular = parameter == QLatin1String("angular_threshold_minimum")
                      || parameter == QLatin1String("angular_threshold_maximum");
    const int index = angular ? _chart->angular_pulse_channel() : _chart->triggering_channel();
    // When picking does not start, the user is told which channel to select.
    if (_chart->begin_level_picking(parameter, index))
        return;
    modal::message(QMessageBox::Information, this, tr("Pick from chart"),
                   angular ? tr("Select an angular pulse channel and wait until it appears on the chart.")
                           : tr("Select a tachometer channel and wait until it appears on the chart."),
                   QMessageBox::Ok);
}

void widget::apply_picked_threshold(const QString& parameter, double value)
{
    // Only these four names are applied; any other name returns without refreshing the settings.
    if (parameter == QLatin1String("triggering_threshold"))
        _chart->set_triggering_threshold(value);
    else if (parameter == QLatin1String("triggering_threshold_maximum"))
        _chart->set_triggering_threshold_maximum(value);
    else if (parameter == QLatin1String("angular_threshold_minimum"))
        _chart->set_angular_threshold_minimum(value);
    else if (parameter == QLatin1String("angular_threshold_maximum"))
        _chart->set_angular_threshold_maximum(value);
    else
        return;
    // The settings view rereads the chart, since the value was changed there rather than in the
    // form.
    _settings->refresh_view();
}

// Rendering

void widget::render_revolution(const revolution_frame& revolution)
{
    // Without channels or a positive rate there is nothing to plot and no x step to derive.
    if (revolution.channels.isEmpty() || !(revolution.rate > 0)) {
        _data_chart->clear_data();
        return;
    }
    const int mode = _mode_box->currentIndex();
    revolution_frame work = revolution;
    // In the time modes the x step is the sample period; for example, 10 kHz gives 0.0001 s.
    double step = 1.0 / revolution.rate;
    if (mode == synchronous_samples) {
        bool corrected = false;
        // Resamples to a fixed count per revolution. `corrected` reports whether angular pulse
        // correction was used, and the tooltip states it.
        work = resample_revolution(revolution, samples_per_revolution(), &corrected);
        _mode_box->setToolTip(corrected
                                  ? tr("Angular pulse correction is active for the current revolution.")
                                  : tr("Uniform angular resampling is active; no valid angular pulse correction is "
                                       "available."));
        // x is then in degrees: 1024 samples give 360/1024 = 0.3515625° per sample.
        step = 360.0 / samples_per_revolution();
    } else {
        _mode_box->setToolTip(QString());
    }

    QList<channel_frame> frames;
    for (const channel_frame& c : std::as_const(work.channels)) {
        // Tachometer mode keeps only the tachometer channel and measurement mode keeps all others;
        // every other mode keeps all channels.
        const bool tacho = c.id == revolution.tacho_channel;
        if ((mode == tachometer_channel && !tacho) || (mode == measurement_channels && tacho))
            continue;
        frames.append(c);
    }
    _data_chart->set_channels(frames, step);
}

void widget::render_order_spectrum(const order_spectrum_frame& spectrum)
{
    // At least two orders are needed because the x step is the gap between the first two; orders
    // 0, 0.25, … give a step of 0.25.
    if (spectrum.orders.size() < 2 || spectrum.channels.isEmpty()) {
        _data_chart->clear_data();
        return;
    }
    QList<channel_frame> frames;
    for (const order_spectrum_channel& c : spectrum.channels) {
        // The spectrum channel is repackaged as a channel frame, with the amplitudes as its
        // samples, so user_chart draws it like any other curve.
        channel_frame f;
        f.id = c.id;
        f.name = c.name;
        f.unit = c.unit;
        f.color = c.color;
        f.samples = c.amplitudes;
        frames.append(std::move(f));
    }
    _data_chart->set_channels(frames, spectrum.orders[1] - spectrum.orders[0]);
    _mode_box->setToolTip(tr("RPM: %1; revolutions per FFT: %2; angular correction: %3")
                              .arg(QString::number(spectrum.rpm, 'f', 1))
                              .arg(spectrum.revolutions)
                              .arg(spectrum.angular_correction ? tr("yes") : tr("no")));
}

void widget::render_rotation_correction(const revolution_frame& revolution)
{
    const int count = samples_per_revolution();
    bool valid = false;
    // `valid` is false when no usable angular pulses were found; a valid but empty result is
    // treated the same way.
    QList<double> errors = rotation_error_degrees(revolution, count, &valid);
    if (valid && !errors.isEmpty()) {
        channel_frame error;
        error.id = rotation_error_id;
        error.name = tr("Rotation error");
        error.unit = QStringLiteral("°");
        // A fixed orange colour packed as an int rgb value, since this curve has no source channel
        // to take a colour from.
        error.color = int(QColor(255, 165, 0).rgb());
        error.samples = std::move(errors);
        // The step is 360 divided by count−1; for 1024 that is about 0.3519°.
        _data_chart->set_channels({error}, 360.0 / (count - 1));
        _mode_box->setToolTip(
            tr("Positive values mean the shaft is ahead of uniform rotation; negative values mean it is behind."));
        return;
    }
    _data_chart->clear_data();
    // The message tells apart detection that is on but found no valid pulses from detection that
    // is off.
    const QString message = _chart->angular_pulse_detection()
                                ? tr("No valid angular pulses were detected in this revolution.\nCheck the pulse "
                                     "thresholds and pulses/revolution setting.")
                                : rotation_unavailable_text();
    _data_chart->set_message(message);
    _mode_box->setToolTip(message);
}

QString widget::rotation_unavailable_text() const
{
    return tr("Rotation nonuniformity is unavailable.\nEnable angular pulse detection and configure its channel and "
              "thresholds.");
}

void widget::update_revolution_info(const revolution_frame& revolution)
{
    // The rate and length are checked before they are used as divisors.
    const qsizetype n = revolution_length(revolution);
    if (!(revolution.rate > 0) || n == 0) {
        clear_revolution_info();
        return;
    }
    // Example: 1000 samples at 50 kHz give 0.02 s, i.e. 3000 rpm and a 20.00 ms period.
    const double seconds = double(n) / revolution.rate;
    _speed->setText(tr("%1 rpm").arg(QString::number(60.0 / seconds, 'f', 1)));
    _period->setText(tr("%1 ms").arg(QString::number(seconds * 1000.0, 'f', 2)));
    _input_rate->setText(tr("%1 Hz").arg(QString::number(revolution.rate, 'f', 0)));
    _input_samples->setText(QString::number(n));
    _output_samples->setText(QString::number(samples_per_revolution()));
    const int detected = int(revolution.angular_pulses.size());
    // With no pulses per revolution configured (≤ 0), only the detected count is shown.
    _angular_pulses->setText(revolution.pulses_per_revolution <= 0
                                 ? tr("%1 detected").arg(detected)
                                 : tr("%1 / %2 detected").arg(detected).arg(revolution.pulses_per_revolution));
    bool valid = false;
    // Two points are enough here because only the validity flag is used and the errors are
    // discarded.
    rotation_error_degrees(revolution, 2, &valid);
    // Active needs valid pulses; otherwise the label says whether detection is on (Unavailable) or
    // off (Disabled).
    _angular_correction->setText(valid ? tr("Active")
                                       : _chart->angular_pulse_detection() ? tr("Unavailable") : tr("Disabled"));
}

void widget::clear_revolution_info()
{
    // Guards the call from discard_revolutions during construction, before the labels exist.
    if (!_speed)
        return;
    for (QLabel* figure : {_speed, _period, _input_rate, _input_samples, _angular_pulses, _angular_correction})
        figure->setText(em_dash);
    // Output samples shows the configured count instead of the dash, since it does not depend on a
    // revolution.
    _output_samples->setText(QString::number(samples_per_revolution()));
}

// Workspace

void widget::save(QDomElement& element)
{
    // Each part is written under its own child element, and load finds them again by name.
    QDomElement selection = osc::append_element(element, QStringLiteral("selection"));
    _selection->save(selection);
    QDomElement options = osc::append_element(element, QStringLiteral("options"));
    _chart->save(options);
    // The side splitter's state is stored as base64 on the options element, next to the chart's
    // settings.
    options.setAttribute(QStringLiteral("state"), QString::fromLatin1(_side->saveState().toBase64()));
    QDomElement attrs = osc::append_element(element, QStringLiteral("attrs"));
    _attrs->save(attrs);
    QDomElement analysis = osc::append_element(element, QStringLiteral("user_chart"));
    _data_chart->save(analysis);

    element.setAttribute(QStringLiteral("state"), QString::fromLatin1(saveState().toBase64()));
    element.setAttribute(QStringLiteral("charts_state"), QString::fromLatin1(_charts->saveState().toBase64()));
    // Combo boxes are saved by item data, apart from the mode, which is saved as an index.
    element.setAttribute(QStringLiteral("user_chart_mode"), _mode_box->currentIndex());
    element.setAttribute(QStringLiteral("synchronous_samples_per_revolution"), _samples_box->currentData().toInt());
    element.setAttribute(QStringLiteral("spectrum_revolutions_per_transform"), _revolutions_box->currentData().toInt());
    element.setAttribute(QStringLiteral("spectrum_averages"), _averages_box->currentData().toInt());
    element.setAttribute(QStringLiteral("spectrum_maximum_order"), _order_box->currentData().toInt());
    element.setAttribute(QStringLiteral("revolution_info_tools"), _revolution_frame->is_expanded() ? 1 : 0);
    element.setAttribute(QStringLiteral("attrs_tools"), _attrs_frame->is_expanded() ? 1 : 0);
}

void widget::load(const QDomElement& element)
{
    // Curves first, in the saved order, so the chart's settings find them.
    _selection->load(element.firstChildElement(QStringLiteral("selection")));

    const QDomElement options = element.firstChildElement(QStringLiteral("options"));
    // The side splitter is restored after the chart's options, from the same element.
    _chart->load(options);
    _side->restoreState(osc::base64_attribute(options, QStringLiteral("state")));

    _attrs->load(element.firstChildElement(QStringLiteral("attrs")));
    _data_chart->load(element.firstChildElement(QStringLiteral("user_chart")));

    restoreState(osc::base64_attribute(element, QStringLiteral("state")));
    _charts->restoreState(osc::base64_attribute(element, QStringLiteral("charts_state")));

    // Clamped into the mode list, so a saved 9 becomes mode_count − 1. A changed index triggers
    // set_user_chart_mode.
    const int mode = element.attribute(QStringLiteral("user_chart_mode"), QStringLiteral("0")).toInt();
    _mode_box->setCurrentIndex(std::clamp(mode, 0, mode_count - 1));

    // A value missing from the box's list leaves the current choice. Each real change triggers
    // sync_order_spectrum_configuration.
    select_number(_samples_box,
                  element.attribute(QStringLiteral("synchronous_samples_per_revolution"), QStringLiteral("1024")).toInt());
    select_number(_revolutions_box,
                  element.attribute(QStringLiteral("spectrum_revolutions_per_transform"), QStringLiteral("4")).toInt());
    select_number(_averages_box, element.attribute(QStringLiteral("spectrum_averages"), QStringLiteral("4")).toInt());
    select_number(_order_box, element.attribute(QStringLiteral("spectrum_maximum_order"), QStringLiteral("100")).toInt());

    // Older workspaces kept this frame's state under the oscilloscope's name.
    const QString markers = element.attribute(QStringLiteral("markers_tools"), QStringLiteral("1"));
    // Falls back first to markers_tools and then to 1, which means expanded.
    _revolution_frame->set_expanded(element.attribute(QStringLiteral("revolution_info_tools"), markers).toInt() == 1);
    _attrs_frame->set_expanded(element.attribute(QStringLiteral("attrs_tools"), QStringLiteral("0")).toInt() == 1);

    // The settings form rereads the chart after its options were loaded.
    _settings->refresh_view();
}

} // namespace varn::gui::revscope
