// The parameter edit dialog against the fake library: which editor shows
// for which parameter, what it offers back, and a refused value.
#include "editor/ReadDialog.h"

#include "FakeKivo.h"
#include "ProgramTest.h"
#include "ScriptedAnswers.h"
#include "resource.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using kivotest::fake;

namespace {

constexpr int kIndex = 7;

QWidget* control(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->Widget(); }
QLineEdit* valueEdit(CDialog& dialog) { return qobject_cast<QLineEdit*>(control(dialog, IDC_EDIT_VALUE)); }
QComboBox* choices(CDialog& dialog) { return qobject_cast<QComboBox*>(control(dialog, IDC_COMBO_VALUE)); }
QAbstractButton* bitBox(CDialog& dialog, int bit)
{
    return qobject_cast<QAbstractButton*>(control(dialog, IDC_CHK_BIT0 + bit));
}

// The editor that shows, by the controls that are visible.
QString visibleEditor(CDialog& dialog)
{
    QStringList shown;
    if (valueEdit(dialog)->isVisible())
        shown << "plain";
    if (choices(dialog)->isVisible())
        shown << "choice";
    for (int bit = 0; bit < 8; ++bit) {
        if (bitBox(dialog, bit)->isVisible()) {
            shown << "bits";
            break;
        }
    }
    return shown.join('+');
}

// The value as the visible editor shows it; bit boxes as eight digits, b7 first.
QString shownValue(CDialog& dialog)
{
    if (choices(dialog)->isVisible())
        return choices(dialog)->currentText();
    if (bitBox(dialog, 7)->isVisible()) {
        QString bits;
        for (int bit = 7; bit >= 0; --bit)
            bits += bitBox(dialog, bit)->isChecked() ? '1' : '0';
        return bits;
    }
    return valueEdit(dialog)->text();
}

void clickOk(CDialog& dialog) { QTest::mouseClick(control(dialog, IDOK), Qt::LeftButton); }

// What the dialog offered to the library, in order.
QStringList offered()
{
    const std::string prefix = "setKIVOVariableData(" + std::to_string(kIndex) + ",";
    QStringList texts;
    for (const std::string& call : fake().calls.matching("setKIVOVariableData"))
        texts << QString::fromStdString(call.substr(prefix.size(), call.size() - prefix.size() - 1));
    return texts;
}

// Runs the dialog for kIndex with `steps` done inside it; its end code.
LONG_PTR runDialog(std::function<void(CDialog&)> steps)
{
    bool ran = false;
    ScriptedAnswers::PushModalHandler([steps = std::move(steps), &ran](CDialog& dialog) {
        ran = true;
        steps(dialog);
        // A failed check returns early with the dialog still open.
        if (QTest::currentTestFailed())
            dialog.EndDialog(IDCANCEL);
    });
    CReadDialog dialog(nullptr, kIndex);
    const LONG_PTR result = dialog.DoModal();
    if (!ran)
        QTest::qFail("the dialog's steps never ran", __FILE__, __LINE__);
    return result;
}

} // namespace

