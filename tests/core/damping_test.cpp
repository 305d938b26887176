/*
 * Tests damping. dampingCoefficient turns a value read in a unit row into a coefficient between 0
 * and 1. Three filters over potentials must agree element by element: the streaming DampingFilter,
 * dampedPotentials over an array, and dampedPotentialAt for one index. restart begins a fresh
 * sequence.
 */
#include "testmain.h"

#include "core/datapoint.h"
#include "core/damping.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <QList>
#include <vector>

class DampingTest : public QObject {
    Q_OBJECT
private slots:
    void coefficient_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("unitRow");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Row 0 reads the value as a percentage, so 50 gives 0.5; results are clamped to 0..1.
        QTest::newRow("% 50") << 50.0 << 0 << 0.1 << 0.5;
        QTest::newRow("% 150 is limited to 1") << 150.0 << 0 << 0.1 << 1.0;
        QTest::newRow("% -10 is limited to 0") << -10.0 << 0 << 0.1 << 0.0;
        // In a time row, a time constant of zero or below gives 0.
        QTest::newRow("s 0 takes the value") << 0.0 << 2 << 0.1 << 0.0;
        QTest::newRow("s -3 takes the value, limited") << -3.0 << 2 << 0.1 << 0.0;
        // Rows 1 (ms) and 2 (s) treat the value as a time constant tau and give exp(-period/tau).
        // For example, 1 s at 0.1 s gives exp(-0.1), and 100 ms gives exp(-1).
        QTest::newRow("s 1 at 0.1 s") << 1.0 << 2 << 0.1 << std::exp(-0.1);
        QTest::newRow("ms 100 at 0.1 s") << 100.0 << 1 << 0.1 << std::exp(-1.0);
        QTest::newRow("ms 250 at 0.1 s") << 250.0 << 1 << 0.1 << std::exp(-0.4);
        // Row -1, or a row past the list, takes the value itself, clamped.
        QTest::newRow("no row takes the value") << 0.3 << -1 << 0.1 << 0.3;
        QTest::newRow("no row, above 1") << 7.0 << -1 << 0.1 << 1.0;
        QTest::newRow("row beyond the list") << 0.25 << 3 << 0.1 << 0.25;
        // NaN gives 0, with or without a row.
        QTest::newRow("NaN value") << nan << 0 << 0.1 << 0.0;
        QTest::newRow("NaN without row") << nan << -1 << 0.1 << 0.0;
    }
    void coefficient()
    {
        QFETCH(double, value);
        QFETCH(int, unitRow);
        QFETCH(double, period);
        QFETCH(double, expected);
        QCOMPARE(dampingCoefficient(value, unitRow, period), expected);
    }

    void filterSequence_data()
    {
        QTest::addColumn<double>("damping");
        QTest::addColumn<QList<double>>("potentials");
        QTest::addColumn<QList<double>>("damped");
        // Each output is damping × previous output + (1 − damping) × input, and the first output
        // is the first input. Traced here: 0, then 0.5 × 0 + 0.5 × 1 = 0.5, then 0.5 × 0.5 + 0.5 ×
        // 1 = 0.75.
        QTest::newRow("half") << 0.5 << QList<double>{0, 1, 1} << QList<double>{0, 0.5, 0.75};
        QTest::newRow("none") << 0.0 << QList<double>{2, -1, 3} << QList<double>{2, -1, 3};
        QTest::newRow("full stays at the first") << 1.0 << QList<double>{0.3, 1, -5}
                                                 << QList<double>{0.3, 0.3, 0.3};
        QTest::newRow("first value is taken as it is")
            << 0.1 << QList<double>{0.7} << QList<double>{0.7};
    }
    void filterSequence()
    {
        QFETCH(double, damping);
        QFETCH(QList<double>, potentials);
        QFETCH(QList<double>, damped);
        std::vector<DataPoint> points;
        for (double p : potentials)
            points.push_back({0, 0, p});

        // The filter gets the same pair as the array functions: the damping and its complement.
        DampingFilter stream{damping, 1 - damping};
        QList<double> all(points.size());
        dampedPotentials(points.data(), qsizetype(points.size()), damping, 1 - damping, all.data());
        for (qsizetype k = 0; k < qsizetype(points.size()); ++k) {
            const double streamed = stream.next(potentials[size_t(k)]);
            QCOMPARE(streamed, damped[size_t(k)]);
            // dampedPotentialAt recomputes element k from the points alone and must match the
            // streamed value.
            QCOMPARE(dampedPotentialAt(points.data(), k, damping, 1 - damping), streamed);
            QCOMPARE(all[size_t(k)], streamed);
        }
    }

    void restartBeginsANewSequence()
    {
        DampingFilter f{0.5, 0.5};
        f.next(0);
        f.next(1);
        // After restart the previous output is forgotten, so 4 is taken as it is and 0 then gives
        // 0.5 × 4 = 2.
        f.restart();
        QCOMPARE(f.next(4), 4.0);
        QCOMPARE(f.next(0), 2.0);
    }
};

STEPVANE_TEST(DampingTest)
#include "damping_test.moc"
