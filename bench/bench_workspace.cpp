// What the workspace file costs with ten running generators (four channels
// at 10 kHz each): loading them (devices made, started and their channels
// restored) and saving the whole state. Goals: load at most 3 s, save at
// most 200 ms.
#include "qt_bench_main.h"

#include "app/main_window.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

struct fixture
{
    // HOME, the data and configuration folders, and the written workspace file all live here. They
    // are removed when the fixture goes.
    QTemporaryDir home;
    std::unique_ptr<main_window> window;
    QString file;

    fixture()
    {
        // The environment is set before the window is built, so the window's paths resolve under
        // the temporary home.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        window = std::make_unique<main_window>(nullptr, home.path() + QStringLiteral("/tools"));
        QString devices;
        // Each generator is marked running with four channels at 10 kHz, so loading also starts
        // it.
        for (int i = 0; i < 10; ++i)
            devices += QStringLiteral("<device node=\"varn::device\" type=\"generator\" id=\"g%1\" rate=\"10000\" "
                                      "count_ai=\"4\" is_running=\"1\"/>")
                           .arg(i);
        file = home.path() + QStringLiteral("/ten.varn");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("<varn><config><devices>%1</devices></config><tools/></varn>").arg(devices).toUtf8());
    }
};

fixture& shared()
{
    // Built on first use, after main has created the QApplication. Both benchmarks share it, and
    // it lives until the program exits.
    static fixture f;
    return f;
}

void BM_workspace_load_ten_generators(benchmark::State& state)
{
    fixture& f = shared();
    for (auto _ : state) {
        // Clearing the workspace and running its queued events stay untimed, so each load starts
        // from an empty workspace.
        state.PauseTiming();
        f.window->new_workspace();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!f.window->load_workspace_file(f.file))
            state.SkipWithError("the workspace did not load");
    }
}
BENCHMARK(BM_workspace_load_ten_generators)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_workspace_save_ten_generators(benchmark::State& state)
{
    fixture& f = shared();
    // Loads the ten generators once, untimed. Every round then overwrites the same output file
    // with the running state.
    f.window->new_workspace();
    f.window->load_workspace_file(f.file);
    const QString out = f.home.path() + QStringLiteral("/saved.varn");
    for (auto _ : state)
        if (!f.window->write_workspace_file(out))
            state.SkipWithError("the workspace was not written");
}
BENCHMARK(BM_workspace_save_ten_generators)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller has already chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::run_under<QApplication>(argc, argv);
}
