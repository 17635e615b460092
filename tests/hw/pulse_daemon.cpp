/*
 * Starts a private PulseAudio server for the sound card tests and ends it after the last test. The
 * singleton's constructor runs `start` once. It finds the pulseaudio and pactl programs, launches
 * the daemon in a temporary folder with its own socket and modules, and probes it with `pactl
 * info` until it answers. Only then is `ok` set and PULSE_SERVER exported; any failure leaves `ok`
 * false with a reason. The process and folder live in file-level pointers, so the environment's
 * TearDown can call the static `shut_down` without the instance.
 */
#include "pulse_daemon.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <memory>

namespace varn::test {

namespace {

// Reset in `shut_down` only after the daemon has ended.
std::unique_ptr<QTemporaryDir> folder;
// Stays null when the programs are missing, and `shut_down` then returns at once.
std::unique_ptr<QProcess> daemon;

// Stops the daemon once every test has run.
class pulse_environment : public testing::Environment
{
public:
    // Runs once, after every test of the process.
    void TearDown() override { pulse_daemon::shut_down(); }
};

// Registered during static initialisation, so it is in place before the tests run; gtest takes
// ownership of the environment.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new pulse_environment);

} // namespace

pulse_daemon& pulse_daemon::get()
{
    // Function-local static: the daemon is started by the first call only, and later calls return
    // the same object even when starting failed.
    static pulse_daemon instance;
    return instance;
}

pulse_daemon::pulse_daemon()
{
    start();
}

void pulse_daemon::start()
{
    // Both are needed: the daemon itself, and pactl to probe it below.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (program.isEmpty() || pactl.isEmpty()) {
        _reason = QStringLiteral("pulseaudio or pactl is not installed");
        return;
    }
    // A fresh folder serves as the daemon's home, runtime and config folder.
    folder = std::make_unique<QTemporaryDir>();
    const QString dir = folder->path();
    const QString socket = dir + QStringLiteral("/native");
    // Set before the daemon starts, so `server` holds the address even when a later step fails.
    _server = QStringLiteral("unix:") + socket;

    // Everything the daemon keeps goes to the private folder, and it loads
    // only the modules named here. It ends by itself once no client has
    // been connected for a while, so a test process that dies leaves no
    // daemon behind.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir);
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir);
    // Removed so that an address from the surrounding environment does not reach the daemon.
    env.remove(QStringLiteral("PULSE_SERVER"));
    daemon = std::make_unique<QProcess>();
    daemon->setProcessEnvironment(env);
    daemon->setProcessChannelMode(QProcess::MergedChannels);
    // `-n` skips the default configuration, so only the `-L` modules load: the unix socket with
    // anonymous access, the null sink, and two 48000 Hz sine sources at `sine_freq`, the second
    // with a description property.
    daemon->start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=10"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"),
                            QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"),
                            QStringLiteral("-L"),
                            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                            QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=") + null_sink,
                            QStringLiteral("-L"),
                            QStringLiteral("module-sine-source rate=48000 source_name=%1 frequency=%2")
                                .arg(QLatin1String(sine_source))
                                .arg(sine_freq),
                            QStringLiteral("-L"),
                            QStringLiteral("module-sine-source rate=48000 source_name=%1 frequency=%2 "
                                           "source_properties=device.description=K207_line_in")
                                .arg(QLatin1String(k207_source))
                                .arg(sine_freq)});
    if (!daemon->waitForStarted(5000)) {
        _reason = QStringLiteral("pulseaudio does not start: ") + daemon->errorString();
        return;
    }
    // Ready once the server answers on its socket.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A daemon that has already exited gives its merged output as the reason.
        if (daemon->state() == QProcess::NotRunning) {
            _reason = QStringLiteral("pulseaudio ended at once: ") + QString::fromLocal8Bit(daemon->readAll());
            return;
        }
        // The socket file can appear before the server accepts, so only a pactl run that ends
        // normally with code 0 counts as ready.
        if (QFile::exists(socket)) {
            QProcess info;
            info.start(pactl, {QStringLiteral("--server=") + _server, QStringLiteral("info")});
            if (info.waitForFinished(3000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0) {
                _ok = true;
                // Set in this process's environment, so clients opened afterwards connect to this
                // server.
                qputenv("PULSE_SERVER", _server.toLocal8Bit());
                return;
            }
        }
        QThread::msleep(50);
    }
    _reason = QStringLiteral("pulseaudio does not answer on ") + socket;
}

void pulse_daemon::shut_down()
{
    if (!daemon)
        return;
    // Terminate is tried first; kill follows only if the daemon is still running after 3 s.
    daemon->terminate();
    if (!daemon->waitForFinished(3000)) {
        daemon->kill();
        daemon->waitForFinished(3000);
    }
    daemon.reset();
    folder.reset();
}

} // namespace varn::test
