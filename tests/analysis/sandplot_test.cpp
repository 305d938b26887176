#include "testmain.h"

#include "analysis/sandplotfit.h"

#include <QTest>
#include <cmath>

// The Sand plot's line through measurements at several currents.
class SandPlotTest : public QObject {
    Q_OBJECT
private slots:
    // Points made from a known Sand constant S and double-layer charge Q:
    // |i|·τ = Q + S·τ½, so i = (Q + S·τ½)/τ at each τ. Reductions (negative
    // currents) give the same line.
    void knownLine_data()
    {
        QTest::addColumn<double>("sign");
        QTest::newRow("oxidation") << 1.0;
        QTest::newRow("reduction") << -1.0;
    }
    void knownLine()
    {
        QFETCH(double, sign);
        const double s = 6.3e-7, q = 2.0e-7; // A·s½, A·s
        std::vector<SandPoint> points;
        for (double tau : {10.0, 40.0, 90.0, 250.0})
            points.push_back({sign * (q + s * std::sqrt(tau)) / tau, tau});
        const SandPlotFit fit = sandPlotFit(points);
        QVERIFY(fit.valid);
        QVERIFY(std::fabs(fit.slope - s) < 1e-12 * s);
        QVERIFY(std::fabs(fit.intercept - q) < 1e-9 * q);
        QVERIFY(fit.residual < 1e-15);
        QCOMPARE(fit.products.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            QCOMPARE(fit.products[i], std::fabs(points[i].current) * std::sqrt(points[i].tau));
    }

    // Without two different τ there is no line; a point without a τ is left
    // out of the fit and has no product.
    void tooFewPoints()
    {
        QVERIFY(!sandPlotFit({}).valid);
        QVERIFY(!sandPlotFit({{1e-6, 40}}).valid);
        QVERIFY(!sandPlotFit({{1e-6, 40}, {2e-6, 40}}).valid);
        const SandPlotFit fit = sandPlotFit({{1e-6, 40}, {2e-6, 0}, {1e-6, std::nan("")}, {2e-6, 10}});
        QVERIFY(fit.valid);
        QVERIFY(std::isnan(fit.products[1]));
        QVERIFY(std::isnan(fit.products[2]));
        QVERIFY(fit.residual < 1e-18); // two points: exactly on the line
    }
};

STEPVANE_TEST(SandPlotTest)
#include "sandplot_test.moc"
