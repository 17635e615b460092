#pragma once

#include <QtCore/QObject>

#include <string>

namespace varn::test {

// The engine's signals in the order they came: 'c' changed, 'f' finished.
template <class E>
struct event_log
{
    std::string events;

    explicit event_log(E& e)
    {
        QObject::connect(&e, &E::changed, &e, [this] { events += 'c'; }, Qt::DirectConnection);
        QObject::connect(&e, &E::finished, &e, [this] { events += 'f'; }, Qt::DirectConnection);
    }
};

} // namespace varn::test
