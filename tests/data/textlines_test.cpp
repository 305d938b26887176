/*
 * Checks that TextLines splits bytes into lines at LF, dropping a trailing CR and the empty line
 * after a final line end. It expands TABs to stops every 16 columns, gives the widest line in
 * columns, and keeps the bytes it was given. It also checks that utf16Length counts the UTF-16
 * units QString::fromUtf8 would make.
 */
#include "testmain.h"

#include "data/textlines.h"

#include <QTest>

class TextLinesTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("widest");
        // An empty text still has one empty line, of width 0.
        QTest::newRow("empty") << QByteArray() << QStringList{""} << 0;
        QTest::newRow("two lines") << QByteArray("ab\ncde") << QStringList{"ab", "cde"} << 3;
        QTest::newRow("final line end") << QByteArray("ab\ncde\n") << QStringList{"ab", "cde"} << 3;
        QTest::newRow("empty line inside") << QByteArray("a\n\nb") << QStringList{"a", "", "b"} << 1;
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << QStringList{"ab", "cd"} << 2;
        // "1" is padded by a TAB to column 16 (15 spaces), "2.50" ends at 20, the next TAB pads to
        // 32 (12 spaces), and "-3" ends at 34, the widest.
        QTest::newRow("TABs to columns of 16")
            << QByteArray("1\t2.50\t-3\n123456789\tx")
            << QStringList{"1" + QString(15, ' ') + "2.50" + QString(12, ' ') + "-3",
                           "123456789       x"}
            << 34;
        // Width counts characters, not bytes: the two-byte µ counts once, "Time [µs]" fills 9
        // columns, the TAB pads to 16, and "1" makes 17.
        QTest::newRow("UTF-8 heading") << QByteArray("Time [\xC2\xB5s]\t1") << QStringList{QString::fromUtf8("Time [\xC2\xB5s]       1")} << 17;
    }
    void lines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        const TextLines t(text);
        QCOMPARE(t.lineCount(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(t.line(i), lines[i]);
        // Indexes past the end or below zero give an empty string.
        QCOMPARE(t.line(lines.size()), QString());
        QCOMPARE(t.line(-1), QString());
        QTEST(t.widestColumns(), "widest");
        // text() returns the bytes as given, with CRs and TABs unchanged.
        QCOMPARE(t.text(), text);
    }

    // The length a text area counts, in UTF-16 units.
    void length_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<int>("length");
        QTest::newRow("ASCII") << QByteArray("1\t2\n") << 4;
        QTest::newRow("two-byte") << QByteArray("\xC2\xB5V") << 2;
        QTest::newRow("three-byte") << QByteArray("\xE2\x82\xAC") << 1;
        QTest::newRow("four-byte is two units") << QByteArray("\xF0\x9F\x98\x80") << 2;
        QTest::newRow("stray continuation byte") << QByteArray("a\x80" "b") << 3;
        QTest::newRow("cut sequence at the end") << QByteArray("a\xE2\x82") << 3;
    }
    void length()
    {
        QFETCH(QByteArray, utf8);
        QTEST(int(utf16Length(utf8)), "length");
        // The count must equal what QString::fromUtf8 makes, invalid bytes included, so that it
        // matches the length the text area holds.
        QCOMPARE(int(utf16Length(utf8)), int(QString::fromUtf8(utf8).size()));
    }
};

STEPVANE_TEST(TextLinesTest)
#include "textlines_test.moc"
