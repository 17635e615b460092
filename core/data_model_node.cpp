#include "core/data_model_node.h"

#include "core/device.h"
#include "core/device_lock.h"
#include "core/node_registry.h"
#include "core/settings_description.h"

#include <QtXml/QDomDocument>

#include <utility>

namespace varn {

data_model_node::data_model_node(types type, data_model_node* parent, bool hidden)
    : QObject(parent)
    , _parent(parent)
    , _type(type)
    , _handle(node_registry::next_handle())
{
    node_registry::add(this);
    if (!parent)
        return;
    if (hidden) {
        parent->add_hidden_child(this);
        return;
    }
    parent->add_child(this);
    // Announcements from anywhere in a visible subtree travel up to the root
    // device, where the item model listens.
    const auto direct = Qt::DirectConnection;
    connect(this, &data_model_node::create_node, parent, &data_model_node::create_node, direct);
    connect(this, &data_model_node::node_name_changed, parent, &data_model_node::node_name_changed, direct);
    connect(this, &data_model_node::node_icon_changed, parent, &data_model_node::node_icon_changed, direct);
    connect(this, &data_model_node::begin_insert_children, parent, &data_model_node::begin_insert_children, direct);
    connect(this, &data_model_node::end_insert_children, parent, &data_model_node::end_insert_children, direct);
    connect(this, &data_model_node::begin_remove_children, parent, &data_model_node::begin_remove_children, direct);
    connect(this, &data_model_node::end_remove_children, parent, &data_model_node::end_remove_children, direct);
}

data_model_node::~data_model_node()
{
    prepare_deleting();
}

data_model_node* data_model_node::parent_node() const
{
    return qobject_cast<data_model_node*>(parent());
}

device* data_model_node::root() const
{
    const QObject* top = this;
    while (top->parent())
        top = top->parent();
    auto node = qobject_cast<const data_model_node*>(top);
    if (!node || node->type() != device_node)
        return nullptr;
    return static_cast<device*>(const_cast<data_model_node*>(node));
}

QObject* data_model_node::root_object() const
{
    return root();
}

data_model_node* data_model_node::child(int index) const
{
    if (index < 0 || index >= _children.size())
        return nullptr;
    return _children.at(index);
}

data_model_node* data_model_node::child(const QString& name) const
{
    for (auto c : _children)
        if (c->name() == name)
            return c;
    return nullptr;
}

int data_model_node::index_of(const data_model_node* node) const
{
    return int(_children.indexOf(const_cast<data_model_node*>(node)));
}

int data_model_node::index_of() const
{
    auto p = parent_node();
    return p ? p->index_of(this) : -1;
}

bool data_model_node::is_child_name_exist(const QString& name, data_model_node* node) const
{
    for (auto c : _children)
        if (c != node && c->name() == name)
            return true;
    return false;
}

QByteArray data_model_node::icon() const
{
    // A copy of its own: the status is set on the acquisition thread, and a
    // shared buffer would be released on whichever thread drops it last,
    // inside Qt's reference count, where the thread sanitizer cannot see
    // the hand-over.
    std::lock_guard lock(_icon_mutex);
    return QByteArray(_icon.constData(), _icon.size());
}

void data_model_node::set_icon(const QByteArray& icon)
{
    {
        std::lock_guard lock(_icon_mutex);
        _icon = icon;
    }
    Q_EMIT node_icon_changed(this);
}

namespace {

// This node and its QObject ancestors, this node first; the walk stops at an
// ancestor that is not a tree node.
QList<const data_model_node*> lineage(const data_model_node* node)
{
    QList<const data_model_node*> nodes;
    for (auto n = node; n; n = n->parent_node())
        nodes.append(n);
    return nodes;
}

} // namespace

QString data_model_node::full_name() const
{
    const auto nodes = lineage(this);
    QString result = nodes.last()->name();
    for (auto i = nodes.size() - 2; i >= 0; --i)
        result += QLatin1Char('/') + nodes.at(i)->name();
    return result;
}

QString data_model_node::path() const
{
    const auto nodes = lineage(this);
    QString result = nodes.last()->name();
    for (auto i = nodes.size() - 2; i >= 0; --i)
        result += QLatin1Char('/') + QString::number(nodes.at(i)->index_of());
    return result;
}

void data_model_node::set_name(QString name)
{
    if (name == _name)
        return;
    _name = name;
    Q_EMIT name_changed();
    Q_EMIT node_name_changed(this);
}

void data_model_node::add_child(data_model_node* node)
{
    const device_lock lock(this);
    const int n = count();
    Q_EMIT begin_insert_children(this, n, n);
    _children.append(node);
    Q_EMIT end_insert_children();
}

void data_model_node::add_hidden_child(data_model_node* node)
{
    const device_lock lock(this);
    _hidden_children.append(node);
}

bool data_model_node::remove(data_model_node* child)
{
    if (!child)
        return false;
    // The lock that guards this node's lists is the one of this node's tree.
    const device_lock lock(this);
    const auto i = _children.indexOf(child);
    if (i >= 0) {
        Q_EMIT begin_remove_children(this, int(i), int(i));
        _children.removeAt(i);
        Q_EMIT end_remove_children();
        return true;
    }
    return _hidden_children.removeOne(child);
}

void data_model_node::remove_children()
{
    if (_children.isEmpty())
        return;
    const device_lock lock(this);
    if (_children.isEmpty())
        return;
    Q_EMIT begin_remove_children(this, 0, count() - 1);
    _children.clear();
    Q_EMIT end_remove_children();
}

void data_model_node::remove_from_parent()
{
    if (_parent)
        _parent->remove(this);
}

void data_model_node::deleting_child()
{
    remove(qobject_cast<data_model_node*>(sender()));
}

void data_model_node::prepare_deleting()
{
    if (_prepared_for_deletion.exchange(true))
        return;
    // Leave the registry first: from now on no outside handle resolves to
    // this node.
    node_registry::remove(this);
    {
        const device_lock lock(this);
        // Each child unlinks itself from this node in its own destructor.
        // The explicit removal guards against a child that was attached here
        // but names another tree parent.
        while (!_children.isEmpty()) {
            auto c = _children.first();
            delete c;
            _children.removeOne(c);
        }
        while (!_hidden_children.isEmpty()) {
            auto c = _hidden_children.first();
            delete c;
            _hidden_children.removeOne(c);
        }
        // Nodes unlinked by remove()/remove_children() stay QObject children of
        // this node, and ~QObject would delete them once this node is already
        // half destroyed; their own deletion protocol would then walk into the
        // dead parent. Delete them now, while this node is still whole.
        const auto objects = children();
        QList<QPointer<data_model_node>> orphans;
        for (auto o : objects)
            if (auto n = qobject_cast<data_model_node*>(o))
                orphans.append(n);
        for (const auto& n : orphans)
            if (n && n->parent() == this)
                delete n.data();
        remove_from_parent();
        if (!_deleting_announced.exchange(true))
            Q_EMIT deleting();
    }
}

void data_model_node::emit_deleting()
{
    if (!_deleting_announced.exchange(true))
        Q_EMIT deleting();
}

void data_model_node::save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("node"), QString::fromLatin1(metaObject()->className()));
    element.setAttribute(QStringLiteral("name"), _name);
    save_childs(element);
}

