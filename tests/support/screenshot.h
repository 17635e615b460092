#pragma once

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace varn::test {

// What a window shows: taken from the X server when the test runs on one
// (QT_QPA_PLATFORM=xcb), as a screen shows it; rendered by the widget
// itself offscreen.
inline QImage screenshot(QWidget& window)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colour, or a darker shade of it as antialiasing leaves it on black.
inline bool like(QRgb pixel, const QColor& color)
{
    const int top = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int own = std::max({color.red(), color.green(), color.blue()});
    if (top < 90)
        return false;
    const double s = double(top) / own;
    return std::abs(qRed(pixel) - s * color.red()) < 45 && std::abs(qGreen(pixel) - s * color.green()) < 45 &&
           std::abs(qBlue(pixel) - s * color.blue()) < 45;
}

} // namespace varn::test
