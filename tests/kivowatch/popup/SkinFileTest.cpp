// The skin reader: how a file's lines split into fields, what each of the
// 24 lines sets, which skins count as unreadable, and the list of skins.
#include "Bitmap.h"
#include "SkinFolder.h"
#include "popup/DataFiles.h"
#include "popup/OVSkin.h"
#include "popup/SkinLook.h"

#include <QTest>

#include <sys/stat.h>

namespace {

// Turns one part of a look into text, so that a table row can name the part and give the text it
// expects. A name that matches none of the tests below falls through to the first item, which the
// rows call "item1".
QString Describe(const SkinLook& look, const QString& property)
{
    // Joined as face/height/weight/italic, so "F=Arial|1|0|0" comes out as "Arial/14/700/0".
    const auto font = [](const LOGFONT& f) {
        return QStringLiteral("%1/%2/%3/%4").arg(f.lfFaceName).arg(f.lfHeight).arg(f.lfWeight).arg(f.lfItalic);
    };
    if (property == "docked")
        return QString::fromStdString(look.dockedBitmap);
    if (property == "rightAlign")
        return look.rightAlign ? "right" : "left";
    if (property == "labelFont")
        return font(look.labelFont);
    // Hexadecimal of a colour whose low byte is red: RGB(44, 255, 0) gives "ff2c".
    if (property == "labelColour")
        return QString::number(look.labelColour, 16);
    const PopupItem& item = look.items[0];
    return QStringLiteral("%1@%2,%3/%4,%5")
        .arg(QString::fromStdString(item.m_strText))
        .arg(item.m_ptLabel.x)
        .arg(item.m_ptLabel.y)
        .arg(item.m_ptValue.x)
        .arg(item.m_ptValue.y);
}

// Line numbers count from 1, as in the skin file. The other lines stay readable, so the outcome
// hangs on the replaced line.
QStringList WithLine(int line, const QString& text)
{
    QStringList lines = SkinLines();
    lines[line - 1] = text;
    return lines;
}

// Writes the lines as a skin file and reads its look.
bool ReadAsSkin(const QStringList& lines, SkinLook& look)
{
    // Makes itself the current directory, where Open(0) finds the skin0.ovs written next. Declared
    // first, it is destroyed after the skin reader.
    SkinFolder folder;
    folder.writeSkin(0, lines);
    COVSkin skin;
    return skin.Open(0) && ReadSkinLook(skin, look);
}

// Field numbers count from 1, and the key at the start of the line is not among them.
QStringList Fields(const COVSkin& skin)
{
    QStringList fields;
    for (int n = 1; n <= skin.FieldCount(); ++n)
        fields << QString::fromLatin1(skin.Field(n));
    return fields;
}

} // namespace

