#pragma once

#include "gui/gui_export.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

class QDomElement;

namespace varn::gui::chart {
class series;
namespace model {
class series;
}
}

namespace varn::gui::model {

// Rows of measured values beside a chart: each row names a curve of the
// chart (column 0), a kind of quantity (column 1) and the value (column 2).
// The model computes nothing: a view's subclass fills the quantity names in
// its constructor and overrides update_value to compute a row's value
// before the base announces it.
//
// Each curve a row holds is watched once, however many rows hold it: a
// change of its data or x range updates those rows, a new name repaints
// them, and its deletion leaves them without a curve. Rows live at fixed
// addresses (the indexes point into them), so adding and removing rows
// never moves the others.
class VARN_GUI_EXPORT series_attrs : public QAbstractItemModel
{
public:
    series_attrs(gui::chart::model::series* series_model, QObject* parent);
    ~series_attrs() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);
    // Announces the value cell of `row`; subclasses compute the value first.
    virtual void update_value(int row);

    void add_row();
    // The row's curve stays watched.
    void remove_row(int row);

    const QStringList& names() const { return _names; }
    gui::chart::model::series* series_model() const;

    // The curve of `row` (null when none or out of range), its quantity type
    // and its value.
    gui::chart::series* curve(int row) const;
    int type(int row) const;
    double value(int row) const;

protected:
    // Written by subclasses before update_value announces it.
    void set_value(int row, double value);

    // The names of the quantities, index n being type n; a subclass fills
    // them in its constructor.
    QStringList _names;

private:
    struct row
    {
        gui::chart::series* curve = nullptr;
        int type = 0;
        double value = 0.0;
    };

    void set_curve(int r, quint64 address);
    void connect_series(gui::chart::series* s);
    int holders(const gui::chart::series* s) const;
    template <class F>
    void for_rows_of(const gui::chart::series* s, F f);
    void series_deleting(gui::chart::series* s);

    std::vector<std::unique_ptr<row>> _rows;
    QPointer<gui::chart::model::series> _series_model;
    // The curves watched now.
    std::vector<const gui::chart::series*> _watched;
};

} // namespace varn::gui::model
