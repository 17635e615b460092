/*
 * Only constructs the proxy; the marked index lives in the header.
 */
#include "gui/model/combobox/tree.h"

namespace varn::gui::model::combobox {

tree::tree(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

} // namespace varn::gui::model::combobox
