// The History window as a user meets it: kivod starting after the window
// opened, the readout under a narrow window, the mnemonics of its buttons.
#include "ChartView.h"
#include "HistoryFixture.h"
#include "HistoryWindow.h"
#include "HistoryWriter.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

HistoryWindow::Options optionsFor(const QString& databasePath)
{
    return {QStringLiteral("kivo-test"), QStringLiteral("history-window"), nullptr, databasePath};
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void followsKivodStartedLater_data()
    {
        QTest::addColumn<bool>("schemaFirst");
        QTest::newRow("no file yet") << false;
        QTest::newRow("database without rows") << true;
    }

    void followsKivodStartedLater()
    {
        QFETCH(bool, schemaFirst);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("history.db"));
        std::string error;
        std::unique_ptr<HistoryWriter> writer;
        if (schemaFirst) {
            writer = HistoryWriter::open(path.toStdString(), {}, error, "boot");
            QVERIFY2(writer, error.c_str());
        }
        HistoryWindow window(optionsFor(path));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int64_t opened = window.chart()->timeView().toMs();

        if (!writer) {
            writer = HistoryWriter::open(path.toStdString(), {}, error, "boot");
            QVERIFY2(writer, error.c_str());
        }
        // Rows from a little after the window opened.
        const int64_t newest = nowMs() + 5 * kSecond;
        for (int i = 0; i < 10; ++i)
            writer->addSample(sampleAt({newest - (9 - i) * kSecond, 1000 + i * kSecond}));
        QVERIFY(writer->commit());

        QTRY_VERIFY_WITH_TIMEOUT(window.chart()->columns().rows == 10, 5000);
        QVERIFY(window.sourceText().contains(path));
        QVERIFY(window.chart()->timeView().toMs() > newest);
        QVERIFY(window.chart()->timeView().toMs() > opened);
    }

    void sourceNamesWhereItLooked()
    {
        if (QFile::exists(QStringLiteral("/var/lib/kivo/history.db")))
            QSKIP("this machine keeps a system history");
        QTemporaryDir folder;
        qputenv("XDG_STATE_HOME", folder.path().toUtf8());
        HistoryWindow window(optionsFor(QString()));
        qunsetenv("XDG_STATE_HOME");
        QVERIFY2(window.sourceText().contains(folder.filePath(QStringLiteral("kivo/history.db"))),
                 qPrintable(window.sourceText()));
        QVERIFY2(window.sourceText().contains(QStringLiteral("/var/lib/kivo/history.db")),
                 qPrintable(window.sourceText()));
    }

    void readoutNeverWidensTheWindow()
    {
        QTemporaryDir folder;
        HistoryWindow window(optionsFor(folder.filePath(QStringLiteral("none.db"))));
        const int narrowest = window.minimumSizeHint().width();
        auto* readout = window.findChild<QLabel*>(QStringLiteral("readout"));
        QVERIFY(readout);
        readout->setText(QString(400, QLatin1Char('x')));
        QCOMPARE(window.minimumSizeHint().width(), narrowest);
    }

    void mnemonicsAreDistinct()
    {
        QTemporaryDir folder;
        HistoryWindow window(optionsFor(folder.filePath(QStringLiteral("none.db"))));
        QSet<QKeySequence> seen;
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            if (key.isEmpty())
                continue;
            QVERIFY2(!seen.contains(key), qPrintable(button->text()));
            seen.insert(key);
        }
        QVERIFY(!seen.isEmpty());
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
