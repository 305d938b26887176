#include "testmain.h"

#include "analysis/analysistext.h"
#include "analysis/transitiontime.h"
#include "analysis/transitionuncertainty.h"
#include "core/dampedcheckpoints.h"
#include "support/chronopotentiogram.h"
#include "support/plaincurve.h"

#include <QTest>
#include <cmath>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(TransitionMethod)

namespace {

// A chronopotentiogram of a reversible couple (Nernst form, n = 1, 25 °C,
// bulk ratio ρ) with Sand's transition at τ, where the potential climbs to
// the background process 0.3 V above E0; Gaussian noise σ (V), seeded.
std::vector<DataPoint> sandPoints(double tau, double period, double duration, double noise,
                                  double current)
{
    constexpr double RtOverF = 0.025693; // V
    constexpr double Rho = 0.02;
    constexpr double Limit = 0.3;
    const double sign = current < 0 ? -1.0 : 1.0;
    std::mt19937 rng(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<DataPoint> points;
    for (int i = 0; i * period < duration; ++i) {
        const double t = i * period;
        const double u = std::sqrt(t / tau);
        const double e = u < 1 ? std::min(Limit, RtOverF * std::log((Rho + u) / (1 - u))) : Limit;
        points.push_back({t, current, sign * e + noise * gauss(rng)});
    }
    return points;
}

CurveSnapshot viewOf(const std::vector<DataPoint>& points, double timeMin, double timeMax)
{
    return plainCurve(points, timeMin, timeMax);
}

double methodTime(const Transition& t, TransitionMethod m)
{
    switch (m) {
    case TransitionMethod::Steepest: return t.steepestTime;
    case TransitionMethod::Tangents: return t.footTime;
    case TransitionMethod::HalfHeight: return t.halfHeightTime;
    }
    return 0;
}

// A rounded reversible Sand wave at 600 s as a real cell gives it: the
// background process 0.5 V, corners rounded over 5 mV, 50 mV ohmic drop,
// 2 s RC start, 1 mV noise, one point a second.
synthetic::Curve roundedWave()
{
    synthetic::Curve c;
    c.waves = {synthetic::Wave{600, 0.1, synthetic::RtOverF, true}};
    c.limit = 0.5;
    c.rounding = 0.005;
    c.ohmic = 0.05;
    c.rc = 2;
    c.noise = 0.001;
    c.period = 0.5;
    c.duration = 900;
    return c;
}

} // namespace

// Times within `tolerance` (s), with the values in the message.
#define VERIFY_NEAR(actual, expected, tolerance)                                                                    \
    QVERIFY2(std::fabs((actual) - (expected)) <= (tolerance),                                                       \
             qPrintable(QStringLiteral("%1 is not within %2 of %3").arg(actual, 0, 'g', 10).arg(tolerance).arg(expected)))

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
        const TransitionAnalysis r = findTransitions(viewOf(points, timeMin, timeMax));
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        QCOMPARE(r.transitions.size(), std::size_t(1));
        const Transition& t = *r.first();
        VERIFY_NEAR(t.time, tau, 0.01 * tau);
        QCOMPARE(t.current, current);
        QCOMPARE(t.sandProduct, current * std::sqrt(t.time));
        QVERIFY(t.tangent.slope * current > 0); // a rise for an oxidation, a fall for a reduction
    }

    // The transition is the steepest rise after the plateau, also when the
    // start of the run is steeper (double-layer charging, ohmic step).
    void steepStartIsNotTheTransition()
    {
        auto points = sandPoints(40.0, 0.1, 100.0, 0.0, 1e-6);
        for (int i = 0; i < 10; ++i)
            points[size_t(i)].potential -= 0.5 * std::exp(-i / 2.0);
        const TransitionAnalysis r = findTransitions(viewOf(points, 0, 100));
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        VERIFY_NEAR(r.first()->time, 40.0, 0.4);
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
        std::vector<DataPoint> points;
        const double period = 100.0 / std::max(count, 1);
        for (int i = 0; i < count; ++i)
            points.push_back({i * period, 1e-6, 0.1 + slope * i * period + (noise > 0 ? gauss(rng) : 0.0)});
        QCOMPARE(int(findTransitions(viewOf(points, 0, 100)).outcome), outcome);
    }

    // Single points far off the curve (converter glitches, every 15 s) rise
    // and fall back: no transition, on a plateau and on a Sand curve; one
    // more glitch, up or down, within the rise itself neither hides the
    // transition nor moves it.
    void glitchesAreNoTransitions_data()
    {
        QTest::addColumn<bool>("sand");
        QTest::addColumn<int>("inRise"); // index of a glitch within the rise, -1 none
        QTest::addColumn<double>("size");
        QTest::newRow("plateau") << false << -1 << 0.0;
        QTest::newRow("Sand curve, τ 40 s") << true << -1 << 0.0;
        QTest::newRow("Sand curve, glitch up at 39.9 s") << true << 399 << 0.5;
        QTest::newRow("Sand curve, glitch down at 39.9 s") << true << 399 << -0.5;
        QTest::newRow("Sand curve, glitch down at 40.0 s") << true << 400 << -0.3;
    }
    void glitchesAreNoTransitions()
    {
        QFETCH(bool, sand);
        QFETCH(int, inRise);
        QFETCH(double, size);
        std::vector<DataPoint> points = sand ? sandPoints(40.0, 0.1, 100.0, 0.002, 1e-6)
                                              : std::vector<DataPoint>(1000, DataPoint{0, 1e-6, 0.1});
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].time = double(i) * 0.1;
            if (i % 150 == 20)
                points[i].potential += 0.5;
        }
        if (inRise >= 0)
            points[std::size_t(inRise)].potential += size;
        const TransitionAnalysis r = findTransitions(viewOf(points, 0, 100));
        QCOMPARE(r.transitions.size(), std::size_t(sand ? 1 : 0));
        if (sand)
            VERIFY_NEAR(r.first()->time, 40.0, 0.4);
    }

    // A slope that is largest at the end of the axis has not shown a
    // transition: a run stopped 20 s before its Sand time, a drift that
    // keeps accelerating, and a zoom that ends within a rise.
    void stillRisingIsNoTransition_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<double>("timeMax");
        QTest::newRow("stopped at 580 s, τ 600 s") << 0 << 580.0;
        QTest::newRow("stopped at 580 s, axis to 1000 s") << 0 << 1000.0;
        QTest::newRow("exponential drift") << 1 << 1000.0;
        QTest::newRow("zoom ending on the rise") << 2 << 599.5;
    }
    void stillRisingIsNoTransition()
    {
        QFETCH(int, shape);
        QFETCH(double, timeMax);
        std::vector<DataPoint> points;
        if (shape == 1) {
            std::mt19937 rng(5);
            std::normal_distribution<double> gauss(0.0, 0.001);
            for (int i = 0; i < 2000; ++i)
                points.push_back({i * 0.5, 1e-6, 0.1 + 0.001 * std::exp(i * 0.5 / 150) + gauss(rng)});
        } else {
            synthetic::Curve c = roundedWave();
            c.period = 0.1;
            c.duration = shape == 0 ? 580 : 900;
            points = c.points();
        }
        const CurveSnapshot view = viewOf(points, 0, timeMax);
        const TransitionAnalysis r = findTransitions(view);
        QCOMPARE(r.outcome, TransitionOutcome::StillRising);
        QVERIFY(r.transitions.empty());
        QCOMPARE(transitionText(r, view), QStringLiteral("No transition: still rising at the end of the axis"));
    }

    // The same curve gives the same τ on any time axis that holds its whole
    // rise and at any display damping (time constants 0, 1 and 5 s), by
    // each method: within 0.1 % of τ. A slow cell (τ 600 s, a point every
    // 0.5 s) and a fast one (τ 2 s, a point every ms, 5 mV noise).
    void sameTauOnEveryAxisAndDamping_data()
    {
        QTest::addColumn<TransitionMethod>("method");
        QTest::addColumn<bool>("fast");
        for (bool fast : {false, true}) {
            const char* cell = fast ? "τ 2 s" : "τ 600 s";
            QTest::addRow("steepest, %s", cell) << TransitionMethod::Steepest << fast;
            QTest::addRow("tangents, %s", cell) << TransitionMethod::Tangents << fast;
            QTest::addRow("half height, %s", cell) << TransitionMethod::HalfHeight << fast;
        }
    }
    void sameTauOnEveryAxisAndDamping()
    {
        QFETCH(TransitionMethod, method);
        QFETCH(bool, fast);
        synthetic::Curve c = roundedWave();
        if (fast) {
            c.waves = {synthetic::Wave{2, 0.1, synthetic::RtOverF, true}};
            c.rc = 0.01;
            c.noise = 0.005;
            c.period = 0.001;
            c.duration = 5;
        }
        const double sand = c.waves[0].tau;
        const auto points = c.points();
        CurveSnapshot view = viewOf(points, 0, c.duration);
        const TransitionAnalysis reference = findTransitions(view, method);
        QCOMPARE(reference.outcome, TransitionOutcome::Found);
        QCOMPARE(reference.transitions.size(), std::size_t(1));
        const double tau = reference.first()->time;
        VERIFY_NEAR(tau, sand, 0.01 * sand);
        for (auto [from, to] : {std::pair{0.0, 1.335}, {0.0, 50.0}, {0.667, 1.333}, {0.95, 1.17}}) {
            for (double constant : {0.0, 1.0, 5.0}) {
                view.axes.timeMin = from * sand;
                view.axes.timeMax = to * sand;
                view.damping = DampingWeights::of(constant > 0 ? std::exp(-c.period / constant) : 0.0);
                const TransitionAnalysis r = findTransitions(view, method);
                QCOMPARE(r.outcome, TransitionOutcome::Found);
                QCOMPARE(r.transitions.size(), std::size_t(1));
                VERIFY_NEAR(r.first()->time, tau, 0.001 * tau);
            }
        }
    }

    // Two species: both transitions, in time order, each with its τ from
    // the start of the current, its current and i·τ½; the panel shows the first.
    void twoSpeciesListBoth_data()
    {
        QTest::addColumn<double>("current");
        QTest::newRow("oxidation") << 2e-7;
        QTest::newRow("reduction") << -2e-7;
    }
    void twoSpeciesListBoth()
    {
        QFETCH(double, current);
        synthetic::Curve c;
        c.waves = {synthetic::Wave{600, 0.1, synthetic::RtOverF, true},
                   synthetic::Wave{1350, 0.35, synthetic::RtOverF, true}};
        c.limit = 0.7;
        c.rounding = 0.003;
        c.ohmic = 0.02;
        c.rc = 2;
        c.noise = 0.001;
        c.current = current;
        c.period = 1;
        c.duration = 1600;
        const auto points = c.points();
        const CurveSnapshot view = viewOf(points, 0, 1600);
        const TransitionAnalysis r = findTransitions(view, TransitionMethod::Steepest);
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        QCOMPARE(r.transitions.size(), std::size_t(2));
        VERIFY_NEAR(r.transitions[0].time, 600.0, 2.0); // two periods
        VERIFY_NEAR(r.transitions[1].time, 1350.0, 2.0);
        for (const Transition& t : r.transitions) {
            QCOMPARE(t.current, current);
            QCOMPARE(t.sandProduct, current * std::sqrt(t.time));
        }
        const QString text = transitionText(r, view);
        QVERIFY2(text.startsWith(QStringLiteral("τ 600")) || text.startsWith(QStringLiteral("τ 599")), qPrintable(text));
        QVERIFY2(text.endsWith(current < 0 ? QStringLiteral("cathodic, +1 more") : QStringLiteral("anodic, +1 more")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1Char('-')), qPrintable(text)); // no unexplained negative product
        // The whole result lists both, then the first wave's diagnostics:
        // E(τ/4) is E½ (±0.1 V) and n is 1 (RT/F).
        const QStringList details = transitionDetails(r, view).split(QLatin1Char('\n'));
        QCOMPARE(details.size(), 4);
        QCOMPARE(details[0], QStringLiteral("Transition times (steepest), from the start of the current:"));
        QVERIFY2(details[1].startsWith(QStringLiteral("1. τ 600 s")) || details[1].startsWith(QStringLiteral("1. τ 599")),
                 qPrintable(details[1]));
        QVERIFY2(details[2].startsWith(QStringLiteral("2. τ 13")), qPrintable(details[2]));
        QVERIFY2(details[2].endsWith(current < 0 ? QStringLiteral("cathodic") : QStringLiteral("anodic")),
                 qPrintable(details[2]));
        QVERIFY2(details[3].startsWith(QStringLiteral("First wave: E(τ/4) ") + (current < 0 ? "-0.1" : "0.1")),
                 qPrintable(details[3]));
        QVERIFY2(details[3].contains(QStringLiteral(", n 1.0")) || details[3].contains(QStringLiteral(", n 0.9")),
                 qPrintable(details[3]));
        // The window's result of a run without a program: the same texts
        // from one search, and a marker for each transition.
        const CurveAnalysis shown = analyseCurve(analysis::SlopeAnalysis, view, {}, TransitionMethod::Steepest);
        const TransitionAnalysis withU = findTransitionsWithUncertainty(view, TransitionMethod::Steepest);
        QCOMPARE(shown.text, transitionText(withU, view));
        QCOMPARE(shown.details, transitionDetails(withU, view));
        QCOMPARE(shown.construction.markers.size(), std::size_t(2));
        QCOMPARE(shown.construction.markers[1].time, r.transitions[1].time);
        // A zoom onto the second wave finds it alone, at the same τ.
        const TransitionAnalysis second = findTransitions(viewOf(points, 900, 1600));
        QCOMPARE(second.transitions.size(), std::size_t(1));
        VERIFY_NEAR(second.first()->time, r.transitions[1].time, 0.001 * 1350);
    }

    // Each method on a rise whose answer is known: flat plateaus at 0.1 V and
    // 0.4 V joined by a half cosine over 50..54 s. The steepest point and the
    // half height are at 52 s; the tangent at 52 s (slope 0.3π/8 V/s) meets
    // the plateau at 52 − 4/π s.
    void methodsOnAKnownRise_data()
    {
        QTest::addColumn<TransitionMethod>("method");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("steepest") << TransitionMethod::Steepest << 52.0 << 0.01;
        QTest::newRow("tangents") << TransitionMethod::Tangents << 52.0 - 4 / M_PI << 0.02;
        QTest::newRow("half height") << TransitionMethod::HalfHeight << 52.0 << 0.01;
    }
    void methodsOnAKnownRise()
    {
        QFETCH(TransitionMethod, method);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        std::vector<DataPoint> points;
        for (int i = 0; i < 10000; ++i) {
            const double t = i * 0.01;
            const double x = std::clamp((t - 50) / 4, 0.0, 1.0);
            points.push_back({t, 1e-6, 0.1 + 0.3 * (1 - std::cos(M_PI * x)) / 2});
        }
        const TransitionAnalysis r = findTransitions(viewOf(points, 0, 100), method);
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        QCOMPARE(r.transitions.size(), std::size_t(1));
        const Transition& t = *r.first();
        VERIFY_NEAR(t.time, expected, tolerance);
        VERIFY_NEAR(t.plateauBefore.at(t.time), 0.1, 1e-9);
        VERIFY_NEAR(t.plateauAfter.at(t.time), 0.4, 1e-9);
        VERIFY_NEAR(t.tangent.slope, 0.3 * M_PI / 8, 0.01 * 0.3 * M_PI / 8);
        QCOMPARE(t.time, methodTime(t, method));
        VERIFY_NEAR(t.potential, method == TransitionMethod::Tangents ? 0.1 : 0.25, 0.002);
    }

    // The tangent construction by hand on a rounded curve: a plateau
    // 0.1 V + 0.5 mV/s · t, a straight rise of 50 mV/s from it at 50 s, a
    // plateau at 0.45 V, the corners rounded over 3 mV. By hand the
    // plateau line and the straight rise meet at 50 s; the steepest point
    // lies within the straight part, after the foot.
    void tangentsByHandOnARoundedCurve()
    {
        std::mt19937 rng(9);
        std::normal_distribution<double> gauss(0.0, 0.0005);
        std::vector<DataPoint> points;
        const double s = 0.003;
        for (int i = 0; i < 5000; ++i) {
            const double t = i * 0.02;
            const double plateau = 0.1 + 0.0005 * t, rise = 0.125 + 0.05 * (t - 50);
            const double up = std::max(plateau, rise) + s * std::log1p(std::exp(-std::fabs(plateau - rise) / s));
            const double e = std::min(up, 0.45) - s * std::log1p(std::exp(-std::fabs(up - 0.45) / s));
            points.push_back({t, 1e-6, e + gauss(rng)});
        }
        const TransitionAnalysis r = findTransitions(viewOf(points, 0, 100), TransitionMethod::Tangents);
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        const Transition& t = *r.first();
        VERIFY_NEAR(t.time, 50.0, 0.05);
        VERIFY_NEAR(t.potential, 0.125, 0.002);
        VERIFY_NEAR(t.plateauBefore.slope, 0.0005, 0.0002);
        VERIFY_NEAR(t.tangent.slope, 0.05, 0.001);
        QVERIFY(t.plateauBeforeSpan.to < t.rise.from);
        QVERIFY(t.steepestTime > 50.2 && t.steepestTime < 56.3);
    }

    // The diagnostics of a clean Sand wave, by its closed form: E(τ/4) is E½
    // for a reversible couple; the fitted slopes give n and αn.
    void waveDiagnostics_data()
    {
        QTest::addColumn<bool>("reversible");
        QTest::addColumn<double>("electrons"); // n or αn
        QTest::addColumn<double>("current");
        QTest::newRow("reversible, n = 1") << true << 1.0 << 1e-6;
        QTest::newRow("reversible, n = 2") << true << 2.0 << 1e-6;
        QTest::newRow("reversible, n = 1, reduction") << true << 1.0 << -1e-6;
        QTest::newRow("irreversible, αn = 0.5") << false << 0.5 << 1e-6;
        QTest::newRow("irreversible, αn = 0.5, reduction") << false << 0.5 << -1e-6;
    }
    void waveDiagnostics()
    {
        QFETCH(bool, reversible);
        QFETCH(double, electrons);
        QFETCH(double, current);
        synthetic::Curve c;
        c.waves = {synthetic::Wave{40, 0.2, synthetic::RtOverF / electrons, reversible}};
        c.limit = 0.6;
        c.rounding = 0.0005;
        c.current = current;
        c.period = 0.01;
        c.duration = 60;
        const auto points = c.points();
        const TransitionAnalysis r = findTransitions(viewOf(points, 0, 60));
        QCOMPARE(r.outcome, TransitionOutcome::Found);
        VERIFY_NEAR(r.first()->time, 40.0, 0.1);
        const WaveDiagnostics& d = r.diagnostics;
        QVERIFY(d.valid);
        VERIFY_NEAR(d.quarterTime, r.first()->time / 4, 1e-12);
        VERIFY_NEAR(d.fitted.from, 0.1 * r.first()->time, 1e-12);
        if (reversible) {
            VERIFY_NEAR(d.quarterPotential, current < 0 ? -0.2 : 0.2, 0.001);
            VERIFY_NEAR(d.n, electrons, 0.03 * electrons);
        } else {
            VERIFY_NEAR(d.alphaN, electrons, 0.03 * electrons);
        }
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
        std::vector<DataPoint> points;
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
        std::vector<DataPoint> points;
        for (int i = 0; i < 100; ++i)
            points.push_back({i * 0.25, 1e-6, -0.2 + slope * i * 0.25});
        const double s = slopeAt(viewOf(points, 0, 25), index, 5);
        QVERIFY2(std::fabs(s - slope) < 1e-9 * std::fabs(slope), qPrintable(QString::number(s)));
    }

    void slopeAtOutsideStore()
    {
        std::vector<DataPoint> points{{0, 0, 0}, {1, 0, 1}};
        QVERIFY(std::isnan(slopeAt(viewOf(points, 0, 1), 2, 2)));
        QVERIFY(std::isnan(slopeAt(viewOf(points, 0, 1), -1, 2)));
        std::vector<DataPoint> one{{0, 0, 0}};
        QVERIFY(std::isnan(slopeAt(viewOf(one, 0, 1), 0, 2))); // no time span
    }

    // The slope at a picked point from the checkpoints of the damped curve
    // is exactly the slope from the filter run from point 0, at the first
    // point, on either side of a checkpoint and at the last point; the
    // checkpoints of another damping are not used.
    void pickedSlopeFromCheckpoints()
    {
        std::mt19937 rng(4);
        std::normal_distribution<double> gauss(0.0, 0.01);
        std::vector<DataPoint> points;
        for (int i = 0; i < 5000; ++i)
            points.push_back({i * 0.1, 1e-6, 0.1 + 0.2 * std::tanh((i - 2600) / 80.0) + gauss(rng)});
        CurveSnapshot view = viewOf(points, 0, 500);
        view.damping = DampingWeights::of(0.95);
        const DampedCheckpoints checkpoints(view.points, view.damping);
        const qsizetype spacing = DampedCheckpoints::Spacing;
        for (qsizetype index : {qsizetype(0), qsizetype(3), spacing - 1, spacing, spacing + 1, 2 * spacing + 17,
                                qsizetype(4999)}) {
            QCOMPARE(slopeAt(view, index, 7, &checkpoints), slopeAt(view, index, 7));
            const PickContext context = pickContext(analysis::SlopeAnalysis, view);
            QCOMPARE(pointAnalysisText(analysis::SlopeAnalysis, view, index, &context),
                     pointAnalysisText(analysis::SlopeAnalysis, view, index));
        }
        std::vector<double> all(points.size()), part(std::size_t(3 * spacing));
        dampedPotentials(points.data(), qsizetype(points.size()), 0.95, 0.05, all.data());
        checkpoints.damped(view.points, 5, 5 + 3 * spacing, part.data());
        for (std::size_t i = 0; i < part.size(); ++i)
            QCOMPARE(part[i], all[i + 5]);
        QVERIFY(!checkpoints.matches(view.points, DampingWeights::of(0.9)));
        QVERIFY(!checkpoints.matches(view.points.first(100), view.damping));
    }
};

STEPVANE_TEST(TransitionTimeTest)
#include "transitiontime_test.moc"
