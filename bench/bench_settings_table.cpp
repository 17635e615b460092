// The settings table rebuilds itself from its description after every edit:
// a rebuild of a description of a few tens of rows, and an edit followed by
// the event-loop turn that shows its result.
#include "gui/view/settings.h"

#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <QtCore/QJsonArray>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace {

// Stands in for the settings view: it holds its own description, rebuilds its rows from it, and
// writes each edit back into it. The rebuild that follows an edit then shows the stored value.
class table : public varn::gui::view::settings
{
public:
    explicit table(QJsonObject d)
        : settings(nullptr, nullptr), description(std::move(d))
    {
        // Builds the rows once, so the table has editors before the first timed round. Inside this
        // constructor the call reaches table's own override.
        refresh_view();
    }
    void refresh_view() override { update_view(description); }
    QJsonObject description;

protected:
    // Stores the edited value as a double into the row keyed "10_" followed by the name, whatever
    // the row's type. If no such row exists, a row holding only the value is created.
    void set_parameter(const QString& name, const QVariant& value) override
    {
        auto row = description[QStringLiteral("10_") + name].toObject();
        row[QStringLiteral("value")] = value.toDouble();
        description[QStringLiteral("10_") + name] = row;
    }
};

// 40 rows of every editor a channel shows.
QJsonObject forty_rows()
{
    QJsonObject d;
    for (int i = 0; i < 40; ++i) {
        QJsonObject row{{"label", QStringLiteral("Parameter %1").arg(i)}};
        switch (i % 5) {
        // Rows cycle through five kinds by i % 5. The fifth kind has no "type", only an integer
        // value.
        case 0: row["type"] = "double"; row["value"] = i * 1.5; row["min"] = 0; row["max"] = 1000; break;
        case 1: row["type"] = "combobox"; row["value"] = 1; row["items"] = QJsonArray{"V", "mV", "uV", "g"}; break;
        case 2: row["type"] = "text"; row["value"] = QStringLiteral("name %1").arg(i); break;
        case 3: row["type"] = "checkbox"; row["value"] = true; break;
        default: row["value"] = i; break;
        }
        // Keys run from "10_p0" to "49_p39". For example, i = 3 gives "13_p3".
        d[QStringLiteral("%1_p%2").arg(10 + i).arg(i)] = row;
    }
    return d;
}

void rebuild_40_rows(benchmark::State& state)
{
    table t(forty_rows());
    t.resize(400, 600);
    t.show();
    for (auto _ : state) {
        t.refresh_view();
        // The editors of the previous build go with deferred deletion.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(rebuild_40_rows)->Unit(benchmark::kMillisecond);

void edit_shown_within_one_turn(benchmark::State& state)
{
    QJsonObject d = forty_rows();
    d["10_gain"] = QJsonObject{{"type", "double"}, {"value", 1.0}};
    table t(d);
    t.resize(400, 600);
    t.show();
    double v = 1;
    for (auto _ : state) {
        // The widget is fetched again after the event-loop turn, because the table rebuilds itself
        // and may replace the editor. Row 0 is the "10_gain" row because QJsonObject keeps its
        // keys sorted, and "10_gain" sorts before "10_p0".
        auto* edit = qobject_cast<QLineEdit*>(t.cellWidget(0, 1));
        edit->setText(QString::number(++v));
        Q_EMIT edit->editingFinished();
        QApplication::processEvents();
        if (qobject_cast<QLineEdit*>(t.cellWidget(0, 1))->text().toDouble() != v)
            state.SkipWithError("the edit was not shown after one turn");
    }
}
BENCHMARK(edit_shown_within_one_turn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller has already chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::run_under<QApplication>(argc, argv);
}
