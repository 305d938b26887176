#include "testmain.h"

#include "analysis/analysistext.h"
#include "analysis/conductancecurve.h"
#include "analysis/transitionoverlay.h"
#include "support/plaincurve.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

using Values = std::vector<double>;
Q_DECLARE_METATYPE(std::vector<DataPoint>)
Q_DECLARE_METATYPE(Values)

class ConductanceCurveTest : public QObject {
    Q_OBJECT
private slots:
    // G = I / (E − E_rest) worked out by hand. E_rest is the mean of the
    // points without current before (0.11 V, later 0.31 V); points without
    // current and the point where E equals E_rest have no G.
    void values_data()
    {
        QTest::addColumn<std::vector<DataPoint>>("points");
        QTest::addColumn<Values>("expected");
        const double nan = qQNaN();
        QTest::newRow("rest, current, open circuit, current")
            << std::vector<DataPoint>{{0, 0, 0.10},    {1, 0, 0.12},    {2, 1e-6, 0.11}, {3, 1e-6, 0.21},
                                       {4, 2e-6, 0.51}, {5, 0, 0.30},    {6, 0, 0.32},    {7, 1e-6, 0.41},
                                       {8, -1e-6, 0.21}}
            << Values{nan, nan, nan, 1e-6 / 0.10, 2e-6 / 0.40, nan, nan, 1e-6 / 0.10, -1e-6 / -0.10};
        // Current from the first point: that point stands for the rest.
        QTest::newRow("current from the start")
            << std::vector<DataPoint>{{0, 1e-6, 0.2}, {1, 1e-6, 0.3}, {2, 1e-6, 0.7}}
            << Values{nan, 1e-6 / 0.1, 1e-6 / 0.5};
        QTest::newRow("at rest throughout")
            << std::vector<DataPoint>{{0, 0, 0.2}, {1, 0, 0.3}} << Values{nan, nan};
    }
    void values()
    {
        QFETCH(std::vector<DataPoint>, points);
        QFETCH(Values, expected);
        const CurveSnapshot view = plainCurve(points, 0, points.back().time);
        const ValueCurve g = conductanceCurve(view);
        QCOMPARE(g.values.size(), expected.size());
        // The window's analysis draws this curve and gives its range.
        const CurveAnalysis shown = analyseCurve(analysis::ConductanceGraph, view, {}, TransitionMethod::Steepest);
        QCOMPARE(shown.conductance.times, g.times);
        QCOMPARE(shown.text, curveAnalysisText(analysis::ConductanceGraph, view));
        QVERIFY(shown.construction.empty());
        // A picked point reads the value the graph draws there, with the
        // window's pick context or without.
        const PickContext context = pickContext(analysis::ConductanceGraph, view);
        for (qsizetype i = 0; i < qsizetype(expected.size()); ++i) {
            const QString drawn = QStringLiteral("G ") + siText(g.values[std::size_t(i)], QStringLiteral("S"));
            QCOMPARE(pointAnalysisText(analysis::ConductanceGraph, view, i, &context), drawn);
            QCOMPARE(pointAnalysisText(analysis::ConductanceGraph, view, i), drawn);
        }
        double min = qInf(), max = -qInf();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(g.times[i], points[i].time);
            if (std::isnan(expected[i])) {
                QVERIFY2(std::isnan(g.values[i]), qPrintable(QString::number(i)));
                continue;
            }
            QVERIFY2(std::fabs(g.values[i] - expected[i]) < 1e-9 * std::fabs(expected[i]),
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(g.values[i])));
            min = std::min(min, expected[i]);
            max = std::max(max, expected[i]);
        }
        if (std::isinf(min)) {
            QCOMPARE(g.minText, QStringLiteral("—"));
            QCOMPARE(g.maxText, QStringLiteral("—"));
        } else {
            QVERIFY(std::fabs(g.min - min) < 1e-9 * std::fabs(min));
            QVERIFY(std::fabs(g.max - max) < 1e-9 * std::fabs(max));
            QVERIFY2(g.maxText.endsWith(QStringLiteral("S")), qPrintable(g.maxText));
        }
    }

    // The double layer's charging at the start of a run gives G far above
    // the rest of the curve: the scale is then logarithmic and says so, so
    // that the transition takes a good part of the plot's height instead of
    // lying in its lowest few per cent.
    void chargingAtTheStartTakesALogScale()
    {
        std::vector<DataPoint> points{{0, 1e-7, 0.020}};
        for (int k = 1; k <= 600; ++k) {
            const double t = k * 0.1;
            // Charging (1 uF) over the first second, a plateau, the transition at 40 s.
            const double e = 0.020 + std::min(t * 0.1, 0.040) + (t > 40 ? 0.100 * std::min(1.0, t - 40) : 0.0);
            points.push_back({t, 1e-7, e});
        }
        const CurveSnapshot view = plainCurve(points, 0, 60);
        const ValueCurve g = conductanceCurve(view);
        QVERIFY(g.logarithmic);
        QVERIFY(g.max > 10 * g.min);
        const double before = g.fraction(1e-7 / 0.040), after = g.fraction(1e-7 / 0.140);
        QVERIFY2(before - after > 0.2, qPrintable(QStringLiteral("%1 .. %2").arg(after).arg(before)));
        QCOMPARE(g.footText(), g.minText + QStringLiteral(" (log scale)"));
        QVERIFY(curveAnalysisText(analysis::ConductanceGraph, view).endsWith(QStringLiteral(", log scale")));
        // Values the scale cannot show lift the pen.
        QVERIFY(std::isnan(g.fraction(0)) && std::isnan(g.fraction(-1e-6)));
        // A reversed current: the potential crosses the rest potential, where
        // G runs off to both infinities; the scale keeps to the bulk of the
        // values above 0.
        std::vector<DataPoint> reversed = points;
        for (int k = 1; k <= 60; ++k) {
            const double t = 60 + k * 0.1;
            reversed.push_back({t, -1e-7, 0.160 - 0.003 * k});
        }
        const ValueCurve r = conductanceCurve(plainCurve(reversed, 0, 66));
        QVERIFY(r.min > 7e-7 && r.max < 1e-5);
        // Within a decade it stays linear.
        const std::vector<DataPoint> flat{{0, 1e-6, 0.1}, {1, 1e-6, 0.3}, {2, 1e-6, 0.6}};
        QVERIFY(!conductanceCurve(plainCurve(flat, 0, 2)).logarithmic);
    }

    // Only the points on the time axis are drawn, but the rest potential
    // comes from the start of the run.
    void restFromBeforeTheAxis()
    {
        const std::vector<DataPoint> points{{0, 0, 0.1}, {1, 1e-6, 0.3}, {2, 1e-6, 0.6}};
        const ValueCurve g = conductanceCurve(plainCurve(points, 1.5, 2));
        QCOMPARE(g.times, std::vector<double>{2});
        QVERIFY(std::fabs(g.values[0] - 1e-6 / 0.5) < 1e-15);
        QVERIFY(conductanceCurve(plainCurve(points, 5, 6)).empty());
    }

    // The construction of each method from one hand-made transition.
    void transitionConstruction_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<Values>("lineEnds"); // from, to of each line
        QTest::newRow("steepest") << int(TransitionMethod::Steepest) << Values{};
        QTest::newRow("tangents") << int(TransitionMethod::Tangents) << Values{10, 38, 38, 44};
        QTest::newRow("half height") << int(TransitionMethod::HalfHeight) << Values{10, 40, 40, 60};
    }
    void transitionConstruction()
    {
        QFETCH(int, method);
        QFETCH(Values, lineEnds);
        Transition t;
        t.time = 40;
        t.potential = 0.2;
        t.steepestTime = 41;
        t.tangent = {0.1, -3.7};
        t.tangentSpan = {39, 44};
        t.plateauBefore = {0.001, 0.05};
        t.plateauBeforeSpan = {10, 30};
        t.plateauAfter = {0.001, 0.4};
        t.plateauAfterSpan = {50, 60};
        t.footTime = 38;
        TransitionAnalysis a;
        a.outcome = TransitionOutcome::Found;
        a.method = TransitionMethod(method);
        a.transitions = {t};
        const TransitionOverlay o = transitionOverlay(a);
        QCOMPARE(o.markers.size(), std::size_t(1));
        QCOMPARE(o.markers[0].time, 40.0);
        QCOMPARE(o.markers[0].potential, 0.2);
        QCOMPARE(o.lines.size(), lineEnds.size() / 2);
        for (std::size_t i = 0; i < o.lines.size(); ++i) {
            QCOMPARE(o.lines[i].from, lineEnds[2 * i]);
            QCOMPARE(o.lines[i].to, lineEnds[2 * i + 1]);
        }
        a.outcome = TransitionOutcome::StillRising;
        QVERIFY(transitionOverlay(a).empty());
    }
};

STEPVANE_TEST(ConductanceCurveTest)
#include "conductancecurve_test.moc"
