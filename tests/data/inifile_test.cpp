/*
 * Tests IniFile, the settings file reader and writer, mostly on files built from bytes. It checks
 * how strings, integers and booleans are read, and how writes and section erasures edit the text
 * while keeping the lines they do not touch. It also checks how a section is listed and replaced
 * as keys, and how saving reports failures without damaging what is on disk. The apply helper
 * turns small op strings into write and erase calls, so each write case stays one table row.
 * settingskeys supplies named keys and a text-lines encoding, which are checked against real files
 * in a temporary folder.
 */
#include "testmain.h"

#include "data/inifile.h"
#include "data/settingskeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns a marker instead of an empty array when the file cannot be opened, so an unopenable file
// never compares equal to the expected contents.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot open>");
}

// Applies "w|section|key|value", "i|section|key|number", "b|section|key|0/1"
// and "e|section" in order.
void apply(IniFile& ini, const QStringList& ops)
{
    // Ops are split on '|', so values in these tables cannot contain it. An unknown first field is
    // skipped.
    for (const QString& op : ops) {
        const QStringList f = op.split(QLatin1Char('|'));
        if (f[0] == "w")
            ini.writeString(f[1], f[2], f[3]);
        else if (f[0] == "i")
            ini.writeInteger(f[1], f[2], f[3].toInt());
        else if (f[0] == "b")
            ini.writeBool(f[1], f[2], f[3] == "1");
        else if (f[0] == "e")
            ini.eraseSection(f[1]);
    }
}

// Holds a comment line, an unknown key and a blank line between sections, all of which writes
// elsewhere must keep.
const QByteArray sample = "; written by hand\r\n"
                          "[Setup]\r\n"
                          "Period=250\r\n"
                          "Unknown key=kept\r\n"
                          "\r\n"
                          "[Graph setup]\r\n"
                          "ColorGBkg=16777215\r\n";

} // namespace

