/*
 * Builds a throwaway installation of the program for end-to-end tests and runs it there. The
 * constructor lays out bin, tools, hw, home and runtime folders inside a temporary directory and
 * copies in the program and the chosen test tools. start then launches that copy offscreen, with
 * HOME and the XDG variables pointing into the private home, so settings, data and logs stay
 * inside the temporary folder. wait_for_log and stop let a test follow the log and end the process
 * with a signal.
 */
#include "installation.h"

#include "support/time_limit.h"

#include <QtCore/QFile>
#include <QtCore/QThread>

#include <csignal>

namespace varn::test {

installation::installation(const QStringList& tools)
{
    QDir root(_dir.path());
    root.mkpath(QStringLiteral("bin/tools"));
    root.mkpath(QStringLiteral("bin/hw"));
    root.mkpath(QStringLiteral("home/.config"));
    root.mkpath(QStringLiteral("home/.local/share"));
    root.mkpath(QStringLiteral("home/.cache"));
    root.mkpath(QStringLiteral("runtime"));
    // The XDG runtime directory must be owner-only (mode 0700); with looser permissions Qt warns
    // about it.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program runs from the installation's bin folder, next to the tools and hw folders made
    // above.
    QFile::copy(QStringLiteral(VARN_PROGRAM), program());
    for (const QString& tool : tools)
        QFile::copy(QStringLiteral(VARN_TEST_TOOLS_DIR "/") + tool + QStringLiteral(".so"),
                    root.filePath(QStringLiteral("bin/tools/")) + tool + QStringLiteral(".so"));
}

std::unique_ptr<QProcess> installation::start(const QProcessEnvironment& environment) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir.path() + QStringLiteral("/runtime"));
    // Without these variables the XDG lookups fall back to the standard system defaults instead of
    // whatever directories the host environment lists.
    env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
    env.remove(QStringLiteral("XDG_DATA_DIRS"));
#ifdef VARN_TSAN_PRELOAD
    // Qt's thread pool in the program, as in the tests themselves
    // (support/qt_thread_pool.cpp).
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VARN_TSAN_PRELOAD));
#endif
    // Added last, so the caller's variables override any of the defaults set above.
    env.insert(environment);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProgram(program());
    process->setWorkingDirectory(home());
    process->start();
    // The process is returned even if it has not started within 30 seconds; callers can check its
    // state.
    process->waitForStarted(30000);
    return process;
}

bool installation::wait_for_log(const QString& text, int count, int ms) const
{
    // Each poll re-reads every log file, so lines written at any point during the wait are
    // counted.
    return wait_until([&] { return log().filter(text).size() >= count; }, ms);
}

bool stop(QProcess& process, int signal_number, int ms)
{
    ::kill(pid_t(process.processId()), signal_number);
    return process.waitForFinished(ms);
}

} // namespace varn::test
