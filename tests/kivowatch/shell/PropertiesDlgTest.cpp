// The properties dialog: texts read from the device once, and its link.
#include "FakeKivo.h"
#include "ProgramTest.h"
#include "resource.h"
#include "shell/PropertiesDlg.h"

#include "ScriptedAnswers.h"

#include <QLabel>
#include <QTest>

using kivotest::fake;

namespace {

// The dialog must already be created and hold the id, since the result of GetDlgItem is
// dereferenced at once.
std::string controlText(const CDialog& dialog, int id) { return dialog.GetDlgItem(id)->GetWindowText(); }

// Gives null if the widget behind the link is not a QLabel, as qobject_cast does; the callers use
// the result unchecked.
QLabel* linkLabel(const CDialog& dialog) { return qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_LINK)->Widget()); }

QColor linkColour(const CDialog& dialog)
{
    QLabel* label = linkLabel(dialog);
    label->grab(); // a paint asks the dialog for the link's colours
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class PropertiesDlgTest : public kivotest::ProgramTest {
    Q_OBJECT

private slots:
    void showsVersionAndMode_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("state");
        QTest::newRow("1.5 automotive") << 1 << 5 << 1 << 1 << "1.5" << "Automotive";
        // The minor number is shown as a whole number, not as a decimal fraction: 10 gives "2.10",
        // not "2.1".
        QTest::newRow("2.10 dumb") << 2 << 10 << 1 << 0 << "2.10" << "Dumb";
        // 255 is the largest value a version byte holds. Mode 2 reads "Dumb" just as 0 does.
        QTest::newRow("255.255, mode 2") << 255 << 255 << 1 << 2 << "255.255" << "Dumb";
        QTest::newRow("loading counts as connected") << 1 << 0 << 2 << 1 << "1.0" << "Automotive";
        // The mode is 1 here, yet the state is not "Automotive": a missing connection outweighs
        // the mode.
        QTest::newRow("disconnected") << 3 << 4 << 0 << 1 << "3.4" << "No device";
    }

    void showsVersionAndMode()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, connection);
        QFETCH(int, mode);
        QFETCH(QString, firmware);
        QFETCH(QString, state);
        fake().versionMajor = static_cast<unsigned char>(major);
        fake().versionMinor = static_cast<unsigned char>(minor);
        fake().connection.set(static_cast<unsigned char>(connection));
        fake().mode = static_cast<unsigned char>(mode);

        // The fake has to hold its values by now, because the constructor is what reads them.
        CPropertiesDlg dialog(nullptr);
        // What the dialog shows was read when it was made.
        fake().reset();
        QVERIFY(dialog.Create(IDD_PROPERTIES));
        QCOMPARE(QString::fromStdString(controlText(dialog, IDC_FIRMWARE)), firmware);
        QCOMPARE(QString::fromStdString(controlText(dialog, IDC_STATE)), state);
        // An empty call log after Create shows that filling the controls asked the device for
        // nothing.
        QCOMPARE(fake().calls.all().size(), size_t(0));
    }

    void modeIsReadOnlyWhenConnected_data()
    {
        QTest::addColumn<int>("connection");
        QTest::addColumn<QStringList>("calls");
        const QStringList version{"getKIVOVerMajor()", "getKIVOVerMinor()"};
        QTest::newRow("connected") << 1 << version + QStringList{"isKIVOConnected()", "getKIVOMode()"};
        // The expected list ends at the connection check: without a device the mode must not be
        // asked for.
        QTest::newRow("disconnected") << 0 << version + QStringList{"isKIVOConnected()"};
    }

    void modeIsReadOnlyWhenConnected()
    {
        QFETCH(int, connection);
        QFETCH(QStringList, calls);
        fake().connection.set(static_cast<unsigned char>(connection));
        // Create is left out on purpose of the check: the constructor alone has to make the calls
        // compared below.
        CPropertiesDlg dialog(nullptr);
        QStringList made;
        for (const std::string& call : fake().calls.all())
            made << QString::fromStdString(call);
        // The whole list is compared in order, so an extra, missing or swapped call fails.
        QCOMPARE(made, calls);
    }

    void linkIsTheUnderlinedDialogFontInBlueThenPurple()
    {
        CPropertiesDlg dialog(nullptr);
        QVERIFY(dialog.Create(IDD_PROPERTIES));
        dialog.ShowWindow(SW_SHOW);
        QCOMPARE(linkColour(dialog), QColor(0, 0, 255));
        const QFont font = linkLabel(dialog)->font();
        const QFont dialogFont = dialog.Widget()->font();
        QVERIFY(font.underline());
        QCOMPARE(font.family(), dialogFont.family());
        QCOMPARE(font.pixelSize(), dialogFont.pixelSize());
        // Another text of the same dialog serves as the contrast: the underline must belong to the
        // link's own font.
        QVERIFY(!dialog.GetDlgItem(IDC_FIRMWARE)->Widget()->font().underline());

        QTest::mouseClick(linkLabel(dialog), Qt::LeftButton);
        // Comparing the full list also proves that one click makes one attempt when the address
        // opens.
        QCOMPARE(ScriptedAnswers::ShellExecutes(), std::vector<std::string>{"https://www.orvane.example/kivo"});
        QCOMPARE(linkColour(dialog), QColor(128, 0, 128));
        QCOMPARE(ScriptedAnswers::Beeps(), 0);
    }

    void linkThatCannotOpenBeepsAndStaysBlue()
    {
        CPropertiesDlg dialog(nullptr);
        QVERIFY(dialog.Create(IDD_PROPERTIES));
        dialog.ShowWindow(SW_SHOW);
        // Two refusals are queued, so that a second attempt made by the same click fails as well.
        ScriptedAnswers::PushShellExecuteAnswer(false);
        ScriptedAnswers::PushShellExecuteAnswer(false);
        QTest::mouseClick(linkLabel(dialog), Qt::LeftButton);
        // One click gives one beep, however many attempts it took.
        QCOMPARE(ScriptedAnswers::Beeps(), 1);
        QCOMPARE(linkColour(dialog), QColor(0, 0, 255));
    }

    void linkShowsTheHandCursor()
    {
        CPropertiesDlg dialog(nullptr);
        QVERIFY(dialog.Create(IDD_PROPERTIES));
        dialog.ShowWindow(SW_SHOW);
        QTest::mouseMove(linkLabel(dialog));
        QCOMPARE(linkLabel(dialog)->cursor().shape(), Qt::PointingHandCursor);
        // The plain text beside the link keeps the arrow, so the hand is not simply the cursor of
        // the whole dialog.
        QCOMPARE(dialog.GetDlgItem(IDC_STATE)->Widget()->cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(PropertiesDlgTest)
#include "PropertiesDlgTest.moc"
