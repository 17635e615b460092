/*
 * Lays out the correlation chart inside a chart panel, a hidden method chooser and a Load button.
 * The chooser is filled from the node's methods enum in key order, and its row index and the enum
 * value are used interchangeably: set_node selects the node's method, set_method writes the choice
 * back. load_array asks for a file starting at the last path kept in QSettings, stores the new
 * path and hands the file to the chart.
 */
#include "gui/config/corr/widget.h"

#include "gui/config/corr/chart.h"
#include "gui/chart/marker/dialog.h"
#include "gui/chart/widget.h"
#include "gui/modal.h"

#include "math/moving/corr.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QSettings>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::config::corr {

widget::widget(QWidget* parent)
    : QWidget(parent)
    , _chart(new corr::chart(this))
    , _method(new QComboBox(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new gui::chart::widget(_chart, this, false, gui::chart::model::series_filter::all));

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("Method"), this);
    row->addWidget(label);
    row->addWidget(_method);
    layout->addLayout(row);
    const QMetaEnum methods = QMetaEnum::fromType<varn::math::moving::corr::methods>();
    for (int i = 0; i < methods.keyCount(); ++i)
        _method->addItem(QString::fromLatin1(methods.key(i)));
    label->hide();
    _method->hide();
    // Connected after filling, so adding the items calls no set_method.
    connect(_method, &QComboBox::currentIndexChanged, this, &widget::set_method);

    auto* load = new QPushButton(tr("Load"), this);
    layout->addWidget(load);
    connect(load, &QPushButton::clicked, this, &widget::load_array);
}

widget::~widget() = default;

QString widget::path_key()
{
    return QStringLiteral("gui/config/corr/path");
}

void widget::set_node(varn::math::moving::corr* node)
{
    _chart->set_node(node);
    // Changing the row emits currentIndexChanged, so set_method writes the same method back to the
    // node; an unchanged row emits nothing.
    if (node)
        _method->setCurrentIndex(int(node->method()));
}

void widget::set_method(int value)
{
    const QMetaEnum methods = QMetaEnum::fromType<varn::math::moving::corr::methods>();
    // Values that name no enum key, such as -1 for no row, are not written; without a node nothing
    // happens.
    if (varn::math::moving::corr* node = _chart->node(); node && methods.valueToKey(value))
        node->set_method(varn::math::moving::corr::methods(value));
}

void widget::load_array()
{
    QSettings settings;
    const QString start = settings.value(path_key()).toString();
    const QString path = modal::open_file_name(this, tr("Select file"), start,
                                               QStringLiteral("Text files (*.txt);;CSV files (*.csv)"));
    // No path chosen leaves the stored path and the chart as they are.
    if (path.isEmpty())
        return;
    settings.setValue(path_key(), path);
    _chart->load_file(path);
}

} // namespace varn::gui::config::corr