class SkinFileTest : public QObject {
    Q_OBJECT

private slots:
    void linesSplitIntoFields_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QStringList>>("lines");
        // With "K=" in front, these make lines of 253 and 254 characters, on either side of the
        // length at which a line is split: one read takes at most 254 characters, the line feed
        // included.
        const QByteArray a251(251, 'a');
        const QByteArray a252(252, 'a');
        QTest::newRow("a key and two fields") << QByteArray("Name=Night|Blue\n") << QList<QStringList>{{"Night", "Blue"}};
        QTest::newRow("repeated separators make no empty fields")
            << QByteArray("Key==First||Second\n") << QList<QStringList>{{"First", "Second"}};
        // The skipped separators leave "Night" as the first piece, so it becomes the key and
        // "Blue" is field 1.
        QTest::newRow("leading separators are skipped") << QByteArray("|=Night|Blue\n") << QList<QStringList>{{"Blue"}};
        QTest::newRow("spaces belong to the fields") << QByteArray("Key= a | b \n") << QList<QStringList>{{" a ", " b "}};
        // The inner braces stand for one line without fields, unlike the empty list that an empty
        // file gives below.
        QTest::newRow("a key alone has no fields") << QByteArray("Key\n") << QList<QStringList>{{}};
        // What a line sets depends on its number, so dropping a blank line would shift the meaning
        // of those after it.
        QTest::newRow("a blank line counts as a line")
            << QByteArray("A=1\n\nB=2\n") << QList<QStringList>{{"1"}, {}, {"2"}};
        QTest::newRow("carriage returns are separators or dropped")
            << QByteArray("A=1\r\nB=2|\r3\n") << QList<QStringList>{{"1"}, {"2", "3"}};
        QTest::newRow("pieces after the twelfth field are ignored")
            << QByteArray("K=1|2|3|4|5|6|7|8|9|10|11|12|13\n")
            << QList<QStringList>{{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}};
        QTest::newRow("the last line needs no line feed") << QByteArray("A=1\nB=2") << QList<QStringList>{{"1"}, {"2"}};
        QTest::newRow("an empty file has no lines") << QByteArray() << QList<QStringList>{};
        // The first read stops after 2 + 252 characters. The second starts at the 43 b's, which
        // are taken as its key, and leaves "c" as the field.
        QTest::newRow("300 characters are read as two lines")
            << "K=" + a252 + QByteArray(43, 'b') + "=c\n" << QList<QStringList>{{a252}, {"c"}};
        // The line feed would be the 255th character, so the next read finds it alone and yields a
        // blank line.
        QTest::newRow("254 characters leave their line feed as the next line")
            << "K=" + a252 + "\nB=2\n" << QList<QStringList>{{a252}, {}, {"2"}};
        QTest::newRow("253 characters are read whole") << "K=" + a251 + "\nB=2\n" << QList<QStringList>{{a251}, {"2"}};
        // The carriage return takes no room: if it counted as the 254th character, the line feed
        // would be left over as a blank line.
        QTest::newRow("253 characters and CR LF are read whole")
            << "K=" + a251 + "\r\nB=2\r\n" << QList<QStringList>{{a251}, {"2"}};
    }
    void linesSplitIntoFields()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QStringList>, lines);
        SkinFolder folder;
        folder.write("skin4.ovs", file);
        COVSkin skin;
        QVERIFY(skin.Open(4));
        QList<QStringList> read;
        while (skin.ReadLine())
            read << Fields(skin);
        QCOMPARE(read, lines);
        // At the end of the file the fields stay those of the last line.
        QCOMPARE(Fields(skin), lines.isEmpty() ? QStringList() : lines.last());
    }

    // The empty folder matters: without it, Open(0) could find a skin0.ovs in the directory the
    // test was started from.
    void readingWithoutAFileFails()
    {
        SkinFolder folder;
        COVSkin skin;
        QVERIFY(!skin.Open(0));
        QVERIFY(!skin.ReadLine());
        QCOMPARE(skin.FieldCount(), 0);
    }

    void eachLineSetsItsPartOfTheLook_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        // 300 is 256 + 44, which leaves 44; -1 has its low 8 bits set, which gives 255.
        QTest::newRow("colour components keep their low 8 bits")
            << WithLine(6, "C=300|-1|0") << "labelColour" << QString::number(RGB(44, 255, 0), 16);
        // Leading spaces and a plus sign are accepted, reading stops at the first character that
        // is no digit, and "z9" counts as 0.
        QTest::newRow("integers are read as atoi reads them")
            << WithLine(6, "C= 7x|+8|z9") << "labelColour" << QString::number(RGB(7, 8, 0), 16);
        // The fields are face, bold, italic and height, and bold turns into weight 700.
        QTest::newRow("font height 0 becomes 14, bold") << WithLine(5, "F=Arial|1|0|0") << "labelFont" << "Arial/14/700/0";
        // The italic field 5 is stored as 1, since it is a flag and not a number to keep.
        QTest::newRow("negative height becomes 14, italic")
            << WithLine(5, "F=Arial|0|5|-3") << "labelFont" << "Arial/14/0/1";
        QTest::newRow("a long face name is cut to 31 characters")
            << WithLine(5, "F=" + QString(40, 'f') + "|0|0|20") << "labelFont" << QString(31, 'f') + "/20/0/0";
        // Reading keeps the text and the position as they stand; this row checks those, not the
        // drawing.
        QTest::newRow("a label at (0, 0) is hidden, its value still shown")
            << WithLine(9, "L=0|0|Mode") << "item1" << "Mode@0,0/7,8";
        QTest::newRow("a label without text is empty") << WithLine(9, "L=5|6") << "item1" << "@5,6/7,8";
        QTest::newRow("label text keeps its spaces") << WithLine(9, "L=5|6| Mode: ") << "item1" << " Mode: @5,6/7,8";
        QTest::newRow("a bitmap line without a file name") << WithLine(2, "Docked") << "docked" << "";
        QTest::newRow("a blank line as the bitmap line") << WithLine(2, "") << "docked" << "";
        QTest::newRow("alignment 0 is left") << WithLine(4, "A=0") << "rightAlign" << "left";
        QTest::newRow("any other alignment is right") << WithLine(4, "A=-2") << "rightAlign" << "right";
        QTest::newRow("lines beyond the 24th are ignored")
            << SkinLines() + QStringList{"Extra=1|2"} << "item1" << "Mode@5,6/7,8";
    }
    void eachLineSetsItsPartOfTheLook()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        SkinLook look;
        QVERIFY(ReadAsSkin(lines, look));
        QCOMPARE(Describe(look, property), expected);
    }

    // Each row spoils a readable skin in one place. Missing integers make it unreadable, whereas a
    // missing label text or bitmap name, as in the table above, does not.
    void unreadableSkins_data()
    {
        QTest::addColumn<QStringList>("lines");
        QStringList short23 = SkinLines();
        short23.removeLast();
        QTest::newRow("23 lines") << short23;
        QTest::newRow("a name line without a name") << WithLine(1, "Name");
        QTest::newRow("a blank first line") << WithLine(1, "");
        QTest::newRow("a 300-character name shifts every line") << WithLine(1, "Name=" + QString(295, 'n'));
        QTest::newRow("alignment without its integer") << WithLine(4, "RightAlign");
        QTest::newRow("a font without its height") << WithLine(5, "F=Arial|1|0");
        QTest::newRow("a font with nothing") << WithLine(7, "F");
        QTest::newRow("a colour with two integers") << WithLine(8, "C=1|2");
        QTest::newRow("a label without its y") << WithLine(9, "L=5");
        QTest::newRow("a value without its y") << WithLine(24, "V=73");
        QTest::newRow("a blank line among the items") << WithLine(16, "");
    }
    void unreadableSkins()
    {
        QFETCH(QStringList, lines);
        SkinLook look;
        QVERIFY(!ReadAsSkin(lines, look));
    }

    void enumerationStopsAtTheFirstGap_data()
    {
        // Skin files by index; a null entry is no file.
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QStringList>("names");
        // The empty braces make a null entry, so there is no skin2.ovs and "Three" is not reached.
        QTest::newRow("0, 1 and 3") << QList<QByteArray>{"Name=Zero\n", "Name=One\n", {}, "Name=Three\n"}
                                    << QStringList{"Zero", "One"};
        // "" is empty but not null: the file exists, has no first line and ends the list at once.
        QTest::newRow("an empty first file") << QList<QByteArray>{"", "Name=One\n"} << QStringList{};
        QTest::newRow("a first line without a name") << QList<QByteArray>{"Name=Zero\n", "Name\n", "Name=Two\n"}
                                                     << QStringList{"Zero"};
        QTest::newRow("the name is field 1 of the first line")
            << QList<QByteArray>{"Name=Night|Blue\nDocked=x.bmp\n"} << QStringList{"Night"};
        // Indices 0 to 10 are written, and the names expected are those of 0 to 9.
        QList<QByteArray> eleven;
        QStringList ten;
        for (int i = 0; i < 11; ++i) {
            eleven << "Name=" + QByteArray::number(i) + "\n";
            if (i < 10)
                ten << QString::number(i);
        }
        QTest::newRow("at most ten") << eleven << ten;
    }
    void enumerationStopsAtTheFirstGap()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QStringList, names);
        SkinFolder folder;
        for (int i = 0; i < files.size(); ++i) {
            if (!files[i].isNull())
                folder.write(QStringLiteral("skin%1.ovs").arg(i), files[i]);
        }
        QStringList listed;
        for (const std::string& name : ListSkinNames())
            listed << QString::fromStdString(name);
        QCOMPARE(listed, names);
    }

    // The lookup goes index by index: skin0 comes from the current folder, and skin1, absent
    // there, from the installed one.
    void skinsOfTheCurrentFolderHideTheInstalledOnes()
    {
        SkinFolder current;
        SkinFolder installed(SkinFolder::Place::Installed);
        current.write(QStringLiteral("skin0.ovs"), "Name=Own\n");
        installed.write(QStringLiteral("skin0.ovs"), "Name=Shipped zero\n");
        installed.write(QStringLiteral("skin1.ovs"), "Name=Shipped one\n");
        SetInstalledDataFolder(installed.path());
        const std::vector<std::string> names = ListSkinNames();
        // Put back before the comparison, because a failing QCOMPARE leaves the function and later
        // tests would look in a deleted folder.
        SetInstalledDataFolder({});
        QCOMPARE(names, (std::vector<std::string>{"Own", "Shipped one"}));
    }

    void pipesAreNeitherSkinsNorPictures()
    {
        // A pipe would stall the program at start-up if it were opened.
        SkinFolder folder;
        folder.write(QStringLiteral("skin0.ovs"), "Name=Zero\n");
        // Opening a pipe to read blocks until someone opens it to write. The relative names land
        // in the test's folder, which is the current directory.
        QCOMPARE(mkfifo("skin1.ovs", 0600), 0);
        QCOMPARE(mkfifo("picture.bmp", 0600), 0);
        QCOMPARE(ListSkinNames(), std::vector<std::string>{"Zero"});
        QVERIFY(!LoadImage(nullptr, "picture.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
};

QTEST_GUILESS_MAIN(SkinFileTest)
#include "SkinFileTest.moc"
