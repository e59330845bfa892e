// Replacing a file whole or not at all: the mode the new text gets, and what
// an uncommitted replacement leaves behind.
#include "ReplacingFile.h"

#include <QtTest>

#include <string>
#include <sys/stat.h>

using kivo::ReplacingFile;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The process's file creation mask while this lives.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }

private:
    mode_t saved_;
};

}  // namespace

class ReplacingFileTest : public QObject {
    Q_OBJECT

private slots:
    void replacement_data() {
        QTest::addColumn<int>("existingMode");  // 0: no file before
        QTest::addColumn<int>("umask");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<QByteArray>("text");  // empty: no file after
        QTest::addColumn<int>("mode");
        QTest::newRow("new file, as the mask allows") << 0 << 022 << true << QByteArray("new") << 0644;
        QTest::newRow("new file, private mask") << 0 << 077 << true << QByteArray("new") << 0600;
        QTest::newRow("existing file keeps its mode") << 0640 << 077 << true << QByteArray("new") << 0640;
        QTest::newRow("uncommitted, earlier file kept") << 0640 << 022 << false << QByteArray("old") << 0640;
        QTest::newRow("uncommitted, no file made") << 0 << 022 << false << QByteArray() << 0;
    }
    void replacement() {
        QFETCH(int, existingMode);
        QFETCH(int, umask);
        QFETCH(bool, commit);
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QTemporaryDir folder;
        const QString path = folder.filePath("out.csv");
        if (existingMode != 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
            file.close();
            QCOMPARE(::chmod(path.toLocal8Bit().constData(), static_cast<mode_t>(existingMode)), 0);
        }
        {
            const Umask mask(static_cast<mode_t>(umask));
            ReplacingFile replacing;
            std::string error;
            QVERIFY(replacing.open(path.toStdString(), error));
            QVERIFY(replacing.write("new", error));
            if (commit) QVERIFY2(replacing.commit(error), error.c_str());
        }

        QCOMPARE(contents(path), text);
        QCOMPARE(modeOf(path), static_cast<mode_t>(mode));
        // Nothing else in the folder: the temporary file is gone either way.
        const QStringList expected = text.isEmpty() ? QStringList{} : QStringList{"out.csv"};
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), expected);
    }
};

QTEST_GUILESS_MAIN(ReplacingFileTest)
#include "ReplacingFileTest.moc"
