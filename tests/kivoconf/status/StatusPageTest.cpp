// The status page against the fake device library: where the flags and
// timers show, and the debug console.
#include "FakeKivo.h"
#include "MainWindowFixture.h"
#include "ProgramTest.h"

#include "GroupBox.h"
#include "ScriptedAnswers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

using kivotest::fake;

namespace {

// The label that stands in the same row as the control, next to it on the
// given side (what a user reads as its caption).
QLabel* labelBeside(QWidget* control, bool onTheRight)
{
    // Stays null when no label qualifies, which callers can test for.
    QLabel* nearest = nullptr;
    int nearestDistance = 0;
    for (QLabel* label : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = label->geometry();
        // A label is in the row when its vertical middle lies within the control's height. The
        // control's own centre serves as x, so only the height decides. The control is skipped
        // because a timer's value is itself a label.
        if (label == control || !control->geometry().contains(control->geometry().center().x(), r.center().y()))
            continue;
        // QRect::right() is the last pixel inside, so a box at x 10 and 20 wide ends at 29, and a
        // label starting at 35 is 6 away. A label on the other side, or one overlapping the
        // control, gives zero or less and is dropped.
        const int distance = onTheRight ? r.left() - control->geometry().right() : control->geometry().left() - r.right();
        if (distance > 0 && (!nearest || distance < nearestDistance)) {
            nearest = label;
            nearestDistance = distance;
        }
    }
    return nearest;
}

QStringList checkedFlags(CKIVODlg& dialog, int firstId)
{
    QStringList names;
    // The sixteen boxes of a word have consecutive ids, with bit 0 at firstId. The names come out
    // in bit order, lowest first.
    for (int bit = 0; bit < 16; ++bit) {
        if (dialog.StatusPage()->IsDlgButtonChecked(firstId + bit) == BST_CHECKED)
            names << labelBeside(pageControl(dialog, firstId + bit), true)->text();
    }
    return names;
}

void sendCommand(CKIVODlg& dialog, const QString& text)
{
    // The text is set directly and not typed, so it may be longer than the field would accept from
    // the keyboard. The test with 256 bytes needs 767 characters.
    dialog.StatusPage()->GetDlgItem(IDC_CB_COMMAND)->SetWindowText(text.toStdString());
    clickPageButton(dialog, IDC_BTN_SEND);
}

QStringList history(CKIVODlg& dialog)
{
    const CComboBox& combo = dialog.StatusPage()->m_cbCommand;
    QStringList items;
    // Read from the top of the list down; a new command is expected at the bottom.
    for (int i = 0; i < combo.GetCount(); ++i)
        items << QString::fromStdString(combo.GetLBText(i));
    return items;
}

QStringList commandsSent()
{
    QStringList sent;
    // Other calls to the fake library are left out, so polling or opening the window does not
    // disturb the comparison.
    for (const std::string& call : fake().calls.matching("setKIVOCommandBuffer"))
        sent << QString::fromStdString(call);
    return sent;
}

} // namespace

