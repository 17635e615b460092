/*
 * Carries SIGTERM and SIGINT into the Qt event loop. The handler writes each signal's number as
 * one byte into a non-blocking socket pair. A notifier on the other end stays disabled until
 * watch; read then drains the bytes and emits received for each. The destructor restores default
 * handling before closing the pair.
 */
#include "app/termination_signals.h"

#include "core/logger.h"

#include <QtCore/QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace varn::app {

namespace {
// Shared by the handler and the object, hence one object per process; -1 before the constructor
// opens it and after the destructor closes it.
int pair[2] = {-1, -1};

void handler(int signal_number)
{
    const unsigned char n = static_cast<unsigned char>(signal_number);
    // Nothing to do when the pipe is full: a close is pending already.
    [[maybe_unused]] const ssize_t written = ::write(pair[0], &n, 1);
}
} // namespace

termination_signals::termination_signals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
        logger::error(QStringLiteral("varn"), QStringLiteral("Cannot watch SIGTERM and SIGINT"));
        return;
    }
    _notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    _notifier->setEnabled(false);
    connect(_notifier, &QSocketNotifier::activated, this, &termination_signals::read);
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

termination_signals::~termination_signals()
{
    if (!_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    delete _notifier;
    ::close(pair[0]);
    ::close(pair[1]);
    pair[0] = pair[1] = -1;
}

void termination_signals::watch()
{
    if (!_notifier)
        return;
    _notifier->setEnabled(true);
    read();
}

void termination_signals::read()
{
    unsigned char n = 0;
    // The socket is non-blocking, so the loop ends when it is empty instead of waiting for more.
    while (::read(pair[1], &n, 1) == 1)
        Q_EMIT received(n);
}

} // namespace varn::app
