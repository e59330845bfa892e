// Replacing a file whole or not at all: the mode the new text gets, what an
// uncommitted or failed replacement leaves behind, and that the text and then
// the rename reach the disk. This program's own fsync and rename stand in for
// the C library's (the replacing file is linked into it) and record the calls.
#include "FileContents.h"
#include "base/ReplacingFile.h"

#include <QtTest>

#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using kivo::ReplacingFile;
using kivotest::fileContents;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// fsync and rename calls while recording, as "fsync PATH" and "rename TO".
bool recording = false;
QStringList calls;

QString pathOf(int fd) {
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

// A file may grow to at most `bytes` while this lives: a write past it fails
// with EFBIG, as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit saved_{};
    void (*signal_)(int);
};

// The process's file creation mask while this lives.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }

private:
    mode_t saved_;
};

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    if (recording) calls << "fsync " + pathOf(fd);
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    if (recording) calls << "rename " + QString::fromLocal8Bit(to);
    return real(from, to);
}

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

        QCOMPARE(fileContents(path), text);
        QCOMPARE(modeOf(path), static_cast<mode_t>(mode));
        // Nothing else in the folder: the temporary file is gone either way.
        const QStringList expected = text.isEmpty() ? QStringList{} : QStringList{"out.csv"};
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), expected);
    }

    // A write that fails, in the write itself (more than the stream holds)
    // or when flushed at commit, says why and leaves the earlier file whole.
    void failedWriteKeepsTheTarget_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("write fails") << (1 << 20) << true;
        QTest::newRow("flush at commit fails") << 100 << false;
    }
    void failedWriteKeepsTheTarget() {
        QFETCH(int, size);
        QFETCH(bool, writeFails);
        QTemporaryDir folder;
        const QString path = folder.filePath("out.csv");
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("old") == 3);
        earlier.close();
        {
            ReplacingFile replacing;
            std::string error;
            QVERIFY(replacing.open(path.toStdString(), error));
            const FileSizeLimit limit(16);
            const bool written = replacing.write(std::string(std::size_t(size), 'x'), error);
            QCOMPARE(written, !writeFails);
            if (written) QVERIFY(!replacing.commit(error));
            QCOMPARE(QByteArray(error.c_str()), QByteArray(std::strerror(EFBIG)));
        }
        QCOMPARE(fileContents(path), QByteArray("old"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
    }

    // The text reaches the disk before it takes the target's place, and the
    // rename with the folder after.
    void commitSyncsFileThenFolder() {
        QTemporaryDir temporary;
        const QString folder = QFileInfo(temporary.path()).canonicalFilePath();
        const QString path = folder + "/out.csv";
        ReplacingFile replacing;
        std::string error;
        QVERIFY(replacing.open(path.toStdString(), error));
        QVERIFY(replacing.write("new", error));
        calls.clear();
        recording = true;
        const bool committed = replacing.commit(error);
        recording = false;
        QVERIFY2(committed, error.c_str());
        QCOMPARE(calls.size(), 3);
        QVERIFY2(calls[0].startsWith("fsync " + path + "."), qPrintable(calls.join(", ")));
        QCOMPARE(calls.mid(1), (QStringList{"rename " + path, "fsync " + folder}));
        QCOMPARE(fileContents(path), QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(ReplacingFileTest)
#include "ReplacingFileTest.moc"
