// "Kivo History": the charts of the module's past, the trips, the source in
// use and the exports. Reads kivod's database when there is one, else
// kivoconf's own readings, or a CSV log the user opens. While hidden it
// keeps no timer running.
#ifndef KIVO_HISTORYWINDOW_H
#define KIVO_HISTORYWINDOW_H

#include "TimeView.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;

namespace kivo {

class ChartSource;
class ChartView;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Where its size, place and range are kept (kivoconf's own settings).
        QString settingsOrganization;
        QString settingsApplication;
        // kivoconf's readings, when kivod keeps no database; may be null.
        ChartSource* live = nullptr;
        // The database to read instead of kivod's usual places (tests, benchmarks).
        QString databasePath;
    };

    explicit HistoryWindow(Options options, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // kivod's database when there is one, else kivoconf's readings.
    void useDefaultSource();
    // Charts a CSV log; false and the reason when the file is no such log.
    bool openLog(const QString& path, QString& error);
    bool exportPng(const QString& path) const;
    bool exportCsv(const QString& path, QString& error) const;

    ChartView* chart() const { return chart_; }
    QTreeWidget* tripList() const { return trips_; }
    QString sourceText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    // Takes kivod's database when there is one that opens; false, with
    // missingDatabase_ saying why, when not.
    bool openDatabase();
    void setSource(std::unique_ptr<ChartSource> owned, ChartSource* source);
    void follow();
    void fillTrips();
    // The readout (or, while the pointer is away, the help) elided to the line.
    void showReadout(const QString& text);
    void showSource();
    void tripChosen();
    void viewMoved();
    void askOpenLog();
    void askExportPng();
    void askExportCsv();
    void saveSettings() const;
    QString defaultName(const char* suffix) const;

    Options options_;
    std::unique_ptr<ChartSource> owned_;
    ChartSource* source_ = nullptr;
    bool isLog_ = false;
    QString missingDatabase_; // why there is no database: the places looked in, or its error
    QTimer followTimer_;
    ChartView* chart_ = nullptr;
    QTreeWidget* trips_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QLabel* readout_ = nullptr;
    QString readoutText_; // whole, before eliding
    QButtonGroup* ranges_ = nullptr;
    QPushButton* leaveLog_ = nullptr;
    size_t tripCount_ = 0;
    int64_t lastTripEnd_ = 0;
};

} // namespace kivo

#endif
