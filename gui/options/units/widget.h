#pragma once

#include "gui/options/group.h"

#include <QtCore/QSettings>

class QListWidget;

namespace varn::gui::options::units {

// The Units page: the unit names channel settings offer. Its applied state
// is the current unit file, not the application settings.
class VARN_GUI_EXPORT widget : public group
{
    Q_OBJECT

public:
    explicit widget(QWidget* parent = nullptr);

    void apply() override;
    void discard() override;
    void save(QSettings* settings) override;
    void restore(QSettings* settings) override;

    // Unit file format: UTF-8, one unit per line, each ended by "\n".
    static QStringList read_units(const QString& path);
    static bool write_units(const QString& path, const QStringList& units);

private Q_SLOTS:
    void add();
    void remove();
    void clear();
    void import();
    void export_();

private:
    QStringList texts() const;
    void append(const QStringList& units);

    QListWidget* _units;
    QString _file;
    QSettings _settings;
};

} // namespace varn::gui::options::units
