/*
 * Builds a description of each system audio device, inputs first and then outputs, copying its id,
 * name, sample-rate and channel ranges and its sample formats.
 */
#include "gui/config/audio_device_description.h"

#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QMediaDevices>

namespace varn::gui::config {

namespace {

audio_device_description describe(const QAudioDevice& device)
{
    // The values follow the struct's member order, as aggregate initialisation requires.
    return {device.id(),
            device.description(),
            device.minimumSampleRate(),
            device.maximumSampleRate(),
            device.minimumChannelCount(),
            device.maximumChannelCount(),
            device.supportedSampleFormats()};
}

} // namespace

QList<audio_device_description> audio_device_description::available()
{
    QList<audio_device_description> result;
    for (const auto& device : QMediaDevices::audioInputs())
        result.append(describe(device));
    for (const auto& device : QMediaDevices::audioOutputs())
        result.append(describe(device));
    return result;
}

} // namespace varn::gui::config
