/*
 * Builds the small device trees the model tests use and collects warnings while a test runs.
 * warning_catcher installs a global Qt message handler that appends each message above info level
 * to one static list, and puts the previous handler back when destroyed. Devices come back as
 * unique_ptr, while inputs and derived channels are made with new under the given parent.
 */
#pragma once

#include "core/fixtures.h"

#include <QtCore/QStringList>

#include <memory>

namespace varn::test {

// Collects every warning or worse logged while it lives; the model tester
// reports its findings that way.
class warning_catcher
{
public:
    warning_catcher()
    {
        // The list is shared by every catcher, so each new one starts it empty.
        lines().clear();
        _previous = qInstallMessageHandler(&handler);
    }
    ~warning_catcher() { qInstallMessageHandler(_previous); }
    warning_catcher(const warning_catcher&) = delete;
    warning_catcher& operator=(const warning_catcher&) = delete;

    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            lines() << text;
    }

    QtMessageHandler _previous;
};

inline std::unique_ptr<device> make_device(const QString& name)
{
    auto d = std::make_unique<device>(nullptr);
    d->set_name(name);
    return d;
}

inline analog_data* add_input(data_model_node* parent, const QString& name)
{
    auto a = new analog_data(parent, false);
    a->set_name(name);
    return a;
}

inline doubler* add_derived(analog_data* parent, const QString& name)
{
    auto d = new doubler(parent);
    d->set_name(name);
    return d;
}

} // namespace varn::test
