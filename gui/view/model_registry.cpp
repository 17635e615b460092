/*
 * Hands out handles for item models and looks the models up again, keeping two hashes in step
 * under one mutex. The first handle call for a model registers it, and the model's destroyed
 * signal removes both entries; after that, find returns null for that handle.
 */
#include "gui/view/model_registry.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>

#include <mutex>

namespace varn::gui::view {

namespace {

struct registry_state
{
    std::mutex mutex;
    QHash<quint64, QAbstractItemModel*> by_handle;
    QHash<const QAbstractItemModel*, quint64> by_model;
    // Only ever grows, and it is pre-incremented, so the first handle is 1, 0 is never given and
    // no handle is reused.
    quint64 last = 0;
};

registry_state& state()
{
    static registry_state s;
    return s;
}

} // namespace

quint64 model_registry::handle(QAbstractItemModel* model)
{
    if (!model)
        return 0;
    auto& s = state();
    quint64 h = 0;
    {
        std::lock_guard lock(s.mutex);
        // A repeat call returns the same handle and adds no further connection.
        if (const auto it = s.by_model.constFind(model); it != s.by_model.constEnd())
            return it.value();
        h = ++s.last;
        s.by_handle.insert(h, model);
        s.by_model.insert(model, h);
    }
    // Direct: the entry goes before anything else can be built at the
    // address.
    QObject::connect(model, &QObject::destroyed, [h, model] {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.by_handle.remove(h);
        s.by_model.remove(model);
    });
    return h;
}

QAbstractItemModel* model_registry::find(quint64 handle)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // An unknown or removed handle yields null.
    return s.by_handle.value(handle, nullptr);
}

} // namespace varn::gui::view
