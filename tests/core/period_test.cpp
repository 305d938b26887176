/*
 * Checks that periodSeconds turns a period text and a unit row into seconds, with row 0 read as
 * milliseconds and row 1 as seconds. Any text or row that would not give a positive period returns
 * 1.0.
 */
#include "testmain.h"

#include "core/period.h"

#include <QTest>

// The period a run uses: a text and a unit row; never 0 or negative.
class PeriodTest : public QObject {
    Q_OBJECT
private slots:
    void periodSeconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("seconds");
        QTest::newRow("100 ms") << "100" << 0 << 0.1;
        QTest::newRow("2 s") << "2" << 1 << 2.0;
        QTest::newRow("fraction of a ms") << ".5" << 0 << 0.0005;
        QTest::newRow("zero") << "0" << 1 << 1.0;
        QTest::newRow("negative") << "-5" << 0 << 1.0;
        QTest::newRow("not a number") << "10 ms" << 0 << 1.0;
        QTest::newRow("empty") << "" << 1 << 1.0;
        QTest::newRow("no unit row") << "100" << -1 << 1.0;
        QTest::newRow("row past the list") << "100" << 2 << 1.0;
        // 1e-400 reads as 0 when parsed as a double, so it falls back to 1.0 just like a typed
        // zero.
        QTest::newRow("too small to be a double") << "1e-400" << 1 << 1.0;
    }
    void periodSeconds()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        QTEST(::periodSeconds(text, row), "seconds");
    }
};

STEPVANE_TEST(PeriodTest)
#include "period_test.moc"
