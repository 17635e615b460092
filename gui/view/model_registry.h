#pragma once

#include "gui/gui_export.h"

#include <QtCore/QtGlobal>

class QAbstractItemModel;

namespace varn::gui::view {

// The item models that settings rows offer as lists ("model"), keyed by a
// handle: a number given to a model when it is first offered, unique in the
// process and never given again. A row carries the handle, never the model's
// address, so a row that outlives its model (a description kept across a
// rebuild, a value typed into a script) names nothing instead of freed
// memory, even once another model has been built at the same address.
// A model leaves when it is destroyed. GUI thread: models live there.
class VARN_GUI_EXPORT model_registry
{
public:
    // The handle of `model`, registering it on the first call; 0 for null.
    static quint64 handle(QAbstractItemModel* model);
    // The live model of `handle`, or null.
    static QAbstractItemModel* find(quint64 handle);
};

} // namespace varn::gui::view
