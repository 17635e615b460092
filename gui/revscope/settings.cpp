/*
 * Builds and drives the settings table of one revolution-synchronous chart. refresh_view turns the
 * chart's current values into a JSON row description and passes it to update_view, then decorates
 * the resulting line edits: add_pick_actions puts a crosshair button on the four threshold rows,
 * and validate_thresholds marks contradictory thresholds red. set_parameter routes each edited
 * value, under its bare name such as "sweep", to the matching chart setter. It rebuilds the table
 * only when angular detection is toggled, because that switch adds or removes the angular rows.
 * With the chart gone, the description is empty and every edit is ignored.
 */
#include "gui/revscope/settings.h"

#include "gui/revscope/chart.h"
#include "gui/view/model_registry.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <array>
#include <map>

namespace varn::gui::revscope {

namespace {

// The parameter names that get a pick button. validate_thresholds addresses them by position, so
// the order matters: 0 and 1 are the tachometer minimum and maximum, 2 and 3 the angular minimum
// and maximum.
const std::array<QString, 4> pickable = {
    QStringLiteral("triggering_threshold"),
    QStringLiteral("triggering_threshold_maximum"),
    QStringLiteral("angular_threshold_minimum"),
    QStringLiteral("angular_threshold_maximum"),
};

// A linear search over the four names. An empty name, given for a cell that is no line edit, never
// matches.
bool is_pickable(const QString& name)
{
    return std::find(pickable.begin(), pickable.end(), name) != pickable.end();
}

// The common part of a row: its editor type, current value and label. Callers add keys such as
// "min", "max", "prec" or "model" before inserting it.
QJsonObject entry(const QString& type, const QJsonValue& value, const QString& label)
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

QIcon crosshair(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QBrush(color), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
    p.drawLine(QPointF(8, 1), QPointF(8, 5));
    p.drawLine(QPointF(8, 11), QPointF(8, 15));
    p.drawLine(QPointF(1, 8), QPointF(5, 8));
    p.drawLine(QPointF(11, 8), QPointF(15, 8));
    return QIcon(pixmap);
}

} // namespace

// The base gets no model of its own. refresh_view fills the table at once, so the table is
// complete as soon as it is constructed.
settings::settings(chart* chart, QAbstractItemModel* channels, QWidget* parent)
    : gui::view::settings(nullptr, parent)
    , _chart(chart)
    , _channels(channels)
{
    refresh_view();
}

settings::~settings() = default;

void settings::refresh_view()
{
    // Stays empty when the chart is gone, which leaves the table without rows.
    QJsonObject d;
    if (chart* c = _chart) {
        // The sweep editor accepts 0.001 … 100.
        QJsonObject sweep = entry(QStringLiteral("double"), c->time(), tr("Sweep"));
        sweep.insert(QStringLiteral("min"), 0.001);
        sweep.insert(QStringLiteral("max"), 100);
        d.insert(QStringLiteral("10_sweep"), sweep);
        d.insert(QStringLiteral("20_triggering"),
                 entry(QStringLiteral("checkbox"), c->is_triggering(), tr("Tachometer synchronization")));
        // The tachometer rows appear only while synchronization is on. The angular rows
        // additionally need angular detection on.
        if (c->is_triggering()) {
            // The channel lists go by the model's handle, never its address.
            const auto channels = qint64(gui::view::model_registry::handle(_channels));
            QJsonObject tacho = entry(QStringLiteral("combobox"), c->triggering_channel(), tr("Tachometer channel"));
            tacho.insert(QStringLiteral("model"), channels);
            d.insert(QStringLiteral("22_triggering_channel"), tacho);
            d.insert(QStringLiteral("24_triggering_threshold_maximum"),
                     entry(QStringLiteral("double"), c->triggering_threshold_maximum(), tr("Tachometer pulse maximum")));
            d.insert(QStringLiteral("25_triggering_threshold"),
                     entry(QStringLiteral("double"), c->triggering_threshold(), tr("Tachometer pulse minimum")));
            d.insert(QStringLiteral("26_angular_pulse_detection"),
                     entry(QStringLiteral("checkbox"), c->angular_pulse_detection(), tr("Angular pulse detection")));
            if (c->angular_pulse_detection()) {
                QJsonObject angular =
                    entry(QStringLiteral("combobox"), c->angular_pulse_channel(), tr("Angular pulse channel"));
                angular.insert(QStringLiteral("model"), channels);
                d.insert(QStringLiteral("27_angular_pulse_channel"), angular);
                d.insert(QStringLiteral("28_angular_threshold_maximum"),
                         entry(QStringLiteral("double"), c->angular_threshold_maximum(), tr("Angular threshold maximum")));
                d.insert(QStringLiteral("29_angular_threshold_minimum"),
                         entry(QStringLiteral("double"), c->angular_threshold_minimum(), tr("Angular threshold minimum")));
                // Shown as a double editor with precision 0 and a range of 0 … 100000.
                // set_parameter reads it back with toInt, and 0 is the automatic choice the label
                // names.
                QJsonObject pulses = entry(QStringLiteral("double"), c->angular_pulses_per_revolution(),
                                         tr("Angular pulses per revolution (0 = auto)"));
                pulses.insert(QStringLiteral("prec"), 0);
                pulses.insert(QStringLiteral("min"), 0);
                pulses.insert(QStringLiteral("max"), 100000);
                d.insert(QStringLiteral("30_angular_pulses_per_revolution"), pulses);
                QJsonObject first = entry(QStringLiteral("double"), c->first_angular_pulse_degrees(),
                                        tr("First angular pulse, degrees"));
                first.insert(QStringLiteral("min"), 0);
                // The upper limit comes from the chart's own constant, so the table and the chart
                // agree on it.
                first.insert(QStringLiteral("max"), chart::max_first_angular_pulse_degrees);
                d.insert(QStringLiteral("31_first_angular_pulse_degrees"), first);
            }
            // A whole percentage from 0 to 100.
            QJsonObject prehistory = entry(QStringLiteral("double"), c->triggering_prehistory(), tr("Prehistory, %"));
            prehistory.insert(QStringLiteral("prec"), 0);
            prehistory.insert(QStringLiteral("min"), 0);
            prehistory.insert(QStringLiteral("max"), 100);
            d.insert(QStringLiteral("32_triggering_prehistory"), prehistory);
            // The two edge choices: data 0 is the falling edge and 1 the rising one. set_parameter
            // converts the chosen data with toBool, so 1 turns front edge on.
            const QJsonArray edges = {
                QJsonObject{{QStringLiteral("text"), tr("Decline")},
                            {QStringLiteral("data"), 0},
                            {QStringLiteral("icon"), QStringLiteral(":/osc/decline")}},
                QJsonObject{{QStringLiteral("text"), tr("Front")},
                            {QStringLiteral("data"), 1},
                            {QStringLiteral("icon"), QStringLiteral(":/osc/front")}},
            };
            // Built by hand instead of with entry(): this combobox carries its current choice
            // under "data" together with an explicit item list.
            d.insert(QStringLiteral("34_triggering_edge"),
                     QJsonObject{{QStringLiteral("type"), QStringLiteral("combobox")},
                                 {QStringLiteral("data"), c->triggering_is_front() ? 1 : 0},
                                 {QStringLiteral("items"), edges},
                                 {QStringLiteral("label"), tr("Tachometer edge")}});
        }
    }
    // update_view must come first, because the pick buttons and the validation marks both attach
    // to the line edits of the rows it produces.
    update_view(d);
    add_pick_actions();
    validate_thresholds();
}

void settings::set_parameter(const QString& name, const QVariant& value)
{
    chart* c = _chart;
    if (!c)
        return;
    if (name == QLatin1String("sweep"))
        c->set_time(value.toDouble());
    else if (name == QLatin1String("triggering"))
        c->set_triggering(value.toBool());
    else if (name == QLatin1String("triggering_channel"))
        c->set_triggering_channel(value.toInt());
    else if (name == QLatin1String("triggering_threshold"))
        c->set_triggering_threshold(value.toDouble());
    else if (name == QLatin1String("triggering_threshold_maximum"))
        c->set_triggering_threshold_maximum(value.toDouble());
    else if (name == QLatin1String("angular_pulse_detection")) {
        c->set_angular_pulse_detection(value.toBool());
        // Rebuilds the table after the chart has taken the new value, so the angular rows match
        // it.
        refresh_view();
    } else if (name == QLatin1String("angular_pulse_channel"))
        c->set_angular_pulse_channel(value.toInt());
    else if (name == QLatin1String("angular_threshold_minimum"))
        c->set_angular_threshold_minimum(value.toDouble());
    else if (name == QLatin1String("angular_threshold_maximum"))
        c->set_angular_threshold_maximum(value.toDouble());
    else if (name == QLatin1String("angular_pulses_per_revolution"))
        c->set_angular_pulses_per_revolution(value.toInt());
    else if (name == QLatin1String("first_angular_pulse_degrees"))
        c->set_first_angular_pulse_degrees(value.toDouble());
    else if (name == QLatin1String("triggering_prehistory"))
        c->set_triggering_prehistory(value.toDouble());
    else if (name == QLatin1String("triggering_edge"))
        c->set_triggering_is_front(value.toBool());
}

// Looks at the editor in column 1 of every row and identifies it by its "parameter" property. Rows
// whose editor is not a line edit, or whose name is not pickable, get no button.
void settings::add_pick_actions()
{
    const QIcon icon = crosshair(palette().color(QPalette::Text));
    for (int r = 0; r < rowCount(); ++r) {
        auto* edit = qobject_cast<QLineEdit*>(cellWidget(r, 1));
        const QString name = edit ? edit->property("parameter").toString() : QString();
        if (!is_pickable(name))
            continue;
        QAction* pick = edit->addAction(icon, QLineEdit::TrailingPosition);
        pick->setToolTip(tr("Pick from chart"));
        // The name is captured by value for each row. With this table as the context object, the
        // connection ends when the table is destroyed.
        connect(pick, &QAction::triggered, this, [this, name] { Q_EMIT threshold_pick_requested(name); });
    }
}

// Gathers a list of messages per parameter name, then marks each listed line edit red with all its
// messages as the tooltip and restores the plain style on every other line edit. With no chart,
// nothing is listed, so every mark is cleared.
void settings::validate_thresholds()
{
    chart* c = _chart;
    std::map<QString, QStringList> messages;
    if (c) {
        const double tmin = c->triggering_threshold();
        const double tmax = c->triggering_threshold_maximum();
        const double amin = c->angular_threshold_minimum();
        const double amax = c->angular_threshold_maximum();
        const bool angular = c->angular_pulse_detection();
        auto add = [&](std::initializer_list<QString> names, const QString& text) {
            for (const QString& n : names)
                messages[n].append(text);
        };
        // Equal values count as a contradiction too: a minimum of 2 with a maximum of 2 is
        // flagged.
        if (tmin >= tmax)
            add({pickable[0], pickable[1]}, tr("Tachometer pulse maximum must be greater than its minimum."));
        // The angular thresholds are checked only while angular detection is on.
        if (angular && amin >= amax)
            add({pickable[2], pickable[3]}, tr("Angular pulse maximum must be greater than its minimum."));
        // On a shared channel, the closed ranges [amin, amax] and [tmin, tmax] overlap when each
        // starts at or before the other's end. Example: tachometer 2 … 5 with angular 0.5 … 2
        // share the value 2 and are flagged, while angular 0.5 … 1.9 is not.
        if (angular && c->angular_pulse_channel() == c->triggering_channel() && amax >= tmin && tmax >= amin)
            add({pickable[0], pickable[1], pickable[2], pickable[3]},
                tr("Tachometer and angular pulse ranges must not overlap."));
    }
    for (int r = 0; r < rowCount(); ++r) {
        auto* edit = qobject_cast<QLineEdit*>(cellWidget(r, 1));
        if (!edit)
            continue;
        const auto found = messages.find(edit->property("parameter").toString());
        if (found != messages.end()) {
            edit->setStyleSheet(QStringLiteral("QLineEdit {border: 1px solid #d9534f;border-radius: 2px;"
                                               "background-color: rgba(217, 83, 79, 35);}"));
            // A row can collect several messages, for instance an inverted tachometer range plus
            // an overlap; they are joined one per line.
            edit->setToolTip(found->second.join(QLatin1Char('\n')));
        } else {
            // Every unlisted editor is reset here, so a contradiction that has been resolved loses
            // its red mark on the next validation.
            edit->setStyleSheet(QStringLiteral("border-width: 0px;"));
            edit->setToolTip(QString());
        }
    }
}

} // namespace varn::gui::revscope
