// The parameter export to a CSV file: the lines, and what a cancelled
// dialog, an unusable destination, a failed load and a failed write leave.
#include "FileContents.h"
#include "PageFixture.h"

#include "ParameterCsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using kivotest::fake;
using kivotest::fileContents;
using kivotest::TransferKind;
using namespace pagetest;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Files written in the process may grow to `bytes` at most while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

class ExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ScriptedAnswers::Enable(); }
    void init()
    {
        ResetDevice();
    }

    void csvLine_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QByteArray>("line");
        using B = QByteArray;
        QTest::newRow("plain fields") << 5 << B("N") << B("V") << B("U") << B("[5],N,V,U\r\n");
        QTest::newRow("empty unit") << 0 << B("MODE") << B("1") << B() << B("[0],MODE,1,\r\n");
        QTest::newRow("blanks and symbols stay bare, degrees in UTF-8")
            << 12 << B("A B;C") << B("-3.5") << B("\xb0" "C") << B("[12],A B;C,-3.5,\xc2\xb0" "C\r\n");
        QTest::newRow("comma in a value") << 1 << B("LIST") << B("1,2") << B("V") << B("[1],LIST,\"1,2\",V\r\n");
        QTest::newRow("quote in a name") << 2 << B("SAY \"HI\"") << B("x") << B() << B("[2],\"SAY \"\"HI\"\"\",x,\r\n");
        QTest::newRow("line break in a unit") << 3 << B("N") << B("V") << B("a\nb") << B("[3],N,V,\"a\nb\"\r\n");
        QTest::newRow("carriage return in a unit") << 3 << B("N") << B("V") << B("a\rb") << B("[3],N,V,\"a\rb\"\r\n");
    }
    void csvLine()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, unit);
        QFETCH(QByteArray, line);
        const std::string text = ParameterCsvLine(index, name.toStdString(), value.toStdString(), unit.toStdString());
        QCOMPARE(QByteArray::fromStdString(text), line);
    }

    // Every existing parameter by index, through a fresh load, over an
    // existing file without a question.
    void exportWritesEveryParameter()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.csv");
        write(path, "old file that is longer than the new one, much longer\r\n");
        fake().parameters = {{0, {"MODE", "1", "", ""}}, {1, {"VOUT_SET", "12000", "mV", ""}},
                             {3, {"LIST", "1,2", "V", ""}}};
        auto page = MakePage();
        fake().parameters[1].value = "13000";
        fake().scriptTransfer(TransferKind::Load, {50}, 100);
        ScriptedAnswers::PushFileDialogAnswer(path.toStdString());
        Click(*page, IDC_BTN_EXPORT_CSV);

        QCOMPARE(fileContents(path), QByteArray("[0],MODE,1,\r\n[1],VOUT_SET,13000,mV\r\n[3],LIST,\"1,2\",V\r\n"));
        QCOMPARE(Text(*page, IDC_STATIC_STATE), QString("SYNC SUCCESS (Kivo ===> PC)"));
        QCOMPARE(Rows(*page)[1], QString("1:VOUT_SET,13000,mV"));
        QVERIFY(ScriptedAnswers::MessageBoxes().empty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"out.csv"});
    }

    void exportThroughALinkReplacesTheLinkedFile()
    {
        QTemporaryDir folder;
        const QString real = folder.filePath("real.csv");
        const QString link = folder.filePath("link.csv");
        write(real, "earlier\r\n");
        QVERIFY(QFile::link(real, link));
        SetParameters({0});
        auto page = MakePage();
        fake().scriptTransfer(TransferKind::Load, {}, 100);
        ScriptedAnswers::PushFileDialogAnswer(link.toStdString());
        Click(*page, IDC_BTN_EXPORT_CSV);

        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileContents(real), QByteArray("[0],P0,V0,U0\r\n"));
    }

    void failedExportLeavesTheDestination_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("loads");
        QTest::newRow("dialog cancelled") << "cancel" << true << "" << 0;
        QTest::newRow("folder does not exist") << "no folder" << false << "Destination file cannot be opened!" << 0;
        QTest::newRow("destination is a folder") << "folder" << false << "Destination file cannot be opened!" << 0;
        QTest::newRow("destination is a pipe") << "pipe" << false << "Destination file cannot be opened!" << 0;
        QTest::newRow("load fails, earlier file kept") << "load" << true << "" << 1;
        QTest::newRow("load fails, no file made") << "load" << false << "" << 1;
        QTest::newRow("write fails, earlier file kept") << "write" << true << "Destination file cannot be written!"
                                                        << 1;
        QTest::newRow("write fails, no file made") << "write" << false << "Destination file cannot be written!" << 1;
    }
    void failedExportLeavesTheDestination()
    {
        QFETCH(QString, failure);
        QFETCH(bool, existing);
        QFETCH(QString, message);
        QFETCH(int, loads);
        QTemporaryDir folder;
        QString path = folder.filePath("out.csv");
        const QByteArray earlier = "[0],EARLIER,1,\r\n";
        if (existing)
            write(path, earlier);
        if (failure == "no folder")
            path = folder.filePath("missing/out.csv");
        if (failure == "folder")
            QVERIFY(QDir(folder.path()).mkdir("out.csv"));
        if (failure == "pipe")
            QCOMPARE(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        SetParameters({0, 1, 2, 3, 4, 5});
        auto page = MakePage();
        fake().scriptTransfer(TransferKind::Load, {50}, failure == "load" ? 101 : 100);
        ScriptedAnswers::PushFileDialogAnswer(failure == "cancel" ? std::nullopt
                                                                  : std::optional(path.toStdString()));
        {
            std::optional<FileSizeLimit> limit;
            if (failure == "write")
                limit.emplace(20);
            Click(*page, IDC_BTN_EXPORT_CSV);
        }

        QCOMPARE(fake().calls.count("startKIVOLoadingSettings"), loads);
        QStringList shown;
        for (const auto& box : ScriptedAnswers::MessageBoxes())
            shown << QString::fromStdString(box.text).section("\r\n", 0, 0);
        QCOMPARE(shown, message.isEmpty() ? QStringList{} : QStringList{message});
        // Nothing new in the folder, not even an empty file.
        const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(files, existing || failure == "folder" ? QStringList{"out.csv"} : QStringList{});
        if (existing)
            QCOMPARE(fileContents(path), earlier);
        if (failure == "pipe") // still a pipe, not turned into a file
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
    }
};

QTEST_MAIN(ExportTest)
#include "ExportTest.moc"
