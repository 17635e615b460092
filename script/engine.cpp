/*
 * Defines the engine's shared list of module import directories, which starts out empty.
 */
#include "script/engine.h"

namespace varn::scr {

QList<QString> engine::import_paths;

} // namespace varn::scr
