#include "testmain.h"

#include "analysis/analysistext.h"
#include "analysis/sandplotfit.h"
#include "analysis/transitionuncertainty.h"
#include "support/chronopotentiogram.h"
#include "support/plaincurve.h"

#include <QTest>
#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(TransitionMethod)

namespace {

// One curve of the sweep: a Sand wave with known τ.
struct Case {
    synthetic::Curve curve;
    double tau = 0;
};

// The sweep: wave shapes (reversible n = 1 and 2, irreversible αn 0.5,
// a reduction, rounded corners) × points before τ × noise × seeds.
std::vector<Case> sweep()
{
    struct Shape {
        double slope;
        bool reversible;
        double rounding;
        double current;
    };
    const Shape shapes[] = {{synthetic::RtOverF, true, 0, 1e-6},
                            {synthetic::RtOverF / 2, true, 0.002, -2e-6},
                            {synthetic::RtOverF / 0.5, false, 0, 5e-7},
                            {synthetic::RtOverF / 2, true, 0.005, 1e-6}};
    const double noises[] = {0.00003, 0.0001, 0.0003, 0.001};
    const double pointsBefore[] = {300, 800, 2000};
    std::vector<Case> cases;
    unsigned seed = 1;
    for (const Shape& s : shapes)
        for (double noise : noises)
            for (double before : pointsBefore)
                for (int k = 0; k < 5; ++k) {
                    Case c;
                    c.tau = 20 + 7.3 * k + 3.1 * double(seed % 7);
                    c.curve.waves = {synthetic::Wave{c.tau, 0.1, s.slope, s.reversible}};
                    c.curve.limit = 0.45;
                    c.curve.rounding = s.rounding;
                    c.curve.current = s.current;
                    c.curve.noise = noise;
                    c.curve.period = c.tau / (before + std::fmod(0.618034 * seed, 1.0));
                    c.curve.duration = 1.5 * c.tau;
                    c.curve.seed = seed++;
                    cases.push_back(c);
                }
    return cases;
}

} // namespace

class TransitionUncertaintyTest : public QObject {
    Q_OBJECT
private slots:
    // τ ± 2u covers the true τ of 240 curves about as often as a standard
    // uncertainty should: neither much too small nor much too large.
    void coverage()
    {
        const std::vector<Case> cases = sweep();
        QVERIFY(cases.size() >= 200);
        for (int m = 0; m < TransitionMethodCount; ++m) {
            const TransitionMethod method = transitionMethodFromInt(m);
            int covered = 0, found = 0;
            for (const Case& c : cases) {
                const std::vector<DataPoint> points = c.curve.points();
                const TransitionAnalysis a = findTransitionsWithUncertainty(
                    plainCurve(points, 0, c.curve.duration), method);
                const Transition* t = a.first();
                if (!t || !std::isfinite(t->time))
                    continue;
                ++found;
                if (std::fabs(t->time - c.tau) <= 2 * t->timeUncertainty)
                    ++covered;
            }
            const double share = double(covered) / double(cases.size());
            qInfo("%s: tau +- 2u covers the true tau of %d of %zu curves (%.1f %%)",
                  qPrintable(transitionMethodName(method)), covered, cases.size(), 100 * share);
            QCOMPARE(found, int(cases.size()));
            QVERIFY2(share >= 0.90 && share <= 0.995, qPrintable(QString::number(100 * share)));
        }
    }

