#include "core/data_model.h"

#include "core/data_model_node.h"
#include "core/device.h"
#include "core/logger.h"
#include "core/node_registry.h"

#include <QtCore/QDataStream>
#include <QtCore/QIODevice>
#include <QtCore/QMimeData>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtXml/QDomDocument>

namespace varn {

data_model::data_model(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void data_model::add_device(device* device)
{
    if (!device || _devices.contains(device))
        return;
    const int n = int(_devices.size());
    beginInsertRows(QModelIndex(), n, n);
    _devices.append(device);
    endInsertRows();

    // Every visible node forwards these to its parent, so the device's
    // signals cover its whole visible tree.
    connect(device, &data_model_node::create_node, this, &data_model::create_node);
    connect(device, &data_model_node::deleting, this, &data_model::deleting_device);
    connect(device, &data_model_node::node_name_changed, this, &data_model::node_name_changed);
    connect(device, &data_model_node::node_icon_changed, this, &data_model::update_node_icon);
    connect(device, &data_model_node::begin_insert_children, this, &data_model::begin_add_children);
    connect(device, &data_model_node::end_insert_children, this, &data_model::end_add_children);
    connect(device, &data_model_node::begin_remove_children, this, &data_model::begin_remove_children);
    connect(device, &data_model_node::end_remove_children, this, &data_model::end_remove_children);
    connect(device, &device::status_changed, this, &data_model::device_status_changed);
}

void data_model::remove(data_model_node* node)
{
    if (!node)
        return;
    if (auto p = node->parent_node()) {
        // The row goes through the tree's own removal announcement.
        p->remove(node);
        return;
    }
    const int row = index_of(node);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    _devices.removeAt(row);
    endRemoveRows();
    // A device that is no longer listed must not announce rows here.
    disconnect(node, nullptr, this, nullptr);
}

void data_model::clear()
{
    beginResetModel();
    for (auto d : std::as_const(_devices))
        disconnect(d, nullptr, this, nullptr);
    _devices.clear();
    endResetModel();
}

data_model_node* data_model::node(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<data_model_node*>(index.internalPointer());
}

QModelIndex data_model::index(data_model_node* node) const
{
    if (!node)
        return {};
    const auto p = node->parent_node();
    if (!p)
        return index(index_of(node), 0);
    // A node whose parent is not in the model (an unlinked or unlisted
    // subtree) has no index; it must not fall back to a top-level row.
    const auto parent_index = index(p);
    if (!parent_index.isValid())
        return {};
    return index(p->index_of(node), 0, parent_index);
}

QModelIndex data_model::parent(data_model_node* node) const
{
    return node ? index(node->parent_node()) : QModelIndex();
}

int data_model::index_of(data_model_node* node) const
{
    if (!node)
        return -1;
    if (node->parent_node())
        return node->index_of();
    for (qsizetype i = 0; i < _devices.size(); ++i)
        if (static_cast<data_model_node*>(_devices.at(i)) == node)
            return int(i);
    return -1;
}

namespace {

// Walks a textual address: the first part names a listed device, every
// further part one child level, resolved by `step`. Any part that leads
// nowhere gives null.
template <class Step>
data_model_node* walk(const QList<device*>& devices, const QString& text, Step step)
{
    const auto parts = text.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    data_model_node* node = nullptr;
    for (auto d : devices)
        if (d->name() == parts.first()) {
            node = d;
            break;
        }
    for (qsizetype i = 1; node && i < parts.size(); ++i)
        node = step(node, parts.at(i));
    return node;
}

} // namespace

data_model_node* data_model::node(const QString& path) const
{
    return walk(_devices, path, [](data_model_node* n, const QString& part) -> data_model_node* {
        // A malformed part must not resolve to some real channel.
        bool ok = false;
        const int i = part.toInt(&ok);
        return ok ? n->child(i) : nullptr;
    });
}

data_model_node* data_model::node_by_full_path(const QString& full_name) const
{
    return walk(_devices, full_name, [](data_model_node* n, const QString& part) { return n->child(part); });
}

void data_model::save(QDomElement& element)
{
    auto document = element.ownerDocument();
    for (auto d : std::as_const(_devices)) {
        auto e = document.createElement(QStringLiteral("device"));
        element.appendChild(e);
        d->save(e);
    }
}

void data_model::load(const QDomElement& element)
{
    for (auto e = element.firstChildElement(QStringLiteral("device")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("device"))) {
        auto created = Q_EMIT create_node(nullptr, e);
        if (!created)
            continue;
        auto d = qobject_cast<device*>(created);
        if (!d) {
            logger::warning(QStringLiteral("data_model"),
                            QStringLiteral("a \"device\" element was answered with a %1; skipped")
                                .arg(QString::fromLatin1(created->metaObject()->className())));
            continue;
        }
        add_device(d);
        d->load(e);
    }
}

QModelIndex data_model::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || row >= rowCount(parent))
        return {};
    data_model_node* n = parent.isValid() ? node(parent)->child(row) : _devices.at(row);
    return createIndex(row, column, n);
}

