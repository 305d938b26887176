#include "testmain.h"

#include "data/inifile.h"
#include "data/pagesetup.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<QString>)

// The "Page setup" group of the settings and its rules.
class PageSetupTest : public QObject {
    Q_OBJECT

private slots:
    void defaults()
    {
        const PageSetup p = PageSetup::read(IniFile::fromBytes(""));
        QCOMPARE(QStringList({p.left, p.top, p.right, p.bottom}), QStringList(4, "2.0"));
        QCOMPARE(QList<int>({p.frameColor, p.frameWidth, p.lineColor, p.lineWidth}),
                 QList<int>({0, 1, 0, 1}));
        QVERIFY(!p.landscape);
        QCOMPARE(p.fontName, QStringLiteral("Arial"));
        QCOMPARE(p.fontSize, 12);
        QCOMPARE(p.fontStyle, std::optional<QString>(QString()));
        QVERIFY(p.printGrid);
    }

    // Every field distinct: a swapped pair of keys shows.
    void roundTrip()
    {
        PageSetup p;
        p.left = "1.1";
        p.top = "1.2";
        p.right = "1.3";
        p.bottom = "1.4";
        p.frameColor = 101;
        p.frameWidth = 2;
        p.lineColor = 103;
        p.lineWidth = 4;
        p.landscape = true;
        p.fontName = "Courier New";
        p.fontSize = 9;
        p.fontColor = 105;
        p.characterSet = 238;
        p.fontStyle = QStringLiteral("Italic");
        p.printGrid = false;
        IniFile ini = IniFile::fromBytes("");
        p.write(ini);
        const PageSetup q = PageSetup::read(ini);
        QCOMPARE(QStringList({q.left, q.top, q.right, q.bottom}), QStringList({"1.1", "1.2", "1.3", "1.4"}));
        QCOMPARE(QList<int>({q.frameColor, q.frameWidth, q.lineColor, q.lineWidth, q.fontSize,
                             q.fontColor, q.characterSet}),
                 QList<int>({101, 2, 103, 4, 9, 105, 238}));
        QVERIFY(q.landscape && !q.printGrid);
        QCOMPARE(q.fontName, QStringLiteral("Courier New"));
        QCOMPARE(q.fontStyle, std::optional<QString>("Italic"));
    }

    void storedRules_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("characterSet");
        QTest::newRow("orientation 2 is landscape") << QByteArray("[Page setup]\nOrientation=2\n") << true << 0;
        QTest::newRow("orientation -1 is landscape") << QByteArray("[Page setup]\nOrientation=-1\n") << true << 0;
        QTest::newRow("character set modulo 256") << QByteArray("[Page setup]\nCharacter set=258\n") << false << 2;
        QTest::newRow("negative character set") << QByteArray("[Page setup]\nCharacter set=-1\n") << false << 255;
    }
    void storedRules()
    {
        QFETCH(QByteArray, ini);
        const PageSetup p = PageSetup::read(IniFile::fromBytes(ini));
        QTEST(p.landscape, "landscape");
        QTEST(p.characterSet, "characterSet");
        IniFile out = IniFile::fromBytes(ini);
        p.write(out);
        QCOMPARE(out.readString("Page setup", "Orientation", ""), p.landscape ? "1" : "0");
    }

    void parseStyle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("Bold") << "Bold" << true << true << false;
        QTest::newRow("Italic") << "Italic" << true << false << true;
        QTest::newRow("Bold, Italic") << "Bold, Italic" << true << true << true;
        QTest::newRow("empty keeps the style") << "" << false << false << false;
        QTest::newRow("other case") << "bold" << false << false << false;
        QTest::newRow("Underline") << "Underline" << false << false << false;
    }
    void parseStyle()
    {
        QFETCH(QString, text);
        const std::optional<FontStyleBits> style = parseFontStyle(text);
        QTEST(style.has_value(), "named");
        if (style) {
            QTEST(style->bold, "bold");
            QTEST(style->italic, "italic");
        }
    }

    void styleText_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("regular") << false << false << false << std::optional<QString>(QString());
        QTest::newRow("bold") << true << false << false << std::optional<QString>("Bold");
        QTest::newRow("italic") << false << true << false << std::optional<QString>("Italic");
        QTest::newRow("both") << true << true << false << std::optional<QString>("Bold, Italic");
        QTest::newRow("underline: not written") << true << false << true << std::optional<QString>();
    }
    void styleText()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QTEST(fontStyleText(bold, italic, underline, false), "text");
    }

    // A style the key cannot name leaves the stored one in place.
    void unnamedStyleKeepsTheKey()
    {
        IniFile ini = IniFile::fromBytes("[Page setup]\nFont style=Bold\n");
        PageSetup p = PageSetup::read(ini);
        p.fontStyle = fontStyleText(false, false, true, false);
        p.write(ini);
        QCOMPARE(ini.readString("Page setup", "Font style", ""), QStringLiteral("Bold"));
    }
};

STEPVANE_TEST(PageSetupTest)
#include "pagesetup_test.moc"