    // u grows with the noise of the curve and shrinks with its period.
    void followsNoiseAndPeriod()
    {
        const auto u = [](double noise, double period) {
            synthetic::Curve c;
            c.waves = {synthetic::Wave{40, 0.1, synthetic::RtOverF / 0.5, false}};
            c.limit = 0.45;
            c.rounding = 0.01;
            c.noise = noise;
            c.period = period;
            c.duration = 60;
            const std::vector<DataPoint> points = c.points();
            const CurveSnapshot curve = plainCurve(points, 0, c.duration);
            const TransitionAnalysis a = findTransitions(curve);
            return a.first() ? transitionUncertainty(curve, *a.first(), TransitionMethod::Steepest)
                             : TauUncertainty{};
        };
        const TauUncertainty quiet = u(0.0001, 0.05), noisy = u(0.003, 0.05), noisier = u(0.01, 0.05);
        QVERIFY(quiet.u > 0);
        QVERIFY2(quiet.noise < noisy.noise && noisy.noise < noisier.noise,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(quiet.noise).arg(noisy.noise).arg(noisier.noise)));
        QVERIFY(quiet.u < noisy.u && noisy.u < noisier.u);
        QVERIFY2(noisy.potentialNoise > 0.0025 && noisy.potentialNoise < 0.0035,
                 qPrintable(QString::number(noisy.potentialNoise)));
        const TauUncertainty slow = u(0.001, 0.2), fast = u(0.001, 0.05), faster = u(0.001, 0.0125);
        QVERIFY2(slow.u > fast.u && fast.u > faster.u,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(slow.u).arg(fast.u).arg(faster.u)));
        // The same curve gives the same u, to the last digit.
        QCOMPARE(u(0.003, 0.05).u, noisy.u);
    }

    void propagation()
    {
        // i·τ½ = 1 µA · √25 s: u = 1 µA · 0.1 s / (2 · 5 s½).
        QCOMPARE(sandProductUncertainty(-1e-6, 25, 0.1), 1e-8);
        // A ramp from 1 µA at 0.1 µA/s: |1/(2·5) + 0.1·5| µA·s^-½ · 0.1 s.
        QVERIFY(std::fabs(rampSandQuantityUncertainty(1e-6, 1e-7, 25, 0.1) - 6e-8) < 1e-20);
        QVERIFY(std::isnan(sandProductUncertainty(1e-6, 0, 0.1)));
    }

    void valueTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit") << 22.2849 << 0.0496 << 1.0 << "22.28 ± 0.05 s";
        QTest::newRow("two digits below 3") << 22.2849 << 0.0149 << 1.0 << "22.285 ± 0.015 s";
        QTest::newRow("in minutes") << 600.0 << 6.0 << 60.0 << "10.00 ± 0.10 s";
        QTest::newRow("whole numbers") << 1234.5 << 42.0 << 1.0 << "1230 ± 40 s";
        QTest::newRow("unknown u") << 22.2849 << qQNaN() << 1.0 << "22.28 s";
        QTest::newRow("no u") << 22.2849 << 0.0 << 1.0 << "22.28 s";
    }
    void valueTexts()
    {
        QFETCH(double, value);
        QFETCH(double, u);
        QFETCH(double, factor);
        QFETCH(QString, expected);
        QCOMPARE(valueWithUncertainty(value, u, factor, QStringLiteral("s")), expected);
    }

    void panelShowsUncertainty()
    {
        synthetic::Curve c;
        c.waves = {synthetic::Wave{22.28, 0.1, synthetic::RtOverF / 0.5, false}};
        c.limit = 0.45;
        c.noise = 0.0003;
        c.period = 0.05;
        c.duration = 40;
        const std::vector<DataPoint> points = c.points();
        const CurveSnapshot curve = plainCurve(points, 0, c.duration);
        const QString text = curveAnalysisText(analysis::SlopeAnalysis, curve, TransitionMethod::Steepest);
        QVERIFY2(text.startsWith(QStringLiteral("τ 22.")) && text.contains(QStringLiteral(" ± 0.")) &&
                     text.contains(QStringLiteral(" s (steepest)")),
                 qPrintable(text));
        const QString details = analyseCurve(analysis::SlopeAnalysis, curve, {}, TransitionMethod::Steepest).details;
        QVERIFY2(details.contains(QStringLiteral("|i|·τ½ ")) && details.count(QStringLiteral(" ± ")) == 2,
                 qPrintable(details));
    }
};

STEPVANE_TEST(TransitionUncertaintyTest)
#include "transitionuncertainty_test.moc"
