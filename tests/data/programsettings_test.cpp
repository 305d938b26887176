/*
 * Tests the settings groups kept in an IniFile. Each group's static read turns stored keys into
 * typed fields, falling back where a value is out of range or not a number, and write stores the
 * fields back. The helper decoded renders one named field as text, so the table-driven read rows
 * can pair a stored key with its decoded form. Other tests cover font conversion in both
 * directions, the order and cap of the recent-file list, clamping of the window frame, and a
 * write-then-reread round trip through toBytes and fromBytes.
 */
#include "testmain.h"

#include "data/inifile.h"
#include "data/programsettings.h"

#include <QFont>
#include <QRect>
#include <QTest>

namespace {

// The decoded value named by `what`, as text.
QString decoded(const QString& what, const IniFile& ini)
{
    // Every call reads all three groups from the same ini, whatever `what` names, so any row can
    // ask for a field of any group.
    const SetupSettings setup = SetupSettings::read(ini);
    const PageSettings page = PageSettings::read(ini);
    const HardwareSettings hardware = HardwareSettings::read(ini);
    // Booleans come out as words, so a failing row shows readable text rather than 1 or 0.
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    if (what == "workingMode")
        return QString::number(setup.workingMode);
    if (what == "analysis")
        return QString::number(setup.analysis);
    if (what == "transitionMethod")
        return QString::number(setup.transitionMethod);
    if (what == "fields") {
        const PemHeaderTexts& f = setup.fields;
        // The twelve texts are joined with '|' in this fixed order, and the "no file" row's
        // expected string follows it: potMin 0, potMax 200, potUnit mV, and so on.
        return QStringList{f.potMin, f.potMax, f.potUnit, f.timeMin, f.timeMax, f.timeUnit,
                           f.period, f.periodUnit, f.damping, f.dampingUnit, f.current, f.currentUnit}
            .join('|');
    }
    if (what == "timer")
        return QString::number(hardware.timer);
    if (what == "galvanostat")
        return QString::number(hardware.galvanostat);
    if (what == "characterSet")
        return QString::number(page.characterSet);
    if (what == "landscape")
        return flag(page.landscape);
    if (what == "printGrid")
        return flag(page.printGrid);
    if (what == "fontStyle")
        return !page.fontStyle ? QStringLiteral("none")
                               : QStringLiteral("%1 %2").arg(flag(page.fontStyle->bold),
                                                            flag(page.fontStyle->italic));
    if (what == "page")
        return QStringList{page.left, page.top, page.right, page.bottom, page.fontName,
                           QString::number(page.fontSize), QString::number(page.frameWidth),
                           QString::number(page.lineWidth)}
            .join('|');
    // A misspelt `what` yields a text that no row expects, so the row fails instead of quietly
    // passing.
    return QStringLiteral("<unknown>");
}

} // namespace

