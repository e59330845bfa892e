// Where kivoconf meets its History window: keeps kivoconf's own readings in
// a bounded buffer from its poll tick, opens the window from the menu and
// Ctrl+H, or alone for `kivoconf --history`.
#ifndef KIVO_HISTORYLAUNCHER_H
#define KIVO_HISTORYLAUNCHER_H

#include "EventDetector.h"
#include "LiveChartSource.h"
#include "StatusSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class QWidget;

namespace kivo {

class HistoryWindow;

class HistoryLauncher : public QObject {
    Q_OBJECT
public:
    // Ctrl+H in mainWindow opens the window. The settings are kivoconf's.
    HistoryLauncher(QWidget* mainWindow, const std::string& settingsOrganization,
                    const std::string& settingsApplication);
    ~HistoryLauncher() override;

    // With --history among the program's arguments: the window alone, the
    // program ending when it closes; else nullptr.
    static std::unique_ptr<HistoryLauncher> openAlone(const std::string& settingsOrganization,
                                                      const std::string& settingsApplication);

    // The readings of one poll tick of kivoconf.
    void addPoll(const StatusSnapshot& snapshot);
    // Shows the window, or raises it when it is open.
    HistoryWindow* open();
    HistoryWindow* window() const;

private:
    QString organization_;
    QString application_;
    bool alone_ = false;
    std::unique_ptr<LiveChartSource> live_;
    EventDetector detector_;
    QPointer<HistoryWindow> window_;
};

} // namespace kivo

#endif
