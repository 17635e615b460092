#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QDomElement;

namespace varn {
class analog_data;
}

namespace varn::gui {

struct indicator_form;

// One live number for one channel in large type: the channel's name on top,
// name, value and unit in the middle, an optional annotation below, all in
// the channel's colour. The kinds of indicator derive from it and make the
// measurements that feed the number.
//
// The channel is followed to its end: when it is deleted the indicator drops
// it through remove_ad, as if it had been unchecked, so nothing is left
// pointing at it.
class VARN_GUI_EXPORT indicator : public QWidget
{
    Q_OBJECT

public:
    indicator(QWidget* parent, varn::analog_data* channel);
    ~indicator() override;

    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);

public Q_SLOTS:
    void set_name(QString text);
    void set_value(double v);
    void set_unit(QString text);
    QString unit();
    void set_annotation(QString text);
    void hide_annotation(bool hidden);
    virtual void add_ad(varn::analog_data* channel);
    virtual void remove_ad(varn::analog_data* channel);

protected:
    // The channel shown; null without one.
    varn::analog_data* channel() const;
    // Whether `channel` is the channel shown (a null one never is).
    bool holds(const varn::analog_data* channel) const;

private Q_SLOTS:
    void set_icolor();

private:
    void set_ad(varn::analog_data* channel);
    void channel_deleting();

    indicator_form* _form;
    QPointer<varn::analog_data> _channel;
};

} // namespace varn::gui
