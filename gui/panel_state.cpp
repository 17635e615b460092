/*
 * Writes and reads a panel's workspace state as three child elements of one root. The panel
 * supplies callbacks to save and load its own "options" element. save appends selection, options
 * and splitter, in that order. load takes the first element of each name, reading the options
 * before the selection.
 */
#include "gui/panel_state.h"

#include "core/selection_data_model.h"

#include <QtWidgets/QSplitter>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

namespace varn::gui {

void save_panel_state(QDomElement& root, varn::selection_data_model& selection,
                      const std::function<void(QDomElement&)>& save_options, const QSplitter& splitter)
{
    // Each child comes from the root's own document and is appended at once, so the elements
    // appear in the order of the calls.
    QDomDocument document = root.ownerDocument();
    auto child = [&](const QString& name) {
        QDomElement e = document.createElement(name);
        root.appendChild(e);
        return e;
    };
    QDomElement selected = child(QStringLiteral("selection"));
    selection.save(selected);
    QDomElement options = child(QStringLiteral("options"));
    save_options(options);
    // saveState returns binary data, so it is stored as Base64 in Latin-1 text.
    child(QStringLiteral("splitter"))
        .setAttribute(QStringLiteral("state"), QString::fromLatin1(splitter.saveState().toBase64()));
}

void load_panel_state(const QDomElement& root, varn::selection_data_model& selection,
                      const std::function<void(const QDomElement&)>& load_options, QSplitter& splitter)
{
    // A missing element comes back as a null element, and each callee then reads its defaults from
    // it.
    load_options(root.firstChildElement(QStringLiteral("options")));
    selection.load(root.firstChildElement(QStringLiteral("selection")));
    // restoreState refuses an empty or undecodable state: the layout stays.
    const QString state = root.firstChildElement(QStringLiteral("splitter")).attribute(QStringLiteral("state"));
    splitter.restoreState(QByteArray::fromBase64(state.toLatin1()));
}

} // namespace varn::gui
