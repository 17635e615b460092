#pragma once

#include "core/core_export.h"

#include <QtCore/QAbstractListModel>

#include <deque>

namespace varn {

class analog_data;
class data_model_node;

// The channels ticked in a selection model, oldest first, as a flat list
// for a list view. The selection model is its only writer.
class VARN_CORE_EXPORT selection_list : public QAbstractListModel
{
public:
    explicit selection_list(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::deque<analog_data*>& channels() const { return _channels; }
    bool contains(const data_model_node* node) const;

private:
    friend class selection_data_model;
    void append(analog_data* channel);
    bool remove(const data_model_node* node);
    void clear();

    std::deque<analog_data*> _channels;
};

} // namespace varn
