// Figures of the History window on a history database (make_history_db):
// click to painted for the 24 h raw view and the 30-day minute view, the
// redraw after a pan and a zoom, and the memory the window takes with the
// 30-day view open. Prints them; the targets are 300 ms, 300 ms, 50 ms and
// 60 MiB.
// Usage: build/bench/history_window_figures DATABASE [RUNS]
#include "ChartView.h"
#include "HistoryWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace kivo;

namespace {

double rssMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

QPushButton* button(QWidget& window, const char* text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String(text))
            return b;
    }
    std::fprintf(stderr, "no button %s\n", text);
    std::exit(1);
}

void exposed(QWidget& widget)
{
    QElapsedTimer timer;
    timer.start();
    while (!widget.windowHandle() || !widget.windowHandle()->isExposed()) {
        if (timer.elapsed() > 10000)
            std::exit(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// A key as the charts get it, to the widget that has their focus.
void key(QWidget& chart, int which)
{
    QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.focusProxy(), &press);
}

// Runs what the action queued, then paints the charts at once.
double timed(QWidget& chart, const std::function<void()>& action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    QCoreApplication::sendPostedEvents();
    chart.repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, std::vector<double> ms, double target)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %7.1f ms  worst %7.1f ms  (target %.0f ms)\n", what, ms[ms.size() / 2], ms.back(),
                target);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s DATABASE [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    // What kivoconf's main window costs without the History window is the
    // toolkit plus a window; measured after one is shown.
    QWidget bare;
    bare.resize(400, 300);
    bare.show();
    exposed(bare);
    const double before = rssMiB();

    HistoryWindow window(
        {QStringLiteral("kivo-bench"), QStringLiteral("history"), nullptr, QString::fromLocal8Bit(argv[1])});
    window.resize(1600, 900);
    window.show();
    exposed(window);
    QWidget& chart = *window.chart();

    std::vector<double> day, month, pan, zoom;
    for (int i = 0; i < runs; ++i) {
        timed(chart, [&] { button(window, "1 h")->click(); });
        day.push_back(timed(chart, [&] { button(window, "24 h")->click(); }));
        for (int k = 0; k < 3; ++k) {
            pan.push_back(timed(chart, [&] { key(chart, Qt::Key_Left); }));
            zoom.push_back(timed(chart, [&] { key(chart, Qt::Key_Plus); }));
        }
        month.push_back(timed(chart, [&] { button(window, "30 d")->click(); }));
    }
    const double after = rssMiB();
    report("24 h view", day, 300);
    report("30 d view", month, 300);
    report("redraw after a pan (24 h and less)", pan, 50);
    report("redraw after a zoom", zoom, 50);
    std::printf("%-34s %.1f MiB more than a bare window (target 60 MiB)\n", "memory, 30 d view open", after - before);
    std::printf("columns %d, rows read for the last view %lld\n", window.chart()->columns().width,
                static_cast<long long>(window.chart()->columns().rows));
    return 0;
}
