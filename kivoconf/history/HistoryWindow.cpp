#include "HistoryWindow.h"

#include "ChartExport.h"
#include "ChartSource.h"
#include "ChartView.h"
#include "DatabaseChartSource.h"
#include "HistoryPaths.h"
#include "LogChartSource.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace kivo {
namespace {

constexpr auto kSettingsGroup = "History";
enum TripColumn { Start, Duration, CrankMin, Energy, Ending, TripColumns };

struct RangeButton {
    RangePreset preset;
    const char* text;
    const char* shortcut;
};
constexpr RangeButton kRanges[] = {
    {RangePreset::TenMinutes, "10 min", "Ctrl+1"}, {RangePreset::Hour, "1 h", "Ctrl+2"},
    {RangePreset::Day, "24 h", "Ctrl+3"},          {RangePreset::Week, "7 d", "Ctrl+4"},
    {RangePreset::Month, "30 d", "Ctrl+5"},        {RangePreset::All, "All", "Ctrl+6"},
};

QString duration(int64_t ms)
{
    const int64_t s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool isDark(const QPalette& palette) { return palette.color(QPalette::Base).lightness() < 128; }

} // namespace

HistoryWindow::HistoryWindow(Options options, QWidget* parent)
    : QWidget(parent, Qt::Window), options_(std::move(options))
{
    setWindowTitle(QStringLiteral("Kivo History"));
    setObjectName(QStringLiteral("KivoHistory"));
    build();
    followTimer_.callOnTimeout(this, &HistoryWindow::follow);

    const QSettings settings(options_.settingsOrganization, options_.settingsApplication);
    const QString group = QString::fromLatin1(kSettingsGroup) + QLatin1Char('/');
    if (!restoreGeometry(settings.value(group + QStringLiteral("geometry")).toByteArray()))
        resize(1100, 760);
    splitter_->restoreState(settings.value(group + QStringLiteral("splitter")).toByteArray());
    const int range = settings.value(group + QStringLiteral("range"), static_cast<int>(RangePreset::Hour)).toInt();
    QAbstractButton* button = ranges_->button(range);
    (button ? button : ranges_->button(static_cast<int>(RangePreset::Hour)))->setChecked(true);
    useDefaultSource();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::build()
{
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    ranges_ = new QButtonGroup(this);
    for (const RangeButton& r : kRanges) {
        auto* button = new QPushButton(tr(r.text), this);
        button->setCheckable(true);
        button->setShortcut(QKeySequence(QString::fromLatin1(r.shortcut)));
        button->setToolTip(tr("Show the last %1 (%2)").arg(tr(r.text), QString::fromLatin1(r.shortcut)));
        ranges_->addButton(button, static_cast<int>(r.preset));
        bar->addWidget(button);
    }
    connect(ranges_, &QButtonGroup::idClicked, this, [this](int id) { chart_->choose(static_cast<RangePreset>(id)); });
    bar->addStretch(1);
    auto* open = new QPushButton(tr("&Open log..."), this);
    connect(open, &QPushButton::clicked, this, &HistoryWindow::askOpenLog);
    leaveLog_ = new QPushButton(tr("C&lose log"), this);
    leaveLog_->setToolTip(tr("Back to the recorded readings"));
    connect(leaveLog_, &QPushButton::clicked, this, &HistoryWindow::useDefaultSource);
    auto* png = new QPushButton(tr("Export &PNG..."), this);
    connect(png, &QPushButton::clicked, this, &HistoryWindow::askExportPng);
    auto* csv = new QPushButton(tr("Export &CSV..."), this);
    connect(csv, &QPushButton::clicked, this, &HistoryWindow::askExportCsv);
    for (QPushButton* b : {open, leaveLog_, png, csv})
        bar->addWidget(b);
    layout->addLayout(bar);

    sourceLabel_ = new QLabel(this);
    sourceLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sourceLabel_->setWordWrap(true);
    layout->addWidget(sourceLabel_);

    splitter_ = new QSplitter(Qt::Vertical, this);
    chart_ = new ChartView(splitter_);
    chart_->setMinimumHeight(300);
    trips_ = new QTreeWidget(splitter_);
    trips_->setAccessibleName(tr("Trips"));
    trips_->setRootIsDecorated(false);
    trips_->setUniformRowHeights(true);
    trips_->setAlternatingRowColors(true);
    trips_->setHeaderLabels({tr("Trip start"), tr("Duration"), tr("Crank min"), tr("Energy"), tr("End")});
    trips_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    splitter_->addWidget(chart_);
    splitter_->addWidget(trips_);
    splitter_->setStretchFactor(0, 4);
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_, 1);
    connect(trips_, &QTreeWidget::itemSelectionChanged, this, &HistoryWindow::tripChosen);

    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("readout"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setMinimumHeight(readout_->fontMetrics().height() + 4);
    // However long the line, the window keeps the width the user gave it.
    readout_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(readout_);
    connect(chart_, &ChartView::readout, this, &HistoryWindow::showReadout);
    showReadout(QString());
    connect(chart_, &ChartView::viewChanged, this, &HistoryWindow::viewMoved);

    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* openKey = new QShortcut(QKeySequence::Open, this);
    connect(openKey, &QShortcut::activated, this, &HistoryWindow::askOpenLog);
    setTabOrder(chart_, trips_);
}

void HistoryWindow::useDefaultSource()
{
    if (!openDatabase())
        setSource(nullptr, options_.live);
}

bool HistoryWindow::openDatabase()
{
    const std::vector<std::string> places = options_.databasePath.isEmpty()
                                                ? std::vector<std::string>{userDatabasePath(), systemDatabasePath()}
                                                : std::vector<std::string>{options_.databasePath.toStdString()};
    std::error_code ec;
    for (const std::string& path : places) {
        if (!std::filesystem::exists(path, ec))
            continue;
        std::string error;
        auto database = DatabaseChartSource::open(path, error);
        if (!database) {
            missingDatabase_ = QString::fromStdString(error);
            return false;
        }
        missingDatabase_.clear();
        ChartSource* source = database.get();
        setSource(std::move(database), source);
        return true;
    }
    missingDatabase_ = places.size() == 1
                           ? tr("no kivod history at %1").arg(QString::fromStdString(places[0]))
                           : tr("no kivod history found (looked in %1 and %2)")
                                 .arg(QString::fromStdString(places[0]), QString::fromStdString(places[1]));
    return false;
}

void HistoryWindow::setSource(std::unique_ptr<ChartSource> owned, ChartSource* source)
{
    // The chart lets go of the old source before it goes.
    chart_->setSource(nullptr);
    owned_ = std::move(owned);
    source_ = source;
    isLog_ = source_ && !source_->live();
    if (source_)
        source_->refresh();
    tripCount_ = 0;
    lastTripEnd_ = 0;
    trips_->clear();
    chart_->setSource(source_);
    chart_->choose(static_cast<RangePreset>(ranges_->checkedId()));
    fillTrips();
    showSource();
    leaveLog_->setVisible(isLog_);
    if (isVisible())
        follow();
}

void HistoryWindow::showReadout(const QString& text)
{
    // The help stands where the readout goes while the pointer is away,
    // rather than over the data.
    readoutText_ = text.isEmpty() ? ChartView::helpText() : text;
    readout_->setText(readout_->fontMetrics().elidedText(readoutText_, Qt::ElideRight, readout_->width()));
}

QString HistoryWindow::sourceText() const { return sourceLabel_->text(); }

void HistoryWindow::showSource()
{
    QString text;
    if (!source_) {
        text = tr("Source: none (%1). Open a CSV log with \"Open log...\".").arg(missingDatabase_);
    } else {
        text = tr("Source: %1").arg(QString::fromStdString(source_->description()));
        if (!missingDatabase_.isEmpty() && source_ == options_.live)
            text += QStringLiteral(" (") + missingDatabase_ + QLatin1Char(')');
        const std::string notes = source_->notes();
        if (!notes.empty())
            text += QStringLiteral(" — ") + QString::fromStdString(notes);
        const std::string error = source_->lastError();
        if (!error.empty())
            text += QStringLiteral(" — ") + tr("cannot read: %1").arg(QString::fromStdString(error));
    }
    sourceLabel_->setText(text);
}

void HistoryWindow::follow()
{
    // kivod may start after the window: its database is taken as soon as it is there.
    if (!isLog_ && !owned_ && openDatabase())
        return;
    // Until the first row the axis keeps up with the clock.
    if (source_ && (source_->refresh() || !source_->extent())) {
        chart_->sourceChanged();
        fillTrips();
    }
    showSource();
    // No faster than the chart can show a change: one column's time.
    const int64_t column = chart_->timeView().spanMs() / std::max(1, chart_->width());
    followTimer_.setInterval(static_cast<int>(std::clamp<int64_t>(column, 1000, 60000)));
    if (!isLog_ && isVisible() && !followTimer_.isActive())
        followTimer_.start();
}

void HistoryWindow::fillTrips()
{
    const auto extent = source_ ? source_->extent() : std::nullopt;
    if (!extent)
        return;
    const std::vector<Trip> trips = source_->trips(extent->fromMs, extent->toMs + 1);
    const int64_t lastEnd = trips.empty() ? 0 : trips.back().end.wallMs * 8 + static_cast<int64_t>(trips.back().ending);
    if (trips.size() == tripCount_ && lastEnd == lastTripEnd_)
        return;
    tripCount_ = trips.size();
    lastTripEnd_ = lastEnd;
    const int64_t selected = trips_->currentItem() ? trips_->currentItem()->data(Start, Qt::UserRole).toLongLong() : 0;
    const QSignalBlocker blocker(trips_);
    trips_->clear();
    const bool dark = isDark(palette());
    QFont bold = trips_->font();
    bold.setBold(true);
    for (const Trip& trip : trips) {
        auto* item = new QTreeWidgetItem(trips_);
        item->setText(
            Start, QDateTime::fromMSecsSinceEpoch(trip.start.wallMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setData(Start, Qt::UserRole, static_cast<qlonglong>(trip.id));
        item->setData(Start, Qt::UserRole + 1, static_cast<qlonglong>(trip.start.wallMs));
        item->setData(Start, Qt::UserRole + 2, static_cast<qlonglong>(trip.start.wallMs + trip.durationMs));
        item->setText(Duration, duration(trip.durationMs));
        item->setText(CrankMin, std::isnan(trip.crankMinVin)
                                    ? QStringLiteral("–")
                                    : QString::number(trip.crankMinVin, 'f', 2) + QStringLiteral(" V"));
        item->setText(Energy, QString::number(trip.energyWh, 'f', 2) + QStringLiteral(" Wh"));
        item->setText(Ending, QString::fromLatin1(tripEndName(trip.ending)));
        for (int c : {Duration, CrankMin, Energy})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (trip.ending == TripEnd::Cut) {
            // The computer lost its power before it shut down: make it stand out.
            item->setIcon(Ending, style()->standardIcon(QStyle::SP_MessageBoxWarning));
            item->setFont(Ending, bold);
            item->setForeground(Ending, dark ? QColor(255, 120, 120) : QColor(190, 0, 0));
            item->setToolTip(Ending, tr("The output was cut before the computer had shut down"));
        }
        if (trip.id == selected)
            trips_->setCurrentItem(item);
    }
}

void HistoryWindow::tripChosen()
{
    const QTreeWidgetItem* item = trips_->currentItem();
    if (!item || !item->isSelected())
        return;
    const int64_t from = item->data(Start, Qt::UserRole + 1).toLongLong();
    const int64_t to = item->data(Start, Qt::UserRole + 2).toLongLong();
    // A little before and after, so its start and end show.
    const int64_t margin = std::max<int64_t>(5000, (to - from) / 20);
    chart_->showSpan(from - margin, to + margin);
}

void HistoryWindow::viewMoved()
{
    const TimeView& view = chart_->timeView();
    if (QAbstractButton* button = ranges_->button(static_cast<int>(view.preset())))
        button->setChecked(true);
}

void HistoryWindow::askOpenLog()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open log"), QDir::currentPath(),
                                                      tr("Kivo data logs (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!openLog(path, error))
        QMessageBox::warning(this, windowTitle(), error);
}

bool HistoryWindow::openLog(const QString& path, QString& error)
{
    std::string why;
    auto log = LogChartSource::open(path.toStdString(), why);
    if (!log) {
        error = QString::fromStdString(why);
        return false;
    }
    ChartSource* source = log.get();
    setSource(std::move(log), source);
    if (QAbstractButton* all = ranges_->button(static_cast<int>(RangePreset::All))) {
        all->setChecked(true);
        chart_->choose(RangePreset::All);
    }
    return true;
}

QString HistoryWindow::defaultName(const char* suffix) const
{
    return QStringLiteral("kivo-history-%1.%2")
        .arg(QDateTime::fromMSecsSinceEpoch(chart_->timeView().fromMs()).toString(QStringLiteral("yyyyMMdd-HHmmss")),
             QString::fromLatin1(suffix));
}

void HistoryWindow::askExportPng()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export PNG"), defaultName("png"), tr("PNG images (*.png)"));
    if (!path.isEmpty() && !exportPng(path))
        QMessageBox::warning(this, windowTitle(), tr("%1 cannot be written.").arg(path));
}

bool HistoryWindow::exportPng(const QString& path) const { return chart_->picture().save(path, "PNG"); }

void HistoryWindow::askExportCsv()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export CSV"), defaultName("csv"), tr("CSV files (*.csv)"));
    QString error;
    if (!path.isEmpty() && !exportCsv(path, error))
        QMessageBox::warning(this, windowTitle(), error);
}

bool HistoryWindow::exportCsv(const QString& path, QString& error) const
{
    if (!source_) {
        error = tr("There is nothing to export.");
        return false;
    }
    const TimeView& view = chart_->timeView();
    const HistoryStep step = source_->chartStep(view.fromMs(), view.toMs(), chart_->columns().width);
    const std::string text =
        chartCsv(source_->rows(view.fromMs(), view.toMs(), step), step, chart_->columns().hasStates);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit()) {
        error = tr("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

void HistoryWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showReadout(readoutText_);
}

void HistoryWindow::hideEvent(QHideEvent* event)
{
    followTimer_.stop();
    QWidget::hideEvent(event);
}

void HistoryWindow::closeEvent(QCloseEvent* event)
{
    saveSettings();
    QWidget::closeEvent(event);
}

void HistoryWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        // The cut marks take the new palette's colours.
        tripCount_ = 0;
        fillTrips();
    }
    QWidget::changeEvent(event);
}

void HistoryWindow::saveSettings() const
{
    QSettings settings(options_.settingsOrganization, options_.settingsApplication);
    settings.beginGroup(QString::fromLatin1(kSettingsGroup));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("splitter"), splitter_->saveState());
    settings.setValue(QStringLiteral("range"), static_cast<int>(chart_->timeView().preset()));
    settings.endGroup();
}

} // namespace kivo
