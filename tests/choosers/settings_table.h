#pragma once

#include "gui/view/settings.h"

#include <QtCore/QJsonDocument>

#include <functional>
#include <utility>
#include <vector>

namespace varn::test {

// A settings table over a description held in the test: every edit is
// recorded, and `on_edit` may change the description as the edited objects
// would.
class settings_table : public gui::view::settings
{
public:
    explicit settings_table(data_model* model = nullptr, QJsonObject d = {})
        : settings(model, nullptr), description(std::move(d))
    {
        refresh_view();
    }

    QJsonObject description;
    std::vector<std::pair<QString, QVariant>> edits;
    std::function<void(const QString&, const QVariant&)> on_edit;
    int refreshes = 0;

    using settings::cross;
    using settings::queued_update_view;
    using settings::union_;

    void refresh_view() override
    {
        ++refreshes;
        update_view(description);
    }

    QWidget* editor(int row) const { return cellWidget(row, 1); }
    template <class T>
    T* editor_as(int row) const
    {
        return qobject_cast<T*>(cellWidget(row, 1));
    }

protected:
    void set_parameter(const QString& name, const QVariant& value) override
    {
        edits.emplace_back(name, value);
        if (on_edit)
            on_edit(name, value);
    }
};

inline QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace varn::test