void data_model_node::save_childs(QDomElement& element)
{
    auto document = element.ownerDocument();
    // Read through a const view: a non-const walk would detach a shared list
    // and swap its storage under the delivering thread that reads it.
    for (auto c : std::as_const(_children)) {
        auto e = document.createElement(QStringLiteral("child"));
        element.appendChild(e);
        c->save(e);
    }
}

void data_model_node::load(const QDomElement& element)
{
    const auto name = element.attribute(QStringLiteral("name"), _name);
    if (name != _name) {
        _name = name;
        Q_EMIT name_changed();
        Q_EMIT node_name_changed(this);
    }
    load_childs(element);
}

void data_model_node::load_childs(const QDomElement& element)
{
    int i = 0;
    for (auto e = element.firstChildElement(QStringLiteral("child")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("child")), ++i) {
        if (i < count()) {
            child(i)->load(e);
            continue;
        }
        if (auto node = Q_EMIT create_node(this, e))
            node->load(e);
    }
}

void data_model_node::get_state(QJsonObject& state)
{
    state[QStringLiteral("name")] = _name;
    state[QStringLiteral("node")] = QString::fromLatin1(metaObject()->className());
}

QJsonObject data_model_node::settings() const
{
    QJsonObject result;
    result[QStringLiteral("00_name")] = settings_description::text_row(tr("Name"), _name);
    return result;
}

bool data_model_node::set_parameter(const QString& name, const QVariant& value)
{
    if (name != QLatin1String("name"))
        return false;
    set_name(value.toString());
    Q_EMIT parameter_changed(QStringLiteral("name"));
    return true;
}

} // namespace varn
