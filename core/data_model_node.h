#pragma once

#include "core/core_export.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtXml/QDomElement>

#include <atomic>
#include <mutex>

namespace varn {

class device;

// Abstract node of the measurement tree. The QObject parent is the tree
// parent; a device is the root of its own tree. A node owns its visible and
// hidden children, and every change of a device's tree is made under that
// device's recursive lock so that block delivery never sees a list change.
// A node joins its parent from its base constructor: build nodes under a
// tree that may be delivering blocks with make_child (core/make_child.h).
class VARN_CORE_EXPORT data_model_node : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    Q_PROPERTY(QObject* root READ root_object CONSTANT)

public:
    enum types
    {
        undefined_node = 0,
        device_node = 1,
        analog_node = 2,
    };
    Q_ENUM(types)

    data_model_node(types type, data_model_node* parent, bool hidden);
    ~data_model_node() override;

    QString name() const { return _name; }
    types type() const { return _type; }
    // The node's handle: unique in the process and never reused, the number
    // that names this node outside the tree (node_registry resolves it).
    quint64 handle() const { return _handle; }
    data_model_node* parent_node() const;
    // The device at the top of this node's QObject ancestry, or null.
    device* root() const;

    int count() const { return int(_children.size()); }
    data_model_node* child(int index) const;
    data_model_node* child(const QString& name) const;
    int index_of(const data_model_node* node) const;
    int index_of() const;
    bool is_child_name_exist(const QString& name, data_model_node* node) const;

    bool is_enabled() const { return _enabled.load(); }
    void set_enabled(bool enabled) { _enabled.store(enabled); }

    // The icon is set on the acquisition side too (a device's status), so
    // it is read and written under a lock of its own.
    QByteArray icon() const;
    void set_icon(const QByteArray& icon);

    QString full_name() const;
    QString path() const;

    void remove_children();

protected:
    virtual bool is_checkable() const = 0;

public:
    virtual void save(QDomElement& element);
    virtual void save_childs(QDomElement& element);
    virtual void load(const QDomElement& element);
    virtual void load_childs(const QDomElement& element);
    virtual void get_state(QJsonObject& state);
    virtual QJsonObject settings() const;
    virtual bool set_parameter(const QString& name, const QVariant& value);

Q_SIGNALS:
    void name_changed();
    void node_name_changed(varn::data_model_node* node);
    void node_icon_changed(varn::data_model_node* node);
    void deleting();
    varn::data_model_node* create_node(varn::data_model_node* parent, QDomElement& node_element);
    void begin_insert_children(varn::data_model_node* parent, int begin, int end);
    void end_insert_children();
    void begin_remove_children(varn::data_model_node* parent, int begin, int end);
    void end_remove_children();
    void parameter_changed(QString name);

public Q_SLOTS:
    void set_name(QString name);
    bool remove(varn::data_model_node* child);

private Q_SLOTS:
    void deleting_child();

protected:
    void prepare_deleting();
    void emit_deleting();
    const QList<data_model_node*>& visible_children() const { return _children; }
    const QList<data_model_node*>& hidden_children() const { return _hidden_children; }

private:
    void add_child(data_model_node* node);
    void add_hidden_child(data_model_node* node);
    void remove_from_parent();
    QObject* root_object() const;

    QString _name;
    QList<data_model_node*> _children;
    QList<data_model_node*> _hidden_children;
    std::atomic<bool> _enabled{true};
    // Cleared by Qt when the parent goes, so a node that outlives its former
    // parent never calls into freed memory while it unlinks itself.
    QPointer<data_model_node> _parent;
    const types _type;
    const quint64 _handle;
    std::atomic<bool> _deleting_announced{false};
    std::atomic<bool> _prepared_for_deletion{false};
    mutable std::mutex _icon_mutex;
    QByteArray _icon;

    // The item and selection models ask whether a node can be ticked.
    friend class data_model;
    friend class selection_data_model;
};

} // namespace varn
