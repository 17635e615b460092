#pragma once

#include <QtCore/QString>

class QByteArray;
class QRect;

namespace varn::app {

// Qt's QMainWindow::restoreState trusts the counts inside the blob it is
// given: a damaged count makes it loop for minutes and a damaged dock area
// number indexes past its own array. A state read from a file is walked
// here first, as Qt would read it, without touching any window.
//
// Empty when `state` is a whole state of that `version`, every count and
// string fitting in what is left of it; otherwise a short reason.
QString window_state_fault(const QByteArray& state, int version = 0);

// restoreGeometry does not keep a damaged size or place within the screens:
// a window two million pixels wide keeps it painting for a minute. Empty
// when `geometry` is whole and each rectangle in it lies within `desktop`
// (all screens together) widened by its own size on every side, which any
// window saved here or on a somewhat larger desk fits; otherwise a short
// reason.
QString window_geometry_fault(const QByteArray& geometry, const QRect& desktop);

} // namespace varn::app
