/*
 * Checks how conductance G = I/E is worked out and written as text. It covers G at one point of a
 * curve, the summary over the points on the time axis, the line of typed currents, the SI-prefixed
 * number format, and the panel texts of each analysis mode. Each data-driven slot reads the rows
 * of its _data slot through QFETCH. Every curve is built with plainCurve from DataPoints given as
 * time, current and potential, plus the start and end of the time axis.
 */
#include "testmain.h"

#include "analysis/analysistext.h"
#include "analysis/conductance.h"
#include "core/appliedrecord.h"
#include "support/plaincurve.h"

#include <QStringList>
#include <QTest>
#include <cmath>
#include <vector>

// Lets QTest::addColumn and QFETCH hold a vector of AppliedChange as one cell of a row.
Q_DECLARE_METATYPE(std::vector<AppliedChange>)

class ConductanceTest : public QObject {
    Q_OBJECT
private slots:
    void atPoint_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("potential");
        QTest::addColumn<double>("expected");
        // G = 1e-6 A / 0.5 V = 2e-6 S.
        QTest::newRow("1 uA at 0.5 V") << 1e-6 << 0.5 << 2e-6;
        // A negative potential gives a negative G: 1e-7 / -0.02 = -5e-6.
        QTest::newRow("100 nA at -20 mV") << 1e-7 << -0.02 << -5e-6;
        QTest::newRow("no current") << 0.0 << 0.3 << 0.0;
        // Dividing by 0 V must give NaN, not an infinity, so the test checks isnan rather than
        // comparing.
        QTest::newRow("E is 0") << 1e-6 << 0.0 << qQNaN();
    }
    void atPoint()
    {
        QFETCH(double, current);
        QFETCH(double, potential);
        QFETCH(double, expected);
        // The point under test is index 1, the second point, which carries the row's current and
        // potential.
        const std::vector<DataPoint> points{{0, current, 1.0}, {0.1, current, potential}};
        const CurveSnapshot view = plainCurve(points, 0, 1);
        const double g = conductanceAt(view, 1);
        if (std::isnan(expected))
            QVERIFY(std::isnan(g));
        else
            QCOMPARE(g, expected);
    }

    // G uses the damped potential, as the point read-out shows it.
    void atPointUsesDampedPotential()
    {
        const std::vector<DataPoint> points{{0, 1e-6, 0}, {1, 1e-6, 1}, {2, 1e-6, 1}};
        CurveSnapshot view = plainCurve(points, 0, 2);
        view.damping = {0.5, 0.5};
        // The expected value matches damped potentials of 0, 0.5 and 0.75, each being half the
        // previous damped value plus half the new potential, so G = 1e-6 / 0.75.
        QCOMPARE(conductanceAt(view, 2), 1e-6 / 0.75);
        // Index 0 damps to 0 V and so has no G, and index 3 lies past the last point; both give
        // NaN.
        QVERIFY(std::isnan(conductanceAt(view, 0)));
        QVERIFY(std::isnan(conductanceAt(view, 3)));
    }

    // Mean, minimum and maximum over the points on the time axis; a point at
    // 0 V does not enter.
    void summaryOverTimeAxis()
    {
        const std::vector<DataPoint> points{
            {0, 1e-6, 0.1}, {1, 1e-6, 0.5}, {2, 1e-6, 0.0}, {3, 2e-6, 0.25}, {4, 1e-6, 1.0}};
        // The axis from 1 to 3 takes the points at 1, 2 and 3 s. The 0 V point at 2 s is skipped,
        // leaving 1e-6/0.5 = 2e-6 and 2e-6/0.25 = 8e-6.
        const ConductanceSummary s = conductanceSummary(plainCurve(points, 1, 3));
        QCOMPARE(s.used, 2);
        QCOMPARE(s.mean, (2e-6 + 8e-6) / 2);
        QCOMPARE(s.min, 2e-6);
        QCOMPARE(s.max, 8e-6);
        // The axis from 2 to 2 holds only the 0 V point, so no point is used.
        QCOMPARE(conductanceSummary(plainCurve(points, 2, 2)).used, 0);
    }

    // The report's line of typed currents: only for a constant-current run
    // in which a current was typed; a dozen entries, then how many more.
    void typedCurrentsText_data()
    {
        QTest::addColumn<std::vector<AppliedChange>>("record");
        QTest::addColumn<QString>("text");
        const auto change = [](double t, double amperes, AppliedChange::Cause cause,
                               AppliedChange::Kind kind = AppliedChange::Kind::Constant) {
            AppliedChange c;
            c.time = t;
            c.current = amperes;
            c.cause = cause;
            c.kind = kind;
            return c;
        };
        using Cause = AppliedChange::Cause;
        // The start time has no decimals ("0 s"), while the typed time is written with four
        // significant digits ("18.00 s").
        QTest::newRow("typed") << std::vector{change(0, 3e-7, Cause::Start), change(18, 6e-7, Cause::Typed)}
                               << "300.0 nA from 0 s, 600.0 nA from 18.00 s (typed)";
        QTest::newRow("nothing typed") << std::vector{change(0, 3e-7, Cause::Start)} << "";
        // The start is a Level change, not Constant, so the text stays empty even though a current
        // was typed later.
        QTest::newRow("program") << std::vector{change(0, 3e-7, Cause::Start, AppliedChange::Kind::Level),
                                                change(5, 6e-7, Cause::Typed)}
                                 << "";
        std::vector<AppliedChange> many{change(0, 1e-7, Cause::Start)};
        QStringList parts{QStringLiteral("100.0 nA from 0 s")};
        // Builds 14 entries, the start plus 13 typed changes. Only the start and the first 11
        // typed ones (i < 12) are written out, and the last two become "+2 more".
        for (int i = 1; i < 14; ++i) {
            many.push_back(change(i, 1e-7, Cause::Typed));
            if (i < 12)
                parts << QStringLiteral("100.0 nA from %1 s (typed)").arg(double(i), 0, 'f', i < 10 ? 3 : 2);
        }
        QTest::newRow("many") << many << parts.join(QStringLiteral(", ")) + ", +2 more";
    }
    void typedCurrentsText()
    {
        QFETCH(std::vector<AppliedChange>, record);
        QFETCH(QString, text);
        QCOMPARE(::typedCurrentsText(record), text);
    }

    void siText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("Sand product") << 6.3246e-7 << "A·s½" << "632.5 nA·s½";
        // 999.96 rounded to four digits is 1000.0, so the value moves up to the next prefix: 1.000
        // uS.
        QTest::newRow("rounds into the next prefix") << 999.96e-9 << "S" << "1.000 uS";
        QTest::newRow("just below") << 999.94e-9 << "S" << "999.9 nS";
        QTest::newRow("one") << 1.0 << "S" << "1.000 S";
        QTest::newRow("negative milli") << -2.5e-3 << "S" << "-2.500 mS";
        QTest::newRow("pico") << 4.2e-12 << "S" << "4.200 pS";
        // 12.345 kS lies exactly halfway and rounds to the even last digit: 12.34.
        QTest::newRow("kilo, half to even") << 12345.0 << "S" << "12.34 kS";
        QTest::newRow("zero") << 0.0 << "S" << "0 S";
        QTest::newRow("not a number") << qQNaN() << "S" << "—";
        QTest::newRow("infinite") << qInf() << "S" << "—";
    }
    void siText()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QString, text);
        QCOMPARE(::siText(value, unit), text);
    }

    // The panel texts of each analysis choice on one small curve: a plateau
    // at 0.2 V, a step to 0.4 V at 6 s, 1 uA.
    void panelTexts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("curve");
        QTest::addColumn<QString>("point");
        QTest::newRow("slope") << analysis::SlopeAnalysis << "τ 6.05 ± 0.11 s (steepest), iτ½ 2.460 uA·s½ anodic"
                               << "dE/dt 0 mV/s";
        QTest::newRow("conductance") << analysis::ConductanceAnalysis << "Mean G 3.771 uS" // 61 points at 5 uS, 59 at 2.5 uS
                                     << "G 5.000 uS";
        // The graph's G is taken from the rest potential (here the first
        // point, 0.2 V): the plateau has none (nor the point picked on it),
        // the step 1 uA / 0.2 V.
        QTest::newRow("conductance graph") << analysis::ConductanceGraph << "G 5.000 uS … 5.000 uS"
                                           << "G —";
        QTest::newRow("other") << 3 << "" << "";
    }
    void panelTexts()
    {
        QFETCH(int, mode);
        QFETCH(QString, curve);
        QFETCH(QString, point);
        std::vector<DataPoint> points;
        for (int i = 0; i < 120; ++i)
            points.push_back({i * 0.1, 1e-6, i * 0.1 < 6.05 ? 0.2 : 0.4});
        CurveSnapshot view = plainCurve(points, 0, 12);
        // With this factor and unit, the point read-out gives dE/dt in mV/s.
        view.axes.potFactor = 1e-3;
        view.potUnit = QStringLiteral("mV");
        QCOMPARE(curveAnalysisText(mode, view), curve);
        // Index 10 lies on the plateau: 1 uA / 0.2 V = 5 uS, and its slope is 0.
        QCOMPARE(pointAnalysisText(mode, view, 10), point);
        // Index 120 is one past the last point (119), so there is no read-out.
        QCOMPARE(pointAnalysisText(mode, view, 120), QString());
        CurveSnapshot none = view;
        // A curve without points gives no curve text in any mode.
        none.points = {};
        QCOMPARE(curveAnalysisText(mode, none), QString());
    }

    void panelTextsWithoutResult()
    {
        // All 50 points sit at 0 V, so no point has a G, and the flat potential holds no
        // transition.
        const std::vector<DataPoint> flat(50, DataPoint{0, 1e-6, 0});
        std::vector<DataPoint> points = flat;
        for (int i = 0; i < 50; ++i)
            points[size_t(i)].time = i;
        const CurveSnapshot view = plainCurve(points, 0, 49);
        QCOMPARE(curveAnalysisText(analysis::SlopeAnalysis, view), QStringLiteral("No transition"));
        QCOMPARE(curveAnalysisText(analysis::ConductanceAnalysis, view), QStringLiteral("Mean G —"));
        QCOMPARE(curveAnalysisText(analysis::ConductanceGraph, view), QStringLiteral("G —"));
        QCOMPARE(pointAnalysisText(analysis::ConductanceAnalysis, view, 3), QStringLiteral("G —"));
        // An axis from 0 to 3 keeps only four points, which is too few for the slope analysis.
        const CurveSnapshot few = plainCurve(points, 0, 3);
        QCOMPARE(curveAnalysisText(analysis::SlopeAnalysis, few), QStringLiteral("Too few points"));
    }
};

STEPVANE_TEST(ConductanceTest)
#include "conductance_test.moc"
