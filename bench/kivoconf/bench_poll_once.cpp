// The cost of one poll tick of kivoconf's main window, against the fake
// device library, with nothing changing on screen and with every reading
// changing.
#include "FakeKivo.h"
#include "resource.h"
#include "shell/KIVODlg.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using kivotest::fake;

namespace {

std::unique_ptr<CKIVODlg> connectedWindow()
{
    fake().reset();
    fake().connection.set(1);
    fake().mode = 1;
    fake().versionMajor = 1;
    fake().versionMinor = 2;
    fake().vIn = 13.8;
    auto dialog = std::make_unique<CKIVODlg>();
    dialog->Create(IDD_KIVO_DIALOG);
    dialog->KillTimer(1);
    dialog->ShowWindow(SW_SHOW);
    dialog->PollOnce();
    // The figure is the tick's own cost, not the fake's growing call log.
    fake().calls.setRecording(false);
    return dialog;
}

void BM_PollOnceUnchanged(benchmark::State& state)
{
    auto dialog = connectedWindow();
    for (auto _ : state)
        dialog->PollOnce();
    QApplication::processEvents();
}
BENCHMARK(BM_PollOnceUnchanged);

void BM_PollOnceAllReadingsChange(benchmark::State& state)
{
    auto dialog = connectedWindow();
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        fake().vIn = fake().iIn = fake().vOut = fake().iOut = fake().pOut = fake().vThump = fake().vIgnition =
            tick * 0.001;
        fake().temperature = 20 + tick * 0.001;
        fake().timers[2] = tick;
        fake().debugBytes[0] = static_cast<unsigned char>(tick);
        fake().inputFlags = static_cast<unsigned>(tick);
        dialog->PollOnce();
    }
    QApplication::processEvents();
}
BENCHMARK(BM_PollOnceAllReadingsChange);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
