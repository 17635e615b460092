#pragma once

#include <QtCore/QObject>

class QSocketNotifier;

namespace varn::app {

// Turns SIGTERM and SIGINT (the session's end, Ctrl+C) into a signal of the
// GUI thread, so the program closes its window as the window system's close
// does: the workspace is written and the stop is logged. The handler only
// writes the signal number into a socket pair; the notifier reads it in the
// event loop. One object per process.
class termination_signals : public QObject
{
    Q_OBJECT

public:
    // Catches the signals from here on; they are passed on once `watch`
    // runs.
    explicit termination_signals(QObject* parent = nullptr);
    ~termination_signals() override;

    // Starts passing on the signals, those caught so far first. Called from
    // the main event loop: a close during the start-up's own short loops
    // (the splash screen's) would hide the window before the loop that the
    // last closed window ends is running, and the program would not end.
    void watch();

Q_SIGNALS:
    void received(int signal_number);

private:
    void read();

    QSocketNotifier* _notifier = nullptr;
};

} // namespace varn::app