class IniFileTest : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("kind"); // "s", "i" or "b"
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("value");
        const QByteArray longValue = "[A]\r\nk=" + QByteArray(3000, 'x') + "\r\n";

        QTest::newRow("missing file") << QByteArray() << "s" << "Setup" << "Period" << "100" << "100";
        QTest::newRow("missing section") << sample << "s" << "Info" << "Period" << "100" << "100";
        QTest::newRow("missing key") << sample << "i" << "Setup" << "Analysis" << "0" << "0";
        // Section and key names match without regard to case and with outer blanks ignored. A
        // value is trimmed and split only at the first '=', so a=b survives whole.
        QTest::newRow("names without case and outer blanks")
            << QByteArray("[ setup ]\r\n  PERIOD =250\r\n") << "s" << "Setup" << "Period" << "" << "250";
        QTest::newRow("blanks around a value") << QByteArray("[A]\r\nk= a=b \r\n") << "s" << "A" << "k" << ""
                                               << "a=b";
        QTest::newRow("hand-edited unit") << QByteArray("[Setup]\r\nTime units = min\r\n") << "s" << "Setup"
                                          << "Time units" << "ms" << "min";
        QTest::newRow("hand-edited text with a tab") << QByteArray("[Setup]\r\nPeriod =\t250 \r\n") << "s"
                                                     << "Setup" << "Period" << "100" << "250";
        QTest::newRow("blank value is empty") << QByteArray("[A]\r\nk=   \r\n") << "s" << "A" << "k" << "d" << "";
        QTest::newRow("value cut to 2047") << longValue << "s" << "A" << "k" << "" << QString(2047, 'x');
        QTest::newRow("duplicate key: the first") << QByteArray("[A]\r\nk=1\r\nk=2\r\n") << "s" << "A" << "k" << ""
                                                  << "1";
        // Only the first [A] is searched, so j in the later [a] is not found and the default comes
        // back.
        QTest::newRow("duplicate section: the first")
            << QByteArray("[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\nj=3\r\n") << "s" << "A" << "j" << "-" << "-";
        QTest::newRow("key before any section") << QByteArray("k=1\r\n[A]\r\n") << "s" << "A" << "k" << "-" << "-";
        // A lone LF or a lone CR also ends a line, so x=1 and k=2 are two separate lines.
        QTest::newRow("LF and CR line ends") << QByteArray("[A]\nx=1\rk=2\n") << "s" << "A" << "k" << "" << "2";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n") << "s" << "A" << "k" << ""
                                         << "1";
        // A byte that is not valid UTF-8 is read as Latin-1.
        QTest::newRow("latin-1 value") << QByteArray("[A]\r\nk=5 \xB5" "A\r\n") << "s" << "A" << "k" << ""
                                       << QString::fromLatin1("5 \xB5" "A");
        QTest::newRow("integer") << QByteArray("[A]\r\nk= -42 \r\n") << "i" << "A" << "k" << "7" << "-42";
        QTest::newRow("integer with +") << QByteArray("[A]\r\nk=+42\r\n") << "i" << "A" << "k" << "7" << "42";
        QTest::newRow("hex with $") << QByteArray("[A]\r\nk=$FF00ff\r\n") << "i" << "A" << "k" << "7" << "16711935";
        QTest::newRow("hex with 0x") << QByteArray("[A]\r\nk=0x10\r\n") << "i" << "A" << "k" << "7" << "16";
        // Hexadecimal with up to 8 digits keeps the 32-bit pattern, so $FFFFFFFF is -1. A decimal
        // outside int range, or a ninth hex digit, gives the default instead.
        QTest::newRow("hex of 32 bits") << QByteArray("[A]\r\nk=$FFFFFFFF\r\n") << "i" << "A" << "k" << "7" << "-1";
        QTest::newRow("int range end") << QByteArray("[A]\r\nk=-2147483648\r\n") << "i" << "A" << "k" << "7"
                                       << "-2147483648";
        QTest::newRow("bad: too large") << QByteArray("[A]\r\nk=2147483648\r\n") << "i" << "A" << "k" << "7" << "7";
        QTest::newRow("bad: hex too long") << QByteArray("[A]\r\nk=$100000000\r\n") << "i" << "A" << "k" << "7"
                                           << "7";
        // Anything but a complete integer, including an empty value or a prefix with no digits,
        // gives the default.
        QTest::newRow("bad: trailing text") << QByteArray("[A]\r\nk=12abc\r\n") << "i" << "A" << "k" << "7" << "7";
        QTest::newRow("bad: fraction") << QByteArray("[A]\r\nk=1.5\r\n") << "i" << "A" << "k" << "7" << "7";
        QTest::newRow("bad: empty") << QByteArray("[A]\r\nk=\r\n") << "i" << "A" << "k" << "7" << "7";
        QTest::newRow("bad: bare prefix") << QByteArray("[A]\r\nk=0x\r\n") << "i" << "A" << "k" << "7" << "7";
        // A boolean is read as an integer: any nonzero value is true, and text that is not an
        // integer gives the default.
        QTest::newRow("bool 2 is true") << QByteArray("[A]\r\nk=2\r\n") << "b" << "A" << "k" << "0" << "1";
        QTest::newRow("bool 0") << QByteArray("[A]\r\nk=0\r\n") << "b" << "A" << "k" << "1" << "0";
        QTest::newRow("bool not a number: default")
            << QByteArray("[A]\r\nk=yes\r\n") << "b" << "A" << "k" << "1" << "1";
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, kind);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, def);
        QFETCH(QString, value);
        const IniFile ini = IniFile::fromBytes(file);
        if (kind == "s")
            QCOMPARE(ini.readString(section, key, def), value);
        else if (kind == "i")
            QCOMPARE(ini.readInteger(section, key, def.toInt()), value.toInt());
        else
            QCOMPARE(ini.readBool(section, key, def == "1"), value == "1");
    }

    void missingFileReadsEmpty()
    {
        QTemporaryDir dir;
        // A file that does not exist is not a load error: every read gives its default and the
        // file holds no bytes.
        const IniFile ini(dir.filePath("stepvane.ini"));
        QVERIFY(ini.loadError().isEmpty());
        // For an empty file settingskeys::read returns each key's default: true for PrintGrid and
        // ms for PeriodUnits.
        QCOMPARE(settingskeys::read(ini, settingskeys::PageSetup, settingskeys::PrintGrid), true);
        QCOMPARE(settingskeys::read(ini, settingskeys::Setup, settingskeys::PeriodUnits), QStringLiteral("ms"));
        QCOMPARE(ini.readSectionKeys(settingskeys::Info), QStringList());
        QCOMPARE(ini.toBytes(), QByteArray());
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QByteArray>("result");
        // Names given in another case update the existing lines, and the file's own spelling,
        // Setup and Period, is kept.
        QTest::newRow("replace in place, keep the rest")
            << sample << QStringList{"w|SETUP|period|500", "i|Graph setup|ColorGBkg|-1"}
            << QByteArray("; written by hand\r\n[Setup]\r\nPeriod=500\r\nUnknown key=kept\r\n\r\n"
                          "[Graph setup]\r\nColorGBkg=-1\r\n");
        // New keys go after the section's last key line, before the blank line that separates it
        // from the next section.
        QTest::newRow("new key after the section's last line")
            << sample << QStringList{"b|Setup|Stop max|1", "b|Setup|Other|0"}
            << QByteArray("; written by hand\r\n[Setup]\r\nPeriod=250\r\nUnknown key=kept\r\nStop max=1\r\n"
                          "Other=0\r\n\r\n[Graph setup]\r\nColorGBkg=16777215\r\n");
        QTest::newRow("new section at the end")
            << sample << QStringList{"w|Hardware setup|Timer|1"}
            << sample + "\r\n[Hardware setup]\r\nTimer=1\r\n";
        // In an empty file the first section starts at the top with no blank line before it, and
        // an empty value is written as k=.
        QTest::newRow("empty file") << QByteArray() << QStringList{"w|A|k|v", "w|B|k|"}
                                    << QByteArray("[A]\r\nk=v\r\n\r\n[B]\r\nk=\r\n");
        // Erasing removes the header and every line up to the next section, including the blank
        // separator. The section name matches without regard to case.
        QTest::newRow("erase section with its lines")
            << sample << QStringList{"e|setup"} << QByteArray("; written by hand\r\n[Graph setup]\r\nColorGBkg=16777215\r\n");
        // Both [I] and [i] are removed, and the section written afterwards is a new one at the
        // end.
        QTest::newRow("erase every occurrence") << QByteArray("[I]\r\na=\r\n[X]\r\nx=1\r\n[i]\r\nb=\r\n")
                                                << QStringList{"e|I", "w|I|c|"}
                                                << QByteArray("[X]\r\nx=1\r\n\r\n[I]\r\nc=\r\n");
        QTest::newRow("erase missing section") << sample << QStringList{"e|Info"} << sample;
        // Lines without '=' are kept in place, and every line end is written as CR LF.
        QTest::newRow("lines without = kept, LF becomes CR LF")
            << QByteArray("[A]\njunk line\nk=1\n") << QStringList{"w|A|k|2"}
            << QByteArray("[A]\r\njunk line\r\nk=2\r\n");
        // The Latin-1 byte read from the file is written back in UTF-8 along with the new value.
        QTest::newRow("utf-8 written") << QByteArray("[A]\r\nk=\xB5\r\n") << QStringList{"w|A|j|\xC2\xB0"}
                                       << QByteArray("[A]\r\nk=\xC2\xB5\r\nj=\xC2\xB0\r\n");
    }
    void write()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, ops);
        QFETCH(QByteArray, result);
        IniFile ini = IniFile::fromBytes(file);
        apply(ini, ops);
        QCOMPARE(ini.toBytes(), result);
    }

    // A multi-line text written as keys in one pass gives the file that
    // writing its keys one by one gives, repeated and odd lines included.
    void replaceSectionKeysMatchesKeyByKey_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("keys");
        const QByteArray middle = "[Setup]\r\nPeriod=1\r\n[Info]\r\nold=\r\n\r\n[Program]\r\np=\r\n";
        // The list holds keys that differ only in case or outer blanks, empty keys, keys
        // containing '=' or shaped like a header, and repeats. Both paths must treat all of these
        // the same way.
        const QStringList odd{"Cell 3", "cell 3 ", "", "a=b", "a=c", "A", "  x  ", "", "[Setup]", "\xC2\xB5" "A",
                              "\xC2\xB5" "a", "a=b"};
        QTest::newRow("empty file") << QByteArray() << odd;
        QTest::newRow("section in the middle") << middle << odd;
        // An empty key list must leave no Info section, the same as erasing it.
        QTest::newRow("no keys erase the section") << middle << QStringList{};
        QTest::newRow("last line not blank") << sample << QStringList{"one", "two"};
        QTest::newRow("last line blank") << QByteArray("[A]\r\nk=1\r\n\r\n") << QStringList{"one"};
    }
    void replaceSectionKeysMatchesKeyByKey()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, keys);
        IniFile oneByOne = IniFile::fromBytes(file);
        // The reference result: erase the section, then write each key with an empty value in list
        // order.
        oneByOne.eraseSection("Info");
        for (const QString& key : keys)
            oneByOne.writeString("Info", key, QString());
        IniFile whole = IniFile::fromBytes(file);
        whole.replaceSectionKeys("Info", keys);
        QCOMPARE(whole.toBytes(), oneByOne.toBytes());
    }

    void sectionKeys_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("keys");
        // Names come back as written, leading blanks included, in file order with duplicates and
        // an empty name from "=". Comments and lines without '=' are left out.
        QTest::newRow("file order, spelling, duplicates")
            << QByteArray("[Info]\r\nZebra=\r\n  alpha=1\r\n; comment\r\nno equals sign\r\nZebra=\r\n=\r\n[Other]\r\nx=\r\n")
            << QStringList{"Zebra", "  alpha", "Zebra", ""};
        // 1489 names of 10 characters take 16379 of the 16384 characters.
        QByteArray many = "[Info]\r\n";
        QStringList fit;
        // Each name costs its length plus one, so 11 per name: 1489 × 11 = 16379. That lets abcd
        // at 5 fill 16384 exactly, while abcde at 6 does not fit.
        for (int i = 0; i < 1489; ++i) {
            many += QByteArray::number(1000000000 + i) + "=\r\n";
            fit << QString::number(1000000000 + i);
        }
        QTest::newRow("names filling 16384 characters exactly")
            << many + "abcd=\r\nx=\r\n" << fit + QStringList{"abcd"};
        // Listing stops at the first name that does not fit, so x is not listed either, although
        // it would fit in the 5 left.
        QTest::newRow("a name one character over is left out") << many + "abcde=\r\nx=\r\n" << fit;
    }
    void sectionKeys()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, keys);
        QCOMPARE(IniFile::fromBytes(file).readSectionKeys("INFO"), keys);
    }

    // A description goes through the file as keys and comes back.
    void textLinesThroughTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("stepvane.ini");
        {
            // Each IniFile is saved and dropped before the next one opens the same path, so the
            // later reads come from the saved file.
            IniFile ini(path);
            ini.writeString(settingskeys::Setup, settingskeys::Period.name, "250");
            settingskeys::writeTextLines(ini, settingskeys::Info, {"old"});
            QString error;
            QVERIFY2(ini.save(&error), qPrintable(error));
        }
        {
            IniFile ini(path);
            // Each line is written as a key with an empty value, so I=1 uA is stored as I=1 uA=
            // and reads back as I. cell 3 matches the key Cell 3, and the second empty line
            // matches the first, so neither adds a line.
            settingskeys::writeTextLines(ini, settingskeys::Info,
                                         {"Cell 3", "I=1 uA", "", "cell 3", "  indented", "[x]", ""});
            settingskeys::writeTextLines(ini, settingskeys::Program, {});
            QString error;
            QVERIFY2(ini.save(&error), qPrintable(error));
        }
        const IniFile ini(path);
        QCOMPARE(settingskeys::readTextLines(ini, settingskeys::Info),
                 (QStringList{"Cell 3", "I", "", "  indented", "[x]"}));
        QVERIFY(!ini.sectionExists(settingskeys::Program));
        QCOMPARE(ini.readString(settingskeys::Setup, settingskeys::Period.name, ""), QStringLiteral("250"));
        QCOMPARE(fileBytes(path), QByteArray("[Setup]\r\nPeriod=250\r\n\r\n[Info]\r\nCell 3=\r\nI=1 uA=\r\n=\r\n"
                                             "  indented=\r\n[x]=\r\n"));
    }

    void calibrationKeysCarryTheBlank()
    {
        QCOMPARE(settingskeys::zeroKey(7), QStringLiteral("Zero 7"));
        QCOMPARE(settingskeys::factorKey(0), QStringLiteral("Factor 0"));
    }

    void failedSaveKeepsFileAndSaysWhy()
    {
        QTemporaryDir dir;
        // The folder gone does not exist, so the save fails without creating the file.
        const QString path = dir.filePath("gone/stepvane.ini");
        IniFile ini(path);
        ini.writeInteger("Setup", "Analysis", 1);
        QString error;
        QVERIFY(!ini.save(&error));
        // The error is "Unable to write to", the path, then ": " and a reason. That makes 19 + 2 =
        // 21 characters around the path, so a longer text shows the reason is not empty.
        QCOMPARE(error.left(error.indexOf(": ")), "Unable to write to " + path);
        QVERIFY(error.size() > path.size() + 21);
        QVERIFY(!QFile::exists(path));
    }

    void unreadableFileIsNotReplaced()
    {
        // A folder where the file should be cannot be read: saving must not
        // put an almost empty file in its place.
        QTemporaryDir dir;
        const QString path = dir.filePath("stepvane.ini");
        QVERIFY(QDir(dir.path()).mkdir("stepvane.ini"));
        IniFile ini(path);
        // The folder in the file's place makes the load fail, and loadError reports it.
        QVERIFY(!ini.loadError().isEmpty());
        ini.writeInteger("Setup", "Analysis", 1);
        QString error;
        // The save still fails with the usual "Unable to write to" message, and the folder is left
        // in place.
        QVERIFY(!ini.save(&error));
        QVERIFY(error.startsWith("Unable to write to " + path + ": "));
        QVERIFY(QFileInfo(path).isDir());
    }
};

STEPVANE_TEST(IniFileTest)
#include "inifile_test.moc"
