#include "gui/indicator.h"

#include "core/analog_data.h"
#include "gui/indicator_form.h"

#include <QtWidgets/QLabel>

namespace varn::gui {

indicator::indicator(QWidget* parent, varn::analog_data* channel)
    : QWidget(parent), _form(new indicator_form)
{
    _form->setup(this);
    set_ad(channel);
}

indicator::~indicator()
{
    delete _form;
}

void indicator::save(QDomElement&)
{
}

void indicator::load(const QDomElement&)
{
}

void indicator::set_ad(varn::analog_data* channel)
{
    if (_channel)
        disconnect(_channel, nullptr, this, nullptr);
    _channel = channel;
    if (!channel)
        return;
    connect(channel, &varn::analog_data::color_changed, this, &indicator::set_icolor);
    // The selection drops a deleted channel without telling anyone: the
    // indicator has to notice by itself.
    connect(channel, &varn::data_model_node::deleting, this, &indicator::channel_deleting);
    _form->input->setText(channel->name());
    set_icolor();
}

varn::analog_data* indicator::channel() const
{
    return _channel.data();
}

bool indicator::holds(const varn::analog_data* channel) const
{
    return channel && channel == _channel.data();
}

void indicator::channel_deleting()
{
    // The channel is still whole while it announces its end (on the GUI
    // thread, where channels are deleted). Were it deleted on another
    // thread, the notice would arrive queued, after the pointer was cleared,
    // and name nothing the indicator holds.
    if (_channel && sender() == static_cast<QObject*>(_channel.data()))
        remove_ad(_channel.data());
}

void indicator::add_ad(varn::analog_data* channel)
{
    set_ad(channel);
}

void indicator::remove_ad(varn::analog_data* channel)
{
    if (!holds(channel))
        return;
    disconnect(channel, nullptr, this, nullptr);
    _channel = nullptr;
}

void indicator::set_icolor()
{
    if (!_channel)
        return;
    const QColor color = QColor::fromRgb(QRgb(_channel->color())).toRgb();
    QPalette palette;
    const QBrush brush(QColor(color.red(), color.green(), color.blue(), 255), Qt::SolidPattern);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::WindowText, brush);
    for (auto* l : {_form->input, _form->name, _form->value, _form->unit, _form->annotation})
        l->setPalette(palette);
}

void indicator::set_name(QString text)
{
    _form->name->setText(text);
}

void indicator::set_value(double v)
{
    _form->value->setText(QString::number(v, 'g', 5));
}

void indicator::set_unit(QString text)
{
    _form->unit->setText(text);
}

QString indicator::unit()
{
    return _form->unit->text();
}

void indicator::set_annotation(QString text)
{
    _form->annotation->setText(text);
}

void indicator::hide_annotation(bool hidden)
{
    _form->annotation->setHidden(hidden);
}

} // namespace varn::gui
