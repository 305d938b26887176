/*
 * Tests axis text. gridValueText prints a tick value to the precision its grid spacing needs, and
 * axisTitle joins a quantity with its unit.
 */
#include "testmain.h"

#include "core/axistext.h"

#include <QTest>

#include <limits>

class AxisTextTest : public QObject {
    Q_OBJECT
private slots:
    void gridValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenths of 100 s") << 20.0 << 10.0 << "20";
        // Binary noise in the value is dropped at the spacing's precision, so it prints "0.3".
        QTest::newRow("tenths of 1 s") << 0.30000000000000004 << 0.1 << "0.3";
        QTest::newRow("quarters") << 0.75 << 0.25 << "0.75";
        QTest::newRow("quarter on a whole") << 1.0 << 0.25 << "1";
        QTest::newRow("small spacing") << 0.004 << 0.002 << "0.004";
        // A tiny negative value prints as "0", not "-0".
        QTest::newRow("rounding noise below zero") << -1e-17 << 0.1 << "0";
        QTest::newRow("negative") << -400.0 << 200.0 << "-400";
        QTest::newRow("spacing of 160 mV") << 480.0 << 160.0 << "480";
        QTest::newRow("spacing of 0.0125") << 0.0375 << 0.0125 << "0.0375";
        QTest::newRow("large") << 36000.0 << 3600.0 << "36000";
        // With no spacing the value is rounded to a whole number: 2.6 becomes "3".
        QTest::newRow("no spacing") << 2.6 << 0.0 << "3";
        // NaN yields empty text.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << "";
    }
    void gridValues()
    {
        QFETCH(double, value);
        QFETCH(double, spacing);
        QFETCH(QString, text);
        QCOMPARE(gridValueText(value, spacing), text);
    }

    void titles()
    {
        QCOMPARE(axisTitle("Time", "s"), QStringLiteral("Time / s"));
        // An empty unit leaves the title without " / ".
        QCOMPARE(axisTitle("Potential", ""), QStringLiteral("Potential"));
    }
};

STEPVANE_TEST(AxisTextTest)
#include "axistext_test.moc"
