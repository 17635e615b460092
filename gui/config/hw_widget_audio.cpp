/*
 * Fills the sound card page from a device list and turns the chosen device, channel count and
 * sample format into an audio acquisition object. The list comes from a replaceable process-wide
 * function, which each page reads once at construction. Each device item stores its index into
 * _devices, and device_changed refills the rate, channel and format choices from that entry
 * whenever the selection moves.
 */
#include "gui/config/hw_widget_audio.h"

#include "gui/config/hw_widget_form.h"

#include "hw/adc.h"
#include "hw/audio.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace varn::gui::config {

namespace {

// A function-local static, so one setting is shared by every page made later; an empty function
// means the system's list.
hw_widget_audio::device_list& source()
{
    static hw_widget_audio::device_list list;
    return list;
}

QString format_text(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return QStringLiteral("Unsigned 8 bit");
    case QAudioFormat::Int16:
        return QStringLiteral("Signed 16 bit");
    case QAudioFormat::Int32:
        return QStringLiteral("Signed 32 bit");
    case QAudioFormat::Float:
        return QStringLiteral("Float");
    default:
        return QStringLiteral("Unknown");
    }
}

} // namespace

// Returns the previous function so a caller can put it back afterwards.
hw_widget_audio::device_list hw_widget_audio::set_device_list(device_list list)
{
    return std::exchange(source(), std::move(list));
}

hw_widget_audio::hw_widget_audio(QWidget* parent)
    : hw_widget(parent), _form(std::make_unique<hw_widget_form>())
{
    _form->setup_audio(this);
    // An empty std::function tests false, which falls back to available().
    _devices = source() ? source()() : audio_device_description::available();
    connect(_form->devices, &QComboBox::currentIndexChanged, this, &hw_widget_audio::device_changed);
    // The first item becomes current as it is added, which fills the other
    // fields for it.
    for (int i = 0; i < _devices.size(); ++i)
        _form->devices->addItem(_devices.at(i).name, i);
}

hw_widget_audio::~hw_widget_audio() = default;

void hw_widget_audio::device_changed(int index)
{
    // The item data, not the combo position, picks the entry. When the combo empties, index is -1
    // and itemData converts to 0, so index is checked as well.
    const int i = _form->devices->itemData(index).toInt();
    if (index < 0 || i < 0 || i >= _devices.size())
        return;
    const auto& d = _devices.at(i);
    // The bounds are forced into order, so a device reporting 0 .. 0 gets 1 .. 1. The default is
    // 48000 clamped into them: 8000 .. 44100 gives 44100.
    const int min_rate = std::max(1, d.min_rate);
    const int max_rate = std::max(min_rate, d.max_rate);
    _form->rate->setRange(min_rate, max_rate);
    _form->rate->setValue(std::max(min_rate, std::min(max_rate, 48000)));
    _form->freq_label->setText(tr("Sampling Rate") + QStringLiteral(" (%1 - %2) ").arg(min_rate).arg(max_rate) +
                               QLatin1Char(':'));

    // A device's own figures, yet bounded by what a device of ours can have.
    _form->channels->clear();
    const int min_channels = std::max(1, d.min_channels);
    // If this falls below min_channels, no count is listed and create_device returns null.
    const int max_channels = std::min(d.max_channels, hw::adc::max_inputs);
    for (int n = min_channels; n <= max_channels; ++n)
        _form->channels->addItem(QString::number(n), n);

    _form->sample_format->clear();
    // Each item stores the format's enum value, which create_device casts back.
    for (const auto format : d.formats)
        _form->sample_format->addItem(format_text(format), int(format));
}

hw::adc* hw_widget_audio::create_device()
{
    // Any empty combo means no object is made.
    if (_form->devices->currentIndex() < 0 || _form->channels->currentIndex() < 0 ||
        _form->sample_format->currentIndex() < 0)
        return nullptr;
    // The object gets only the channel count and sample format; rate and ID are given by the
    // separate getters.
    return new hw::audio(_form->channels->currentData().toInt(),
                         QAudioFormat::SampleFormat(_form->sample_format->currentData().toInt()), nullptr);
}

QString hw_widget_audio::id()
{
    const int i = _form->devices->currentData().toInt();
    // The same guard as in device_changed; gives an empty string when nothing valid is selected.
    if (_form->devices->currentIndex() < 0 || i < 0 || i >= _devices.size())
        return QString();
    return QString::fromUtf8(_devices.at(i).id);
}

double hw_widget_audio::rate()
{
    return _form->rate->value();
}

} // namespace varn::gui::config
