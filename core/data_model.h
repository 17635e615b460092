#pragma once

#include "core/core_export.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>

class QDomElement;

namespace varn {

class data_model_node;
class device;

// Item model of the measurement trees: the top-level rows are the listed
// devices, the child rows each node's visible children, in one column. An
// index carries its node as internal pointer. The model lists devices
// without owning them and turns the trees' insertion and removal
// announcements into row signals; those arrive directly from the tree
// change, inside the device lock, so listed trees are changed on the GUI
// thread only.
class VARN_CORE_EXPORT data_model : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit data_model(QObject* parent = nullptr);

    using QObject::parent;

    void add_device(device* device);
    void clear();

    data_model_node* node(const QModelIndex& index) const;
    QModelIndex index(data_model_node* node) const;
    QModelIndex parent(data_model_node* node) const;
    int index_of(data_model_node* node) const;
    data_model_node* node(const QString& path) const;
    data_model_node* node_by_full_path(const QString& full_name) const;

    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The drag format: the dragged nodes' addresses as signed 64-bit
    // integers in a QDataStream, meaningful only inside this process.
    static constexpr const char* mime_type = "application/x-datamodelnode";

Q_SIGNALS:
    // The node factory: create a node of the class named by the element's
    // "node" attribute as the last visible child of `parent` (a device when
    // `parent` is null) and return it, or null for an unknown class.
    varn::data_model_node* create_node(varn::data_model_node* parent, QDomElement& node_element);

public Q_SLOTS:
    void remove(varn::data_model_node* node);

private Q_SLOTS:
    void begin_add_children(varn::data_model_node* parent, int begin, int end);
    void end_add_children();
    void begin_remove_children(varn::data_model_node* parent, int begin, int end);
    void end_remove_children();
    void deleting_device();
    void node_name_changed(varn::data_model_node* node);
    void update_node_icon(varn::data_model_node* node);
    void device_status_changed();

private:
    void node_changed(data_model_node* node, int role);

    QList<device*> _devices;
    // Whether each pending begin of a row change was passed on, so that its
    // end is passed on alike.
    QList<bool> _inserting;
    QList<bool> _removing;
};

} // namespace varn
