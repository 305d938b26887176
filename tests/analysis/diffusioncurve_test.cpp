#include "testmain.h"

#include "support/diffusioncurve.h"

#include <QTest>
#include <cmath>

// The tests' own diffusion solver against the closed forms of semi-infinite
// planar diffusion: the surface concentration is the bulk minus the
// convolution of the current with 1/√(t − u), so the reactant is used up
// where ∫ i(u)/√(t − u) du = 2·I·τ^½ of the cell (its Sand constant K).
class DiffusionCurveTest : public QObject {
    Q_OBJECT
private slots:
    void closedForms_data()
    {
        QTest::addColumn<std::vector<diffusion::Step>>("steps");
        QTest::addColumn<double>("expected");
        const double k = diffusion::Cell{}.sandConstant;
        // Constant current: τ = (K/i)².
        QTest::newRow("constant") << std::vector<diffusion::Step>{{1e-7, 0, 60, {}}} << std::pow(k / 1e-7, 2);
        QTest::newRow("constant, reduction")
            << std::vector<diffusion::Step>{{-1e-7, 0, 60, {}}} << std::pow(k / 1e-7, 2);
        // Reversal at t_f before the transition: the product is used up τr = t_f/3 later.
        QTest::newRow("reversal") << std::vector<diffusion::Step>{{1e-7, 0, 24, {}}, {-1e-7, 0, 30, {}}} << 24.0 + 8.0;
        // Ramp from 0 at b A/s: (4/3)·b·τ^{3/2} = 2K.
        QTest::newRow("ramp") << std::vector<diffusion::Step>{{0, 1e-8, 50, {}}} << std::pow(1.5 * k / 1e-8, 2.0 / 3.0);
        // Two steps i1 then i2 from t1: 2·i1·√τ + 2·(i2 − i1)·√(τ − t1) = 2K.
        double lo = 20, hi = 60;
        for (int n = 0; n < 100; ++n) {
            const double m = (lo + hi) / 2;
            (2e-8 * std::sqrt(m) + 1.8e-7 * std::sqrt(m - 20) > k ? hi : lo) = m;
        }
        QTest::newRow("two steps") << std::vector<diffusion::Step>{{2e-8, 0, 20, {}}, {2e-7, 0, 40, {}}} << lo;
    }
    void closedForms()
    {
        QFETCH(std::vector<diffusion::Step>, steps);
        QFETCH(double, expected);
        diffusion::Case c;
        c.cell.bulkRatio = steps.front().current < 0 ? 1.0 : 1e-6;
        c.steps = steps;
        const diffusion::Curve curve = diffusion::diffusionCurve(c);
        QCOMPARE(curve.transitions.size(), std::size_t(1));
        QVERIFY2(std::fabs(curve.transitions[0] - expected) < 3e-4 * expected,
                 qPrintable(QString::number(curve.transitions[0], 'f', 5)));
        QCOMPARE(curve.times.size(), curve.potentials.size());
        QCOMPARE(curve.times[10], 10 * c.period);
    }

    // The potential reads the ohmic drop with the current, the noise is the
    // seed's, and a limit ends its step where the potential passes it.
    void ohmicDropNoiseAndLimit()
    {
        diffusion::Case c;
        c.steps = {{1e-7, 0, 60, 0.2}, {-1e-7, 0, 60, {}}};
        c.cell.resistance = 1e4;
        const diffusion::Curve clean = diffusion::diffusionCurve(c);
        QCOMPARE(clean.steps.size(), std::size_t(2));
        QVERIFY(clean.steps[0].endedByLimit);
        // 0.2 V is passed where Red(0) is down to 4e-4: a few tenths of a
        // per cent before it would reach 0.
        QVERIFY(std::fabs(clean.steps[0].end - clean.transitions.at(0)) < 0.1);
        QCOMPARE(clean.steps[1].start, clean.steps[0].end);
        const std::size_t k = 100;
        QVERIFY(std::fabs(clean.potentials[k] - clean.currents[k] * 1e4 -
                          (clean.potentials[k + 1] - clean.currents[k + 1] * 1e4)) < 1e-3);

        c.noise = 1e-3;
        const diffusion::Curve noisy = diffusion::diffusionCurve(c);
        const diffusion::Curve again = diffusion::diffusionCurve(c);
        QCOMPARE(noisy.potentials, again.potentials);
        double sum = 0, squares = 0;
        for (std::size_t n = 0; n < 300; ++n) {
            const double d = noisy.potentials[n] - clean.potentials[n];
            sum += d;
            squares += d * d;
        }
        QVERIFY(std::fabs(sum / 300) < 3e-4);
        QVERIFY(std::fabs(std::sqrt(squares / 300) - 1e-3) < 2e-4);
    }
};

STEPVANE_TEST(DiffusionCurveTest)
#include "diffusioncurve_test.moc"
