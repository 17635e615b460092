#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QVariant>

namespace varn::gui {

// The log lines the viewer holds: level, date, time, tag and text, newest in
// row 0, at most `max_rows`.
class log_viewer_model : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int max_rows = 1000;

    explicit log_viewer_model(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Empties the model in one reset.
    void clear();

Q_SIGNALS:
    void sgnl_set_data();

public Q_SLOTS:
    void slt_append_string(QString level, QString date, QString time, QString tag, QString text);

private:
    QList<QMap<int, QVariant>> _rows;
};

} // namespace varn::gui