// The settings groups: what a stored text becomes, and what is written.
class ProgramSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("value");
        // An empty QByteArray means no file at all, so these rows show the value each field takes
        // when no key is stored.
        QTest::newRow("no file: field defaults") << QByteArray() << "fields" << "0|200|mV|0|100|s|100|ms|0|%|0|nA";
        QTest::newRow("no file: page defaults") << QByteArray() << "page" << "2.0|2.0|2.0|2.0|Arial|12|1|1";
        QTest::newRow("working mode 2") << QByteArray("[Setup]\nWorking mode=2") << "workingMode" << "2";
        // Both a working mode above the accepted range and one below it decode to -1.
        QTest::newRow("working mode 3: none") << QByteArray("[Setup]\nWorking mode=3") << "workingMode" << "-1";
        QTest::newRow("working mode -2: none") << QByteArray("[Setup]\nWorking mode=-2") << "workingMode" << "-1";
        // Text that is not a number decodes to 0, not -1, so a parse failure and an out-of-range
        // number end differently.
        QTest::newRow("working mode not a number") << QByteArray("[Setup]\nWorking mode=two") << "workingMode" << "0";
        // Analysis is not range-checked: 5 is kept as stored.
        QTest::newRow("analysis out of range kept") << QByteArray("[Setup]\nAnalysis=5") << "analysis" << "5";
        QTest::newRow("transition method 2") << QByteArray("[Setup]\nTransition method=2") << "transitionMethod" << "2";
        // Transition method falls back to 0 in every case shown: too high, negative, or not a
        // number.
        QTest::newRow("transition method 3: steepest") << QByteArray("[Setup]\nTransition method=3") << "transitionMethod" << "0";
        QTest::newRow("transition method -1: steepest") << QByteArray("[Setup]\nTransition method=-1") << "transitionMethod" << "0";
        QTest::newRow("transition method no number: steepest") << QByteArray("[Setup]\nTransition method=x") << "transitionMethod" << "0";
        QTest::newRow("timer card") << QByteArray("[Hardware setup]\nTimer=1") << "timer" << "1";
        // Timer 2 is outside the accepted values and decodes to -1, while 1 is kept.
        QTest::newRow("timer 2: none") << QByteArray("[Hardware setup]\nTimer=2") << "timer" << "-1";
        QTest::newRow("galvanostat -1: none") << QByteArray("[Hardware setup]\nGalvanostat=-1") << "galvanostat" << "-1";
        // 258 gives 2 and -1 gives 255, as if only the low byte is kept: 258 = 256 + 2.
        QTest::newRow("character set 258") << QByteArray("[Page setup]\nCharacter set=258") << "characterSet" << "2";
        QTest::newRow("character set -1") << QByteArray("[Page setup]\nCharacter set=-1") << "characterSet" << "255";
        // Any nonzero orientation, including -1, reads as landscape; only 0 gives portrait.
        QTest::newRow("orientation 2") << QByteArray("[Page setup]\nOrientation=2") << "landscape" << "true";
        QTest::newRow("orientation -1") << QByteArray("[Page setup]\nOrientation=-1") << "landscape" << "true";
        QTest::newRow("orientation 0") << QByteArray("[Page setup]\nOrientation=0") << "landscape" << "false";
        // A non-numeric value reads as true, so the grid is off only for an explicit 0.
        QTest::newRow("print grid not a number") << QByteArray("[Page setup]\nPrint grid=x") << "printGrid" << "true";
        QTest::newRow("print grid 0") << QByteArray("[Page setup]\nPrint grid=0") << "printGrid" << "false";
        QTest::newRow("style Bold") << QByteArray("[Page setup]\nFont style=Bold") << "fontStyle" << "true false";
        QTest::newRow("style Italic") << QByteArray("[Page setup]\nFont style=Italic") << "fontStyle" << "false true";
        QTest::newRow("style Bold, Italic") << QByteArray("[Page setup]\nFont style=Bold, Italic") << "fontStyle" << "true true";
        // Style names are matched by exact case: an empty value and "bold" both give no style at
        // all.
        QTest::newRow("style regular names none") << QByteArray("[Page setup]\nFont style=") << "fontStyle" << "none";
        QTest::newRow("style other case") << QByteArray("[Page setup]\nFont style=bold") << "fontStyle" << "none";
    }
    void read()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, what);
        // QTEST compares the decoded text against the current row's "value" column.
        QTEST(decoded(what, IniFile::fromBytes(ini)), "value");
    }

    // The style is written only when the key can name it.
    void fontStyleWritten_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QString>("stored");
        // An expected empty string means the key was written as empty text, which differs from the
        // "<missing>" default read back below.
        QTest::newRow("regular") << false << false << false << "";
        QTest::newRow("bold") << true << false << false << "Bold";
        QTest::newRow("italic") << false << true << false << "Italic";
        QTest::newRow("bold italic") << true << true << false << "Bold, Italic";
        // The key cannot name underline, so with underline set the stored "Old" is left as it was
        // and bold is not written either.
        QTest::newRow("underline keeps the stored style") << true << false << true << "Old";
    }
    void fontStyleWritten()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        // The key starts as "Old" so that a row which leaves it untouched can be told apart from
        // one that writes it.
        IniFile ini = IniFile::fromBytes("[Page setup]\r\nFont style=Old\r\n");
        QFont font(QStringLiteral("Liberation Serif"), 9);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        PageSettings page;
        page.takeFont(font);
        page.write(ini);
        QTEST(ini.readString("Page setup", "Font style", "<missing>"), "stored");
        // Name and size are written in every row, underline or not.
        QCOMPARE(ini.readString("Page setup", "Font name", ""), QStringLiteral("Liberation Serif"));
        QCOMPARE(ini.readInteger("Page setup", "Font size", 0), 9);
    }

    // Applying the page settings to a font: name, size above 0, a named style.
    void applyFont_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::newRow("size and style") << 14 << "Bold" << 14 << true;
        // A size of 0 is not applied, so the font keeps its own 10 points.
        QTest::newRow("size 0 keeps the font's") << 0 << "Bold" << 10 << true;
        QTest::newRow("no style keeps the font's") << 8 << "" << 8 << true;
    }
    void applyFont()
    {
        QFETCH(int, size);
        QFETCH(QString, style);
        PageSettings page;
        page.fontName = QStringLiteral("Liberation Mono");
        page.fontSize = size;
        // The style is built from the same text form the read rows use; an empty text yields no
        // style.
        page.fontStyle = decodeFontStyle(style);
        // The font starts bold and italic so each row can show whether a named style replaced
        // those flags.
        QFont font(QStringLiteral("Arial"), 10);
        font.setBold(true);
        font.setItalic(true);
        page.applyFont(font);
        QCOMPARE(font.family(), QStringLiteral("Liberation Mono"));
        QTEST(font.pointSize(), "pointSize");
        QTEST(font.bold(), "bold");
        // Italic survives only when no style is named. "Bold" clears it, because a named style
        // sets both flags.
        QCOMPARE(font.italic(), style.isEmpty());
    }

    void initialDirFor_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("dir");
        QTest::newRow("never saved") << "" << "";
        // The directory keeps its trailing slash; at the root that leaves just "/". An empty saved
        // path gives an empty directory.
        QTest::newRow("a file") << "/data/runs/m.pem" << "/data/runs/";
        QTest::newRow("at the root") << "/m.pem" << "/";
    }
    void initialDirFor() { QFETCH(QString, saved); QTEST(SetupSettings::initialDirFor(saved), "dir"); }

    // The recent files as stored: a gap or an empty key ends the list, a
    // repeated path counts once, and keys past File8 are not read.
    void recentFilesRead_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("no section") << QByteArray() << QStringList();
        // Keys are taken by number, File1 then File2, not in the order they appear in the file.
        QTest::newRow("in key order") << QByteArray("[Recent files]\nFile2=/b.pem\nFile1=/a.pem")
                                      << QStringList{"/a.pem", "/b.pem"};
        QTest::newRow("a gap ends it") << QByteArray("[Recent files]\nFile1=/a.pem\nFile3=/c.pem")
                                       << QStringList{"/a.pem"};
        // An empty File1 ends the list at once, so File2 is never reached.
        QTest::newRow("empty key ends it") << QByteArray("[Recent files]\nFile1=\nFile2=/b.pem") << QStringList();
        // The repeated path is skipped, but reading goes on to File3.
        QTest::newRow("repeated once") << QByteArray("[Recent files]\nFile1=/a.pem\nFile2=/a.pem\nFile3=/c.pem")
                                       << QStringList{"/a.pem", "/c.pem"};
        // Builds File1 to File9, each naming /i.pem. The expected list stops at /8.pem.
        QByteArray nine("[Recent files]\n");
        QStringList eight;
        for (int i = 1; i <= 9; ++i) {
            nine += "File" + QByteArray::number(i) + "=/" + QByteArray::number(i) + ".pem\n";
            if (i <= 8)
                eight << "/" + QString::number(i) + ".pem";
        }
        QTest::newRow("eight at most") << nine << eight;
    }
    void recentFilesRead()
    {
        QFETCH(QByteArray, ini);
        QTEST(RecentFilesSettings::read(IniFile::fromBytes(ini)).files, "files");
    }

    // Adding puts the path first, moves a path already listed up, and keeps eight.
    void recentFilesAdd_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first") << QStringList() << "/a" << QStringList{"/a"};
        QTest::newRow("newest first") << QStringList{"/a", "/b"} << "/c" << QStringList{"/c", "/a", "/b"};
        QTest::newRow("listed moves up") << QStringList{"/a", "/b", "/c"} << "/c" << QStringList{"/c", "/a", "/b"};
        // With eight listed, adding a ninth pushes out the last, /8.
        QTest::newRow("oldest drops off")
            << QStringList{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"} << "/9"
            << QStringList{"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"};
        // Moving a listed path to the front keeps the count at eight, so nothing else drops off.
        QTest::newRow("full, listed moves up")
            << QStringList{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"} << "/8"
            << QStringList{"/8", "/1", "/2", "/3", "/4", "/5", "/6", "/7"};
    }
    void recentFilesAdd()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        RecentFilesSettings recent{before};
        recent.add(added);
        QTEST(recent.files, "after");
        // The section starts with a stale File1 and a File9, so the checks below show that write
        // replaces them: File9 lies beyond eight and must be gone.
        IniFile ini = IniFile::fromBytes("[Recent files]\r\nFile1=/old\r\nFile9=/x\r\n");
        recent.write(ini);
        // Reading back through toBytes and fromBytes must give the same list in the same order.
        QCOMPARE(RecentFilesSettings::read(IniFile::fromBytes(ini.toBytes())).files, recent.files);
        QCOMPARE(ini.readString("Recent files", "File9", "<gone>"), QStringLiteral("<gone>"));
    }

    // The stored window frame kept within the screen's free area (0,0 1920x1040).
    void windowPlacedWithin_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("none stored") << QByteArray() << QRect();
        // A frame missing its height counts as none stored, so a partial frame is never used.
        QTest::newRow("no height") << QByteArray("[Window]\nLeft=10\nTop=10\nWidth=800") << QRect();
        QTest::newRow("inside: as stored") << QByteArray("[Window]\nLeft=100\nTop=50\nWidth=800\nHeight=600")
                                           << QRect(100, 50, 800, 600);
        // The frame is moved, not shrunk: 1800 + 800 passes 1920, so left becomes 1920 - 800 =
        // 1120; top becomes 1040 - 600 = 440.
        QTest::newRow("off the right and bottom")
            << QByteArray("[Window]\nLeft=1800\nTop=1000\nWidth=800\nHeight=600") << QRect(1120, 440, 800, 600);
        // Negative positions are pulled in to the area's corner at 0,0.
        QTest::newRow("off the left and top (a screen now gone)")
            << QByteArray("[Window]\nLeft=-2000\nTop=-300\nWidth=800\nHeight=600") << QRect(0, 0, 800, 600);
        // A frame larger than the area is cut to the area's size and placed at its origin.
        QTest::newRow("larger than the screen")
            << QByteArray("[Window]\nLeft=40\nTop=40\nWidth=3000\nHeight=2000") << QRect(0, 0, 1920, 1040);
    }
    void windowPlacedWithin()
    {
        QFETCH(QByteArray, ini);
        // The free area is passed in, so the result does not depend on the screen of the machine
        // running the test.
        QTEST(WindowSettings::read(IniFile::fromBytes(ini)).placedWithin(QRect(0, 0, 1920, 1040)), "placed");
    }

    // Each group reads back what it wrote, in distinct non-default values;
    // the orientation is written as 0 or 1.
    void groupsReadBackWhatTheyWrote()
    {
        // The ini starts with Orientation=2, so the later check that it reads "1" shows write
        // stores landscape as 1 rather than keeping the old value.
        IniFile ini = IniFile::fromBytes("[Page setup]\r\nOrientation=2\r\n");
        GraphSetupSettings colors{1, 2, 3, 4};
        colors.write(ini);
        PageSettings page;
        // The comma operator chains the assignments on each line.
        page.left = "1.1", page.top = "1.2", page.right = "1.3", page.bottom = "1.4";
        page.frameColor = 5, page.frameWidth = 6, page.lineColor = 7, page.lineWidth = 8;
        page.landscape = true, page.fontName = "Mono", page.fontSize = 9, page.fontColor = 10;
        page.characterSet = 11, page.fontStyle = FontStyle{false, true}, page.printGrid = false;
        page.write(ini);
        // Aggregate order is timer, then galvanostat, matching the comparison after the reread.
        HardwareSettings hardware{1, 0};
        hardware.write(ini);
        CalibrationSettings calibration;
        // Only one entry of each calibration array is set; the rest keep their defaults.
        calibration.currentZeros[7] = "-2";
        calibration.currentFactors[0] = "1.01";
        calibration.potentialZeros[3] = "4";
        calibration.potentialFactors[1] = "0.99";
        calibration.write(ini);
        // The empty middle line must survive as its own line, and the program text contains a
        // comma.
        DescriptionSettings texts{{"one", "", "two"}, {"Level 1,2"}};
        texts.write(ini);
        // The negative left is stored as given, since clamping happens only in placedWithin.
        const WindowSettings window{QRect(-5, 7, 640, 480), true};
        window.write(ini);

        // Rereading from bytes checks the form that is actually stored, not only the object in
        // memory.
        const IniFile back = IniFile::fromBytes(ini.toBytes());
        const GraphSetupSettings c = GraphSetupSettings::read(back);
        QCOMPARE((QList<int>{c.colorGBkg, c.colorCLine, c.colorFLine, c.colorPLine}), (QList<int>{1, 2, 3, 4}));
        const PageSettings p = PageSettings::read(back);
        QCOMPARE((QStringList{p.left, p.top, p.right, p.bottom, p.fontName}),
                 (QStringList{"1.1", "1.2", "1.3", "1.4", "Mono"}));
        QCOMPARE((QList<int>{p.frameColor, p.frameWidth, p.lineColor, p.lineWidth, p.fontSize,
                             p.fontColor, p.characterSet}),
                 (QList<int>{5, 6, 7, 8, 9, 10, 11}));
        QVERIFY(p.landscape && !p.printGrid);
        QVERIFY(p.fontStyle == (FontStyle{false, true}));
        QCOMPARE(back.readString("Page setup", "Orientation", ""), QStringLiteral("1"));
        const HardwareSettings h = HardwareSettings::read(back);
        QCOMPARE((QList<int>{h.timer, h.galvanostat}), (QList<int>{1, 0}));
        const CalibrationSettings k = CalibrationSettings::read(back);
        QCOMPARE(k.currentZeros, calibration.currentZeros);
        QCOMPARE(k.currentFactors, calibration.currentFactors);
        QCOMPARE(k.potentialZeros, calibration.potentialZeros);
        QCOMPARE(k.potentialFactors, calibration.potentialFactors);
        // Each section holds every entry, not just the changed ones: 16 keys for current and 8 for
        // potential, although only two were set in each.
        QCOMPARE(back.readSectionKeys("Current calibration").size(), 16);
        QCOMPARE(back.readSectionKeys("Potential calibration").size(), 8);
        const DescriptionSettings t = DescriptionSettings::read(back);
        QCOMPARE(t.description, texts.description);
        QCOMPARE(t.program, texts.program);
        const WindowSettings wb = WindowSettings::read(back);
        QCOMPARE(wb.frame, window.frame);
        QVERIFY(wb.maximized);
    }
};

STEPVANE_TEST(ProgramSettingsTest)
#include "programsettings_test.moc"
