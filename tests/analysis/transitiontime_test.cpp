#include "testmain.h"

#include "analysis/transitiontime.h"
#include "support/plaincurve.h"

#include <QTest>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A chronopotentiogram of a reversible couple (Nernst form, n = 1, 25 °C,
// bulk ratio ρ) with Sand's transition at τ, where the potential climbs to
// the background process 0.3 V above E0; Gaussian noise σ (V), seeded.
std::vector<TDataPoint> sandPoints(double tau, double period, double duration, double noise,
                                  double current)
{
    constexpr double RtOverF = 0.025693; // V
    constexpr double Rho = 0.02;
    constexpr double Limit = 0.3;
    const double sign = current < 0 ? -1.0 : 1.0;
    std::mt19937 rng(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<TDataPoint> points;
    for (int i = 0; i * period < duration; ++i) {
        const double t = i * period;
        const double u = std::sqrt(t / tau);
        const double e = u < 1 ? std::min(Limit, RtOverF * std::log((Rho + u) / (1 - u))) : Limit;
        points.push_back({t, current, sign * e + noise * gauss(rng)});
    }
    return points;
}

CurveSnapshot viewOf(const std::vector<TDataPoint>& points, double timeMin, double timeMax)
{
    return plainCurve(points, timeMin, timeMax);
}

} // namespace

class TransitionTimeTest : public QObject {
    Q_OBJECT
private slots:
    void sandCurve_data()
    {
        QTest::addColumn<double>("tau");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("noise");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("timeMin");
        QTest::addColumn<double>("timeMax");
        QTest::newRow("τ 20 s, clean") << 20.0 << 0.1 << 0.0 << 1e-6 << 0.0 << 100.0;
        QTest::newRow("τ 40 s, 2 mV") << 40.0 << 0.1 << 0.002 << 1e-6 << 0.0 << 100.0;
        QTest::newRow("τ 70 s, 10 mV") << 70.0 << 0.1 << 0.010 << 1e-6 << 0.0 << 100.0;
        // A short period: many noisy points, averaged by a wider window.
        QTest::newRow("τ 25 s, 1 ms, 40 mV") << 25.0 << 0.001 << 0.040 << 1e-6 << 0.0 << 100.0;
        QTest::newRow("reduction τ 30 s, 5 mV") << 30.0 << 0.1 << 0.005 << -1e-6 << 0.0 << 100.0;
        // A zoom onto the transition analyses only what the axis shows.
        QTest::newRow("zoomed 35..45 s, τ 40 s") << 40.0 << 0.1 << 0.002 << 1e-6 << 35.0 << 45.0;
    }
    void sandCurve()
    {
        QFETCH(double, tau);
        QFETCH(double, period);
        QFETCH(double, noise);
        QFETCH(double, current);
        QFETCH(double, timeMin);
        QFETCH(double, timeMax);
        const auto points = sandPoints(tau, period, 100.0, noise, current);
        const TransitionResult r = findTransition(viewOf(points, timeMin, timeMax));
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        QVERIFY2(std::fabs(r.time - tau) < 0.01 * tau, qPrintable(QString::number(r.time)));
        QCOMPARE(r.current, current);
        QCOMPARE(r.sandProduct, current * std::sqrt(r.time));
        QVERIFY(r.slope * current > 0); // a rise for an oxidation, a fall for a reduction
    }

    // The transition is the steepest rise after the plateau, also when the
    // start of the run is steeper (double-layer charging, ohmic step).
    void steepStartIsNotTheTransition()
    {
        auto points = sandPoints(40.0, 0.1, 100.0, 0.0, 1e-6);
        for (int i = 0; i < 10; ++i)
            points[size_t(i)].Potential -= 0.5 * std::exp(-i / 2.0);
        const TransitionResult r = findTransition(viewOf(points, 0, 100));
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        QVERIFY(std::fabs(r.time - 40.0) < 0.4);
    }

    // The damping of the display delays the curve, and the analysis follows
    // the damped curve the user sees: the steepest point moves later.
    void analysesTheDampedCurve()
    {
        const auto points = sandPoints(40.0, 0.1, 100.0, 0.0, 1e-6);
        CurveSnapshot view = viewOf(points, 0, 100);
        const double undamped = findTransition(view).time;
        view.damping = {0.9, 0.1}; // time constant about 1 s at 0.1 s
        const TransitionResult r = findTransition(view);
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        QVERIFY2(r.time > undamped + 0.2 && r.time < undamped + 2, qPrintable(QString::number(r.time)));
    }

