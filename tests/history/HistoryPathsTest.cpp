// Where kivod and kivoctl look for the history database.
#include "HistoryPaths.h"

#include <QTest>

#include <cstdlib>

using namespace kivo;

class HistoryPathsTest : public QObject {
    Q_OBJECT

private slots:
    void userDatabasePath_data()
    {
        QTest::addColumn<QByteArray>("state"); // XDG_STATE_HOME; empty: unset
        QTest::addColumn<QString>("path");
        QTest::newRow("state home set") << QByteArray("/srv/state") << "/srv/state/kivo/history.db";
        QTest::newRow("unset") << QByteArray() << "/home/driver/.local/state/kivo/history.db";
        QTest::newRow("relative is ignored") << QByteArray("state") << "/home/driver/.local/state/kivo/history.db";
    }

    void userDatabasePath()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, path);
        qputenv("HOME", "/home/driver");
        if (state.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", state);
        QCOMPARE(QString::fromStdString(kivo::userDatabasePath()), path);
    }

    void systemDatabasePath() { QCOMPARE(kivo::systemDatabasePath(), std::string("/var/lib/kivo/history.db")); }

    void bootId()
    {
        // The kernel's form: 36 characters of a UUID, the same every time it is read.
        const std::string id = currentBootId();
        QCOMPARE(id.size(), size_t(36));
        QCOMPARE(currentBootId(), id);
    }
};

QTEST_GUILESS_MAIN(HistoryPathsTest)
#include "HistoryPathsTest.moc"
