#pragma once

#include "tools/common/varn_dock.h"

// The dock of one open tool: a unique object name (a braced UUID) for the
// saved window layout, the tool's type key, and it deletes itself when
// closed.
class tool_dock : public varn_dock
{
    Q_OBJECT

public:
    explicit tool_dock(QWidget* parent);

    const QString& type() const { return _type; }

    // "name" and "type"; concrete docks then append their view's element.
    void save(QDomElement& root_element) override;
    // The object name only: the host chose the plug-in by the type already.
    void load(const QDomElement& root_element) override;

protected:
    void closeEvent(QCloseEvent* event) override;

    // Set by each concrete dock's constructor to its plug-in's type().
    QString _type;
};
