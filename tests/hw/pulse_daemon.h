#pragma once

#include <QtCore/QString>

namespace varn::test {

// A private PulseAudio daemon for the sound card tests, reached through its
// own socket: a sine source and a null sink whose monitor can be recorded.
// Started on the first call of `get`, once per process (Qt Multimedia
// connects to one server for the life of the process), and stopped when the
// tests end. When it cannot start, `ok` is false and `reason` says why.
class pulse_daemon
{
public:
    static constexpr const char* sine_source = "varn_sine";
    static constexpr double sine_freq = 440.0;
    static constexpr const char* null_sink = "varn_null";
    // A second sine source, described as the audio interface of a k207.
    static constexpr const char* k207_source = "varn_k207";

    static pulse_daemon& get();

    bool ok() const { return _ok; }
    QString reason() const { return _reason; }
    // The server address for clients, "unix:<socket>".
    QString server() const { return _server; }

    // Ends the daemon; registered to run when the tests end.
    static void shut_down();

private:
    pulse_daemon();
    void start();

    bool _ok = false;
    QString _reason;
    QString _server;
};

} // namespace varn::test
