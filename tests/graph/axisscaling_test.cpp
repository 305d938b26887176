/*
 * Checks computeAxes, which reads the text of the time and potential axis ends, their unit rows
 * and the plot size. It returns a new AxisState and, for each axis, whether the input was taken.
 * The tests cover the decimals and potential span chosen for several ranges and the scales of a
 * reversed axis. They also cover keeping the previous state of an axis whose input fails, and the
 * decimals produced when no axis was ever valid. Every call passes a 451 x 273 plot, and each
 * scale is the plot size over the axis range, e.g. 451 / (0 - 10) = -45.1 px per s.
 */
#include "testmain.h"

#include "core/axisscaling.h"

#include <QTest>
#include <cmath>

class AxisScalingTest : public QObject {
    Q_OBJECT
private slots:
    void decimals_data()
    {
        QTest::addColumn<QString>("tMin");
        QTest::addColumn<QString>("tMax");
        QTest::addColumn<int>("tUnit");
        QTest::addColumn<QString>("pMin");
        QTest::addColumn<QString>("pMax");
        QTest::addColumn<int>("pUnit");
        QTest::addColumn<int>("timeDecimals");
        QTest::addColumn<int>("potDecimals");
        QTest::addColumn<double>("span");
        // units: time 0 ms 1 s 2 min 3 h; potential 0 mV 1 V
        QTest::newRow("defaults") << "0" << "100" << 1 << "0" << "200" << 0 << 2 << 1 << 0.2;
        // In every row the span is the larger end's magnitude in volts: here 1000 mV gives 1.0,
        // -200..800 mV gives 0.8, and -5..5 V gives 5.0.
        QTest::newRow("10 s, -1000..1000 mV") << "0" << "10" << 1 << "-1000" << "1000" << 0 << 3 << 1 << 1.0;
        QTest::newRow("1000 ms, 0..1 V") << "0" << "1000" << 0 << "0" << "1" << 1 << 1 << 4 << 1.0;
        QTest::newRow("60 min, 0..50 mV") << "0" << "60" << 2 << "0" << "50" << 0 << 2 << 3 << 0.05;
        // A narrow range asks for more decimals: one second shows 3 time decimals, and 5 mV shows
        // 5 potential decimals.
        QTest::newRow("100..101 s, 0..5 mV") << "100" << "101" << 1 << "0" << "5" << 0 << 3 << 5 << 0.005;
        QTest::newRow("-5..5 V") << "0" << "100" << 1 << "-5" << "5" << 1 << 2 << 3 << 5.0;
        // A millivolt-wide range in volts needs 7 potential decimals.
        QTest::newRow("0.001..0.002 V") << "0" << "100" << 1 << "0.001" << "0.002" << 1 << 2 << 7 << 0.002;
        QTest::newRow("-200..800 mV span") << "0" << "100" << 1 << "-200" << "800" << 0 << 2 << 1 << 0.8;
    }
    void decimals()
    {
        QFETCH(QString, tMin);
        QFETCH(QString, tMax);
        QFETCH(int, tUnit);
        QFETCH(QString, pMin);
        QFETCH(QString, pMax);
        QFETCH(int, pUnit);
        // An empty previous state is given, so both axes come only from this input; 451 and 273
        // are the plot's width and height.
        const AxisUpdate u =
            computeAxes(AxisState{}, AxisInput{tMin, tMax, tUnit, pMin, pMax, pUnit, 451, 273});
        QVERIFY(u.timeAxisTaken);
        QVERIFY(u.potentialAxisTaken);
        QTEST(u.state.timeDecimals, "timeDecimals");
        QTEST(u.state.potDecimals, "potDecimals");
        QFETCH(double, span);
        // The span comes from multiplying by the unit factor (200 × 0.001), which need not give
        // 0.2 exactly, so it is compared fuzzily.
        QVERIFY(qFuzzyCompare(u.state.potentialSpan, span));
    }

