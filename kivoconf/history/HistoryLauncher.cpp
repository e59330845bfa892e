#include "HistoryLauncher.h"

#include "HistoryWindow.h"
#include "LiveSample.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <chrono>
#include <ctime>

namespace kivo {
namespace {

Instant now()
{
    using namespace std::chrono;
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return {duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(),
            static_cast<int64_t>(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000};
}

} // namespace

HistoryLauncher::HistoryLauncher(QWidget* mainWindow, const std::string& settingsOrganization,
                                 const std::string& settingsApplication)
    : organization_(QString::fromStdString(settingsOrganization)),
      application_(QString::fromStdString(settingsApplication))
{
    // Without a name of its own the program is named after its file, as its settings are.
    if (application_.isEmpty())
        application_ = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (mainWindow) {
        live_ = std::make_unique<LiveChartSource>();
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), mainWindow);
        connect(shortcut, &QShortcut::activated, this, &HistoryLauncher::open);
    }
}

HistoryLauncher::~HistoryLauncher() { delete window_.data(); }

std::unique_ptr<HistoryLauncher> HistoryLauncher::openAlone(const std::string& settingsOrganization,
                                                            const std::string& settingsApplication)
{
    if (!QCoreApplication::arguments().mid(1).contains(QStringLiteral("--history")))
        return nullptr;
    auto launcher = std::make_unique<HistoryLauncher>(nullptr, settingsOrganization, settingsApplication);
    launcher->alone_ = true;
    launcher->open();
    return launcher;
}

void HistoryLauncher::addPoll(const StatusSnapshot& snapshot)
{
    if (!live_)
        return;
    const ModuleSample sample = liveSample(snapshot.numbers, snapshot.connState, snapshot.mode, now());
    // kivoconf reads none of the module's limits, so no alert events here.
    live_->add(sample, detector_.observe(sample, ModuleLimits{}));
}

HistoryWindow* HistoryLauncher::window() const { return window_.data(); }

HistoryWindow* HistoryLauncher::open()
{
    if (!window_) {
        window_ = new HistoryWindow({organization_, application_, live_.get(), {}});
        window_->setAttribute(Qt::WA_DeleteOnClose);
        if (alone_)
            connect(window_, &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_;
}

} // namespace kivo
