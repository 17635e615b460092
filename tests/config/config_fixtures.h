#pragma once

#include "core/device.h"
#include "support/time_limit.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace varn::test {

// The settings form the Wi-Fi sensor's plug-in ships.
inline QJsonDocument shipped_form()
{
    QFile file(QStringLiteral(VARN_K7K302_FORM));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

// A device node whose handlers answer the panel's requests as a sensor
// plug-in would: with its form stored first, at once (inside the request)
// or later from a timer, or not at all; and records what it was asked.
struct test_sensor
{
    enum class answer { at_once, later, never };

    varn::device node{nullptr};
    QString type = QStringLiteral("k7k302");
    answer mode = answer::later;
    // How long a later answer takes: long enough for a test to look at the
    // wait dialog meanwhile.
    int delay_ms = 300;
    int result = 1;
    QJsonDocument form = shipped_form();

    int static_requests = 0;
    int dynamic_requests = 0;
    std::vector<QString> calls;
    std::vector<QJsonDocument> applied;
    std::vector<QStringList> first_configs;

    test_sensor()
    {
        QObject::connect(&node, &varn::device::get_type, &node, [this] { return type; }, Qt::DirectConnection);
        QObject::connect(&node, &varn::device::request_gui_static_config, &node, [this] {
            ++static_requests;
            if (mode == answer::at_once)
                send_form(result);
            else if (mode == answer::later)
                QTimer::singleShot(delay_ms, &node, [this] { send_form(result); });
        }, Qt::DirectConnection);
        QObject::connect(&node, &varn::device::request_gui_dynamic_config, &node, [this] { ++dynamic_requests; },
                         Qt::DirectConnection);
        QObject::connect(&node, &varn::device::request_call_function, &node,
                         [this](const QString& f) { calls.push_back(f); }, Qt::DirectConnection);
        QObject::connect(&node, &varn::device::apply_gui_static_config, &node,
                         [this](const QJsonDocument& d) { applied.push_back(d); }, Qt::DirectConnection);
        QObject::connect(&node, &varn::device::apply_first_config, &node,
                         [this](const QStringList& l) { first_configs.push_back(l); }, Qt::DirectConnection);
    }

    void send_form(int r)
    {
        if (r != 0)
            node.set_gui_config(form);
        Q_EMIT node.send_create_gui_static_config(r);
    }
};

// Runs `act` on the first modal widget of class T that opens, from the
// event loop that the modal widget runs. Returns a flag that tells whether
// it ran.
template <class T>
std::shared_ptr<bool> when_modal(std::function<void(T*)> act, int ms = 20000)
{
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer();
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ran, started, ms] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *ran = true;
            act(w);
        } else if (started->elapsed() > ms) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return ran;
}

// Closes whatever modal widget is still open after `ms`: a wait that should
// not have happened ends instead of hanging the test, and the flag says so.
inline std::shared_ptr<bool> close_modal_after(int ms)
{
    auto closed = std::make_shared<bool>(false);
    QTimer::singleShot(ms, qApp, [closed] {
        if (auto* w = QApplication::activeModalWidget()) {
            *closed = true;
            w->close();
        }
    });
    return closed;
}

} // namespace varn::test