    void scalesAndReversedAxis()
    {
        const AxisUpdate u =
            computeAxes(AxisState{}, AxisInput{"10", "0", 1, "-1", "1", 1, 451, 273});
        QCOMPARE(u.state.timeMin, 10.0);
        QCOMPARE(u.state.timeMax, 0.0);
        // Time runs from 10 down to 0, so the scale is 451 / (0 - 10) = -45.1 px per s.
        QCOMPARE(u.state.timeScale, -45.1);
        // -1..1 V over 273 px gives 136.5 px per V.
        QCOMPARE(u.state.potScale, 136.5);
    }

    // A pair that is not two different numbers, a unit without a row, or
    // ends that the unit factor makes infinite (and so equal) or too far
    // apart for a finite scale, leaves the axis (factor, ends, scale) as it was.
    void invalidAxisKeepsPrevious_data()
    {
        QTest::addColumn<QString>("tMin");
        QTest::addColumn<QString>("tMax");
        QTest::addColumn<int>("tUnit");
        QTest::addColumn<QString>("pMin");
        QTest::addColumn<QString>("pMax");
        // "1x" is not a number, so the switch to minutes (row 2) must not be applied: the time
        // factor stays 1.
        QTest::newRow("not a number, unit switched") << "0" << "1x" << 2 << "0" << "200";
        QTest::newRow("equal ends") << "0" << "0" << 1 << "0" << "0";
        QTest::newRow("empty") << "0" << "" << 1 << "0" << "";
        // A unit row of -1 refuses the time axis; "1,5" with a comma is not a number to the
        // potential axis.
        QTest::newRow("no unit row") << "0" << "50" << -1 << "0" << "1,5";
        // Row 3 is hours, and 1e306 × 3600 overflows to infinity on both ends, making them equal.
        QTest::newRow("infinite after the unit") << "1e306" << "2e306" << 3 << "0" << "200";
        // Both ends are finite, but their difference, 3.4e308, exceeds the largest double, so no
        // finite scale exists.
        QTest::newRow("span beyond a double") << "-1.7e308" << "1.7e308" << 1 << "0" << "200";
    }
    void invalidAxisKeepsPrevious()
    {
        QFETCH(QString, tMin);
        QFETCH(QString, tMax);
        QFETCH(int, tUnit);
        QFETCH(QString, pMin);
        QFETCH(QString, pMax);
        // A valid start: 0..100 s gives 4.51 px per s, and 0..200 mV gives 0.2 V and 273 / 0.2 =
        // 1365 px per V.
        const AxisState before =
            computeAxes(AxisState{}, AxisInput{"0", "100", 1, "0", "200", 0, 451, 273}).state;
        const AxisUpdate u =
            computeAxes(before, AxisInput{tMin, tMax, tUnit, pMin, pMax, 0, 451, 273});
        QVERIFY(!u.timeAxisTaken);
        QCOMPARE(u.state.timeFactor, 1.0);
        QCOMPARE(u.state.timeMax, 100.0);
        QCOMPARE(u.state.timeScale, 4.51);
        QCOMPARE(u.state.timeDecimals, 2);
        // Rows whose potential input is the valid 0..200 mV take it again, so only the other rows
        // check that the old potential axis is kept.
        if (pMax != "200") {
            QVERIFY(!u.potentialAxisTaken);
            QCOMPARE(u.state.potMax, 0.2);
            QCOMPARE(u.state.potScale, 1365.0);
        }
        QVERIFY(std::isfinite(u.state.timeScale) && std::isfinite(u.state.potScale));
    }

    // Before any valid axis everything is zero; the decimals must still come out.
    void noAxisYet()
    {
        // Even with no axis ever taken, both decimals come out as 3 and the span is 0.
        const AxisUpdate u = computeAxes(AxisState{}, AxisInput{"", "", -1, "0", "0", 0, 451, 273});
        QCOMPARE(u.state.timeDecimals, 3);
        QCOMPARE(u.state.potDecimals, 3);
        QCOMPARE(u.state.potentialSpan, 0.0);
    }
};

STEPVANE_TEST(AxisScalingTest)
#include "axisscaling_test.moc"
