// What a start costs: from launching the program (offscreen, empty
// workspace, the build's bin/ folder as installation, so the about box's
// digest reads every library there) until the log holds "is started".
// Goal: at most 2 s on two cores.
#include "qt_bench_main.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <csignal>

namespace {

// Looks through every "log_*" file in the folder for the text "is started". It returns false while
// the folder is missing or has no such file.
bool started(const QString& logs)
{
    for (const QString& name : QDir(logs).entryList({QStringLiteral("log_*")}, QDir::Files)) {
        QFile f(QDir(logs).filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("is started"))
            return true;
    }
    return false;
}

void BM_start_until_started(benchmark::State& state)
{
    for (auto _ : state) {
        // Each start gets a fresh, empty home. The XDG variables are removed, so the program's
        // configuration, data and cache default to paths under it.
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        // The runtime folder is made owner-only, the mode that Qt expects of a runtime directory.
        QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(name));
        // This is the default data location under the new HOME, where the program's logs appear.
        const QString logs = home.path() + QStringLiteral("/.local/share/Zandrel/varn/logs");

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(VARN_PROGRAM));
        QElapsedTimer clock;
        clock.start();
        program.start();
        // Polls every 0.5 ms and gives up after 60 s. The elapsed time is recorded even when the
        // log never shows the text.
        while (!started(logs) && clock.elapsed() < 60000)
            QThread::usleep(500);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(60000) || program.exitCode() != 0)
            state.SkipWithError("the program did not end cleanly on SIGTERM");
    }
}
BENCHMARK(BM_start_until_started)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_under<QCoreApplication>(argc, argv);
}
