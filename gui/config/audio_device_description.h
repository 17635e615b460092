#pragma once

#include "gui/gui_export.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtMultimedia/QAudioFormat>

namespace varn::gui::config {

// What the audio page offers of one audio device.
struct VARN_GUI_EXPORT audio_device_description
{
    QByteArray id;
    QString name;
    int min_rate = 0;
    int max_rate = 0;
    int min_channels = 0;
    int max_channels = 0;
    QList<QAudioFormat::SampleFormat> formats;

    // The system's audio inputs, then its audio outputs.
    static QList<audio_device_description> available();
};

} // namespace varn::gui::config