    void noTransition_data()
    {
        QTest::addColumn<double>("slope");   // V/s
        QTest::addColumn<double>("noise");   // V
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("outcome");
        const int none = int(TransitionOutcome::NoTransition);
        QTest::newRow("flat") << 0.0 << 0.0 << 1000 << none;
        QTest::newRow("flat, noisy") << 0.0 << 0.005 << 1000 << none;
        QTest::newRow("flat, noisy, 100000 points") << 0.0 << 0.005 << 100000 << none;
        QTest::newRow("linear") << 0.002 << 0.0 << 1000 << none;
        QTest::newRow("linear, noisy") << 0.002 << 0.005 << 1000 << none;
        QTest::newRow("falling") << -0.002 << 0.0 << 1000 << none;
        QTest::newRow("6 points") << 0.0 << 0.0 << 6 << int(TransitionOutcome::TooFewPoints);
        QTest::newRow("no points") << 0.0 << 0.0 << 0 << int(TransitionOutcome::TooFewPoints);
    }
    void noTransition()
    {
        QFETCH(double, slope);
        QFETCH(double, noise);
        QFETCH(int, count);
        QFETCH(int, outcome);
        std::mt19937 rng(3);
        std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
        std::vector<TDataPoint> points;
        const double period = 100.0 / std::max(count, 1);
        for (int i = 0; i < count; ++i)
            points.push_back({i * period, 1e-6, 0.1 + slope * i * period + (noise > 0 ? gauss(rng) : 0.0)});
        QCOMPARE(int(findTransition(viewOf(points, 0, 100)).outcome), outcome);
    }

    void windowFollowsPointsOnAxis_data()
    {
        QTest::addColumn<qlonglong>("points");
        QTest::addColumn<int>("halfWidth");
        QTest::newRow("few") << 10LL << MinSlopeHalfWidth;
        QTest::newRow("1000") << 1000LL << 5;
        QTest::newRow("1000000") << 1000000LL << 5000;
    }
    void windowFollowsPointsOnAxis()
    {
        QFETCH(qlonglong, points);
        QFETCH(int, halfWidth);
        QCOMPARE(slopeHalfWidth(points), halfWidth);
    }

    void pointsOnTimeAxis()
    {
        std::vector<TDataPoint> points;
        for (int i = 0; i < 10; ++i)
            points.push_back({i * 1.0, 0, 0});
        IndexRange r = ::pointsOnTimeAxis(viewOf(points, 2.5, 6.0));
        QCOMPARE(r.first, 3);
        QCOMPARE(r.last, 7); // 6 s is on the axis
        r = ::pointsOnTimeAxis(viewOf(points, 6.0, 2.5)); // an axis running backwards
        QCOMPARE(r.size(), 4);
        QCOMPARE(::pointsOnTimeAxis(viewOf(points, 20, 30)).size(), 0);
    }

    void slopeAtStraightLine_data()
    {
        QTest::addColumn<double>("slope");
        QTest::addColumn<int>("index");
        QTest::newRow("middle") << 0.0125 << 50;
        QTest::newRow("first point") << 0.0125 << 0;
        QTest::newRow("last point") << 0.0125 << 99;
        QTest::newRow("falling") << -3.5 << 20;
    }
    void slopeAtStraightLine()
    {
        QFETCH(double, slope);
        QFETCH(int, index);
        std::vector<TDataPoint> points;
        for (int i = 0; i < 100; ++i)
            points.push_back({i * 0.25, 1e-6, -0.2 + slope * i * 0.25});
        const double s = slopeAt(viewOf(points, 0, 25), index, 5);
        QVERIFY2(std::fabs(s - slope) < 1e-9 * std::fabs(slope), qPrintable(QString::number(s)));
    }

    void slopeAtOutsideStore()
    {
        std::vector<TDataPoint> points{{0, 0, 0}, {1, 0, 1}};
        QVERIFY(std::isnan(slopeAt(viewOf(points, 0, 1), 2, 2)));
        QVERIFY(std::isnan(slopeAt(viewOf(points, 0, 1), -1, 2)));
        std::vector<TDataPoint> one{{0, 0, 0}};
        QVERIFY(std::isnan(slopeAt(viewOf(one, 0, 1), 0, 2))); // no time span
    }
};

STEPVANE_TEST(TransitionTimeTest)
#include "transitiontime_test.moc"
