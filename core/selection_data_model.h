#pragma once

#include "core/core_export.h"

#include <QtCore/QIdentityProxyModel>

#include <iterator>
#include <vector>

class QDomElement;

namespace varn {

class analog_data;
class data_model;
class data_model_node;
class selection_list;

// Check-box tree over the data model: every channel row can be ticked, the
// ticked channels form an ordered selection (oldest first) that is limited
// to `max` entries when `max` is not 0, and each addition and removal is
// reported. The source model must be a data_model. GUI thread only.
class VARN_CORE_EXPORT selection_data_model : public QIdentityProxyModel
{
    Q_OBJECT

public:
    selection_data_model(QObject* parent, int max);

    QAbstractListModel* selection() const;
    void get_selections(std::back_insert_iterator<std::vector<analog_data*>> out) const;
    void select(analog_data* channel);
    void deselect(analog_data* channel);
    void clear();

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // One "item" element per selected channel, naming it by its path.
    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);

Q_SIGNALS:
    void selected(varn::analog_data* channel);
    void deselected(varn::analog_data* channel);

protected:
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private Q_SLOTS:
    void deleting_node();

private:
    data_model* source() const;
    data_model_node* node(const QModelIndex& index) const;
    QModelIndex proxy_index(data_model_node* node) const;
    void check_state_changed(data_model_node* node);
    void tick(analog_data* channel, bool checked);
    void add_selection(analog_data* channel);
    void take(analog_data* channel);

    selection_list* _list;
    // Compared as an unsigned count: a negative maximum never trims.
    qint64 _max;
};

} // namespace varn