class ReadDialogTest : public kivotest::ProgramTest {
    Q_OBJECT

private slots:
    void editorByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CONFIG1 b7 and b0") << "CONFIG1" << "10000001" << "bits" << "10000001";
        QTest::newRow("CONFIG1 other character checks") << "CONFIG1" << "1x000001" << "bits" << "11000001";
        QTest::newRow("CONFIG2 short value") << "CONFIG2" << "101" << "bits" << "10100000";
        QTest::newRow("IOUT_LIMIT 3120 third item") << "IOUT_LIMIT" << "3120" << "choice" << "3120";
        QTest::newRow("IOUT_LIMIT 600 no item") << "IOUT_LIMIT" << "600" << "choice" << "";
        QTest::newRow("IOUT_LIMIT 3 first item beginning with it") << "IOUT_LIMIT" << "3" << "choice" << "3120";
        QTest::newRow("iout_limit other letter case") << "iout_limit" << "3120" << "plain" << "3120";
        QTest::newRow("CONFIG3") << "CONFIG3" << "00000001" << "plain" << "00000001";
    }
    // The editor for the name, the value as it shows, and the same value
    // offered back by OK without changes.
    void editorByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, editor);
        QFETCH(QString, shown);
        fake().parameters[kIndex] = {name.toStdString(), value.toStdString(), "mA", "What it does."};

        const LONG_PTR result = runDialog([&](CDialog& dialog) {
            QCOMPARE(visibleEditor(dialog), editor);
            QCOMPARE(shownValue(dialog), shown);
            if (editor == "choice")
                QCOMPARE(choices(dialog)->currentIndex(), shown.isEmpty() ? -1 : 2);
            QCOMPARE(qobject_cast<QLabel*>(control(dialog, IDC_STATIC_NAME))->text(), name + ":");
            QCOMPARE(control(dialog, IDC_STATIC_UNIT)->isVisible(), editor != "bits");
            QCOMPARE(qobject_cast<QLabel*>(control(dialog, IDC_STATIC_UNIT))->text(), QString("mA"));
            QCOMPARE(control(dialog, IDC_EDIT_DESCRIPTION)->property("plainText").toString(),
                     QString("What it does."));
            clickOk(dialog);
        });
        QCOMPARE(result, LONG_PTR(IDOK));
        QCOMPARE(offered(), QStringList{shown});
    }

    void theValuesEditorHasTheFocus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("focused");
        QTest::newRow("plain") << "VOUT_SET" << true << int(IDC_EDIT_VALUE);
        QTest::newRow("choice") << "IOUT_LIMIT" << true << int(IDC_COMBO_VALUE);
        QTest::newRow("bits: b7, the first box") << "CONFIG1" << true << int(IDC_CHK_BIT0 + 7);
        QTest::newRow("failed read: plain") << "VOUT_SET" << false << int(IDC_EDIT_VALUE);
    }
    // The dialog opens for typing: the visible editor has the focus, and a
    // plain value is selected whole, so what is typed replaces it.
    void theValuesEditorHasTheFocus()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(int, focused);
        fake().parameters[kIndex] = {name.toStdString(), "3120", "mA", "", !exists};

        runDialog([&](CDialog& dialog) {
            QCOMPARE(dialog.Widget()->focusWidget(), control(dialog, focused));
            if (focused == IDC_EDIT_VALUE)
                QCOMPARE(valueEdit(dialog)->selectedText(), valueEdit(dialog)->text());
            dialog.EndDialog(IDCANCEL);
        });
    }

    void failedReadShowsTheErrorInThePlainEditor()
    {
        fake().parameters[kIndex] = {"VOUT_SET", "12000", "mV", "Set point.", true};
        fake().acceptValues(false);
        ScriptedAnswers::PushMessageBoxAnswer(IDOK);
        runDialog([](CDialog& dialog) {
            QCOMPARE(visibleEditor(dialog), QString("plain"));
            QCOMPARE(valueEdit(dialog)->text(), QString("ERROR - 7 variable does not exist"));
            QCOMPARE(qobject_cast<QLabel*>(control(dialog, IDC_STATIC_NAME))->text(), QString(":"));
            QCOMPARE(qobject_cast<QLabel*>(control(dialog, IDC_STATIC_UNIT))->text(), QString());
            QVERIFY(control(dialog, IDC_STATIC_UNIT)->isVisible());
            clickOk(dialog);
            dialog.EndDialog(IDCANCEL);
        });
        QCOMPARE(offered(), QStringList{"ERROR - 7 variable does not exist"});
    }

    void editorsOfferWhatTheUserChose_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("offer");
        QTest::newRow("typed value") << "VOUT_SET" << "type 15000" << "15000";
        QTest::newRow("sixth current limit") << "IOUT_LIMIT" << "pick 5" << "6960";
        QTest::newRow("every box checked") << "CONFIG2" << "check all" << "11111111";
        QTest::newRow("every box cleared") << "CONFIG2" << "clear all" << "00000000";
        QTest::newRow("b7 alone") << "CONFIG1" << "only b7" << "10000000";
    }
    void editorsOfferWhatTheUserChose()
    {
        QFETCH(QString, name);
        QFETCH(QString, change);
        QFETCH(QString, offer);
        fake().parameters[kIndex] = {name.toStdString(), "01010101", "", ""};

        const LONG_PTR result = runDialog([&](CDialog& dialog) {
            if (change.startsWith("type")) {
                valueEdit(dialog)->setText(change.section(' ', 1));
            } else if (change.startsWith("pick")) {
                choices(dialog)->setCurrentIndex(change.section(' ', 1).toInt());
            } else {
                for (int bit = 0; bit < 8; ++bit) {
                    const bool wanted = change == "check all" || (change == "only b7" && bit == 7);
                    if (bitBox(dialog, bit)->isChecked() != wanted)
                        QTest::mouseClick(bitBox(dialog, bit), Qt::LeftButton);
                }
            }
            clickOk(dialog);
        });
        QCOMPARE(result, LONG_PTR(IDOK));
        QCOMPARE(offered(), QStringList{offer});
    }

    void refusedValueKeepsTheDialogOpen()
    {
        fake().parameters[kIndex] = {"VOUT_SET", "12000", "mV", ""};
        fake().acceptValue = [](int, const std::string& text) { return text == "15000"; };
        ScriptedAnswers::PushMessageBoxAnswer(IDOK);

        const LONG_PTR result = runDialog([](CDialog& dialog) {
            valueEdit(dialog)->setText("99999");
            clickOk(dialog);
            QCOMPARE(ScriptedAnswers::MessageBoxes().size(), size_t(1));
            QCOMPARE(ScriptedAnswers::MessageBoxes()[0].text, std::string("Invalid value!"));
            QCOMPARE(ScriptedAnswers::MessageBoxes()[0].type & 0xF, UINT(MB_OK));
            // The box stands over the dialog and gives the focus back to it.
            QCOMPARE(ScriptedAnswers::MessageBoxes()[0].owner, dialog.m_hWnd);
            QVERIFY(dialog.IsWindowVisible());
            QCOMPARE(valueEdit(dialog)->text(), QString("99999"));

            valueEdit(dialog)->setText("15000");
            clickOk(dialog);
        });
        QCOMPARE(result, LONG_PTR(IDOK));
        QCOMPARE(offered(), (QStringList{"99999", "15000"}));
    }

    void cancelOffersNothing()
    {
        fake().parameters[kIndex] = {"VOUT_SET", "12000", "mV", ""};
        const LONG_PTR result = runDialog([](CDialog& dialog) {
            valueEdit(dialog)->setText("15000");
            QTest::mouseClick(control(dialog, IDCANCEL), Qt::LeftButton);
        });
        QCOMPARE(result, LONG_PTR(IDCANCEL));
        QVERIFY(offered().isEmpty());
    }
};

QTEST_MAIN(ReadDialogTest)
#include "ReadDialogTest.moc"