QModelIndex data_model::parent(const QModelIndex& index) const
{
    const auto n = node(index);
    const auto p = n ? n->parent_node() : nullptr;
    if (!p)
        return {};
    const int row = index_of(p);
    return row < 0 ? QModelIndex() : createIndex(row, 0, p);
}

int data_model::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(_devices.size());
    const auto n = node(parent);
    return n ? n->count() : 0;
}

int data_model::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant data_model::data(const QModelIndex& index, int role) const
{
    const auto n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return n->name();
    case Qt::DecorationRole: {
        // A pixmap needs the GUI application; a process without one (a
        // headless tool) would abort on it.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return {};
        QPixmap pixmap;
        pixmap.loadFromData(n->icon());
        return pixmap;
    }
    default:
        return {};
    }
}

bool data_model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const auto n = node(index);
    const auto text = value.toString();
    if (!n || role != Qt::EditRole || text.isEmpty())
        return false;
    n->set_name(text);
    return true;
}

QMimeData* data_model::mimeData(const QModelIndexList& indexes) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const auto& i : indexes)
        if (auto n = node(i))
            out << qint64(n->handle());
    auto result = new QMimeData;
    result->setData(QString::fromLatin1(mime_type), bytes);
    return result;
}

bool data_model::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data && data->hasFormat(QString::fromLatin1(mime_type));
}

bool data_model::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent)
{
    if (!canDropMimeData(data, Qt::CopyAction, -1, -1, parent))
        return false;
    QDataStream in(data->data(QString::fromLatin1(mime_type)));
    qint64 handle = 0;
    in >> handle;
    if (in.status() != QDataStream::Ok) {
        logger::warning(QStringLiteral("data_model"), QStringLiteral("drop refused: the data name no node"));
        return false;
    }
    // Any process can put this format on a drag or the clipboard, and a drag
    // may outlive its node: the handle names a node only while it lives.
    const auto source = node_registry::find(quint64(handle));
    if (!source) {
        logger::warning(QStringLiteral("data_model"),
                        QStringLiteral("drop refused: %1 is not a live node").arg(handle));
        return false;
    }
    QDomDocument document;
    auto item = document.createElement(QStringLiteral("item"));
    document.appendChild(item);
    source->save(item);
    if (auto clone = Q_EMIT create_node(node(parent), item))
        clone->load(item);
    return true;
}

Qt::ItemFlags data_model::flags(const QModelIndex& index) const
{
    auto result = QAbstractItemModel::flags(index);
    const auto n = node(index);
    if (!n || n->type() == data_model_node::device_node)
        return result;
    result |= Qt::ItemIsDropEnabled;
    const auto p = n->parent_node();
    if (p && p->type() != data_model_node::device_node)
        result |= Qt::ItemIsDragEnabled;
    // A disabled channel greys out its whole subtree.
    for (auto c = n; c && c->type() == data_model_node::analog_node; c = c->parent_node())
        if (!c->is_enabled()) {
            result.setFlag(Qt::ItemIsEnabled, false);
            break;
        }
    return result;
}

// The tree announces a change of any parent that forwards up to a listed
// device; a parent outside the model (a subtree unlinked with remove())
// still forwards, and its rows must not be announced. Each begin is paired
// with its end through the stacks.
namespace {

bool push(QList<bool>& pending, const QModelIndex& parent)
{
    pending.append(parent.isValid());
    return pending.last();
}

bool pop(QList<bool>& pending)
{
    return !pending.isEmpty() && pending.takeLast();
}

} // namespace

void data_model::begin_add_children(data_model_node* parent, int begin, int end)
{
    const auto i = index(parent);
    if (push(_inserting, i))
        beginInsertRows(i, begin, end);
}

void data_model::end_add_children()
{
    if (pop(_inserting))
        endInsertRows();
}

void data_model::begin_remove_children(data_model_node* parent, int begin, int end)
{
    const auto i = index(parent);
    if (push(_removing, i))
        beginRemoveRows(i, begin, end);
}

void data_model::end_remove_children()
{
    if (pop(_removing))
        endRemoveRows();
}

void data_model::deleting_device()
{
    remove(qobject_cast<data_model_node*>(sender()));
}

void data_model::node_name_changed(data_model_node* node)
{
    node_changed(node, Qt::DisplayRole);
}

void data_model::update_node_icon(data_model_node* node)
{
    node_changed(node, Qt::DecorationRole);
}

void data_model::device_status_changed()
{
    // The status reaches the view through the icon change it causes.
}

void data_model::node_changed(data_model_node* node, int role)
{
    // A status icon set on the acquisition side arrives queued, when the
    // node may already be gone.
    if (!node_registry::contains(node))
        return;
    const auto i = index(node);
    if (i.isValid())
        Q_EMIT dataChanged(i, i, {role});
}

} // namespace varn