class StatusPageTest : public kivotest::ProgramTest {
    Q_OBJECT

private slots:
    void labelsShowTheirWholeTextInsideTheirGroup()
    {
        auto dialog = openMainWindow();
        QWidget* page = dialog->StatusPage()->Widget();
        std::vector<QRect> groups;
        for (QWidget* child : page->findChildren<QWidget*>())
            if (dynamic_cast<platform::GroupBox*>(child))
                groups.push_back(child->geometry().adjusted(1, 1, -2, -2)); // inside the etched line
        // Without this check a page on which no group box was recognised would pass the frame test
        // below with nothing compared.
        QVERIFY(groups.size() >= 4);
        for (QLabel* label : page->findChildren<QLabel*>()) {
            const QString name = QString("\"%1\"").arg(label->text());
            // The size hint is what the label needs for its text in the current font. A label
            // smaller than that would cut the text off.
            const QSize needed = label->sizeHint();
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                     qPrintable(QString("%1 needs %2x%3 pixels, has %4x%5")
                                    .arg(name)
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(label->width())
                                    .arg(label->height())));
            // A label belongs to the group that holds its centre. A label whose centre lies in no
            // group is checked for its size only.
            for (const QRect& group : groups)
                if (group.contains(label->geometry().center()))
                    QVERIFY2(group.contains(label->geometry()), qPrintable(name + " crosses its group's frame"));
        }
    }

    void flagLabelsStandBesideTheirBoxesWithAGapBetweenTheBytes()
    {
        auto dialog = openMainWindow();
        for (const int first : {IDC_CHK_INPUT0, IDC_CHK_OUTPUT0}) {
            const auto top = [&](int bit) { return pageControl(*dialog, first + bit)->y(); };
            // The distance between the first two boxes is the measure for the rest of the column,
            // so the test depends on no fixed pixel height.
            const int step = top(1) - top(0);
            for (int bit = 0; bit < 16; ++bit) {
                QWidget* box = pageControl(*dialog, first + bit);
                const QLabel* label = labelBeside(box, true);
                QVERIFY2(label, qPrintable(QString("no label beside box %1").arg(first + bit)));
                // The box carries the same text as the label beside it, so a label moved to a
                // wrong row is noticed. The boxes only display flags, hence they must be disabled.
                QCOMPARE(label->text(), qobject_cast<QAbstractButton*>(box)->text());
                QVERIFY(!box->isEnabled());
                // Bit 8 starts the second byte and has a check of its own below. One pixel either
                // way is allowed for rounding: with a step of 20, neighbours may be 19 to 21
                // apart.
                if (bit > 0 && bit != 8)
                    QVERIFY(std::abs(top(bit) - top(bit - 1) - step) <= 1);
            }
            // The gap must exceed a step by more than a quarter: with a step of 20, more than 25
            // pixels between bits 7 and 8.
            QVERIFY2(top(8) - top(7) > step + step / 4, "no gap between the two bytes");
        }
    }

    void flagWordsCheckTheBoxesOfTheirBits_data()
    {
        QTest::addColumn<unsigned>("inputWord");
        QTest::addColumn<unsigned>("outputWord");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("outputs");
        // 0x1001 has bits 0 and 12 set, so the first box and the thirteenth are expected and no
        // other.
        QTest::newRow("input 0x1001") << 0x1001u << 0u << QStringList{"Protection ok", "USB Sense"} << QStringList{};
        QTest::newRow("output 0x00C0") << 0u << 0x00C0u << QStringList{} << QStringList{"IGN_RISED", "IGN_FALLED"};
        // 0x0E00 is bits 9, 10 and 11 of the inputs, and 0x0300 is bits 8 and 9 of the outputs.
        // Both words are set at once to show that neither spills into the other's column.
        QTest::newRow("both words") << 0x0E00u << 0x0300u << QStringList{"CFG2", "CFG3", "Mode"}
                                    << QStringList{"ENOUT", "Thump"};
    }

    void flagWordsCheckTheBoxesOfTheirBits()
    {
        QFETCH(unsigned, inputWord);
        QFETCH(unsigned, outputWord);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, outputs);
        auto dialog = openMainWindow();
        // The first tick checks each box. The second must then clear those whose bits are gone,
        // which a page that only ever sets boxes would fail.
        fake().inputFlags = 0xFFFF;
        fake().outputFlags = 0xFFFF;
        dialog->PollOnce();
        fake().inputFlags = inputWord;
        fake().outputFlags = outputWord;
        dialog->PollOnce();
        QCOMPARE(checkedFlags(*dialog, IDC_CHK_INPUT0), inputs);
        QCOMPARE(checkedFlags(*dialog, IDC_CHK_OUTPUT0), outputs);
    }

    void timersStandInScreenOrder_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("index");
        // Listed from top to bottom as the user sees them, each with the index of its timer in the
        // library. The two orders differ: the fourth row shows timer 0.
        const std::pair<const char*, int> rows[] = {
            {"Init timer(ms):", 1},     {"Ign on To Output On(s):", 2},      {"Thump timer(s):", 3},
            {"Output On To MOB pulse on(ms):", 0}, {"MOB pulse width(ms):", 4}, {"Ign cancel Timer(s):", 7},
            {"Ign off to MOB pulse off(s):", 5},   {"Hard off timer(s):", 6},   {"VIn cnt(ms):", 8},
            {"Ign cnt(ms):", 9}};
        for (int row = 1; row <= 10; ++row) {
            const auto& [label, index] = rows[row - 1];
            QTest::addRow("index %d", index) << row << QString(label) << index;
        }
    }

    void timersStandInScreenOrder()
    {
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(int, index);
        auto dialog = openMainWindow();
        // Timer i holds 100 + i, so a displayed 107 can only be timer 7.
        for (int i = 0; i < 10; ++i)
            fake().timers[static_cast<size_t>(i)] = 100 + i;
        dialog->PollOnce();

        QWidget* value = pageControl(*dialog, IDC_TIMER0 + index);
        int above = 0;
        // Each comparison adds 1 for a value that stands higher on the page. Three values above
        // mean the fourth row, hence the + 1 below.
        for (int i = 0; i < 10; ++i)
            above += pageControl(*dialog, IDC_TIMER0 + i)->y() < value->y();
        QCOMPARE(above + 1, row);
        const QLabel* caption = labelBeside(value, false);
        QVERIFY(caption);
        QCOMPARE(caption->text(), label);
        QCOMPARE(qobject_cast<QLabel*>(value)->text(), QString::number(100 + index));
    }

    void consoleSendsThePairsAndKeepsAHistory_data()
    {
        QTest::addColumn<QStringList>("earlier");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("after");
        // The fake records the number of bytes, a colon and the bytes in hex, so "3:01 02 03" is a
        // command of three bytes.
        const auto call = [](const char* bytes) { return QString("setKIVOCommandBuffer(%1)").arg(bytes); };
        QTest::newRow("blanks") << QStringList{} << "01 02 03" << call("3:01 02 03") << QStringList{"01 02 03"};
        QTest::newRow("any separator") << QStringList{} << "AA,BB;CC" << call("3:aa bb cc") << QStringList{"AA,BB;CC"};
        // The text is read as two characters for a byte and one to skip, whatever that one is.
        // "010203" is therefore 01, a skipped 0, then 20 and a skipped 3.
        QTest::newRow("no separators") << QStringList{} << "010203" << call("2:01 20") << QStringList{"010203"};
        // The fixed stride also applies to short numbers: "1 " gives 01, the 2 falls on the
        // skipped place, and " 3" gives 03.
        QTest::newRow("one-digit byte") << QStringList{} << "1 2 3" << call("2:01 03") << QStringList{"1 2 3"};
        QTest::newRow("tab") << QStringList{} << "01\t02" << call("2:01 02") << QStringList{"01 02"};
        // A pair is read as a signed hex number and cut to a byte, so -1 becomes ff. A pair with
        // no digit to read, as in the next row, becomes 00.
        QTest::newRow("minus") << QStringList{} << "-1" << call("1:ff") << QStringList{"-1"};
        QTest::newRow("0x") << QStringList{} << "0x" << call("1:00") << QStringList{"0x"};
        QTest::newRow("space, plus, lower case") << QStringList{} << " f +a" << call("2:0f 0a") << QStringList{" f +a"};
        // Reading a pair ends at the first character that is no hex digit: "1g" is 01 and "zz" is
        // 00. Neither is refused.
        QTest::newRow("stops at a non-digit") << QStringList{} << "1g zz" << call("2:01 00") << QStringList{"1g zz"};
        // A command that an entry already begins with is sent but not added to the history. The
        // next row shows that upper and lower case count as equal in this comparison.
        QTest::newRow("prefix of an entry") << QStringList{"01 02 03"} << "01 02" << call("2:01 02")
                                            << QStringList{"01 02 03"};
        QTest::newRow("prefix, other case") << QStringList{"aa bb"} << "AA" << call("1:aa") << QStringList{"aa bb"};
        QTest::newRow("longer than an entry") << QStringList{"01 02"} << "01 02 03" << call("3:01 02 03")
                                              << QStringList{"01 02", "01 02 03"};
        // The null string marks that no call is expected at all, as opposed to a call with no
        // bytes.
        QTest::newRow("empty") << QStringList{"01"} << "" << QString() << QStringList{"01"};
    }

    void consoleSendsThePairsAndKeepsAHistory()
    {
        QFETCH(QStringList, earlier);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QFETCH(QStringList, after);
        auto dialog = openMainWindow();
        for (const QString& command : earlier)
            sendCommand(*dialog, command);
        // Drops the calls made by the earlier commands, so only the command under test is counted.
        fake().calls.clear();

        sendCommand(*dialog, text);
        QCOMPARE(commandsSent(), sent.isNull() ? QStringList{} : QStringList{sent});
        QCOMPARE(history(*dialog), after);
        QVERIFY(ScriptedAnswers::MessageBoxes().empty());
    }

    void typingStopsAtTheEdgeOfTheCommandField()
    {
        auto dialog = openMainWindow();
        auto* field = pageControl(*dialog, IDC_CB_COMMAND)->findChild<QLineEdit*>();
        // 900 characters, far more than the field can show, so some of the typing must be refused.
        const QString typing = QString("01 ").repeated(300);
        QTest::keyClicks(field, typing);
        const QString kept = field->text();
        // The lower bound keeps the test from passing with a field that takes hardly anything.
        QVERIFY2(kept.size() > 40 && kept.size() < typing.size(), qPrintable(QString::number(kept.size())));
        QVERIFY(field->fontMetrics().horizontalAdvance(kept) < field->width());
    }

    void consoleRefusesMoreBytesThanOneCommandHolds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // 256 groups of three characters less the last blank, 767 in all. One more blank adds no
        // byte, but a blank and a digit begin byte 257.
        const QString full = QString("7f ").repeated(256).chopped(1);
        QTest::newRow("256 bytes") << full << false;
        QTest::newRow("256 bytes and a separator") << full + ' ' << false;
        QTest::newRow("257 bytes") << full + " 7" << true;
    }

    void consoleRefusesMoreBytesThanOneCommandHolds()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        auto dialog = openMainWindow();
        // Leaves one entry in the history, so a refused command can be seen to change neither the
        // list nor what was sent.
        sendCommand(*dialog, "01");
        fake().calls.clear();

        sendCommand(*dialog, text);
        if (refused) {
            QCOMPARE(ScriptedAnswers::MessageBoxes().size(), size_t(1));
            QVERIFY(ScriptedAnswers::MessageBoxes()[0].text.find("256") != std::string::npos);
            // Too long a command is dropped as a whole; its first 256 bytes are not sent either.
            QCOMPARE(commandsSent(), QStringList{});
            QCOMPARE(history(*dialog), QStringList{"01"});
        } else {
            QVERIFY(ScriptedAnswers::MessageBoxes().empty());
            QCOMPARE(fake().lastCommandBuffer, std::vector<unsigned char>(256, 0x7f));
            // The extra parentheses keep the comma inside the braces from being taken as a
            // separator of macro arguments.
            QCOMPARE(history(*dialog), (QStringList{"01", text}));
        }
    }
};

QTEST_MAIN(StatusPageTest)
#include "StatusPageTest.moc"
