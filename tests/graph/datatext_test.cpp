/*
 * Checks buildDataText, which writes a curve snapshot as tab-separated text: a heading with point
 * number, time and potential and their units, then one numbered line per point. Times are divided
 * by the time factor and potentials by the potential factor, and each is printed with its axis's
 * decimals. Potentials pass through the damping filter first. The tests also check how the columns
 * line up under tab stops, the "No data" text for an empty snapshot, and numbers far longer than
 * usual.
 */
#include "testmain.h"

#include "core/numbertext.h"
#include "data/textlines.h"
#include "graph/datatext.h"
#include "support/plaincurve.h"

#include <QTest>
#include <vector>

class DataTextTest : public QObject {
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("timeFactor");
        QTest::addColumn<QString>("timeUnit");
        QTest::addColumn<QString>("expected");
        // Potentials 0.010, 0.020, -0.0000004 V shown in mV with 3 decimals.
        QTest::newRow("s, mV, no damping")
            << 0.0 << 1.0 << "s"
            << "Point nr\tTime [s]\tPotential [mV]\n1\t0.00\t10.000\n2\t0.50\t20.000\n3\t1.00\t0.000";
        // The filter keeps half the last value: 0.5 × 10 + 0.5 × 20 = 15, then 0.5 × 15 + 0.5 ×
        // (-0.0004) = 7.4998, printed as 7.500.
        QTest::newRow("damping 0.5: the second is the mean of the first two")
            << 0.5 << 1.0 << "s"
            << "Point nr\tTime [s]\tPotential [mV]\n1\t0.00\t10.000\n2\t0.50\t15.000\n3\t1.00\t7.500";
        // A time factor of 0.001 turns seconds into ms: 0.5 s is printed as 500.00.
        QTest::newRow("ms") << 0.0 << 0.001 << "ms"
                            << "Point nr\tTime [ms]\tPotential [mV]\n1\t0.00\t10.000\n2\t500.00\t20.000\n3\t1000.00\t0.000";
    }
    void text()
    {
        QFETCH(double, damping);
        QFETCH(double, timeFactor);
        QFETCH(QString, timeUnit);
        // The third potential is -0.0004 mV; in the undamped row it prints as 0.000, without a
        // minus sign.
        const std::vector<DataPoint> points{{0.0, 0, 0.010}, {0.5, 0, 0.020}, {1.0, 0, -0.0000004}};
        CurveSnapshot in = plainCurve(points);
        in.axes.timeFactor = timeFactor;
        in.axes.potFactor = 0.001;
        in.axes.timeDecimals = 2;
        in.axes.potDecimals = 3;
        // DampingWeights::of turns one damping value into the filter's pair of weights.
        in.damping = DampingWeights::of(damping);
        in.timeUnit = timeUnit;
        in.potUnit = QStringLiteral("mV");
        QTEST(QString::fromUtf8(buildDataText(in)), "expected");
    }

    // As the text view shows it (TABs to its tab stops), every column title
    // starts where the numbers under it start.
    void columnsLineUp()
    {
        const std::vector<DataPoint> points{{0.0, 0, 0.0288}, {99999.5, 0, -1.25}};
        CurveSnapshot in = plainCurve(points);
        in.axes.potFactor = 0.001;
        in.axes.timeDecimals = 2;
        in.axes.potDecimals = 1;
        in.timeUnit = QStringLiteral("min");
        in.potUnit = QStringLiteral("mV");
        // TextLines lays the text out as the view does, turning tabs into spaces up to tab stops.
        const TextLines shown(buildDataText(in));
        const QString heading = shown.line(0);
        for (qsizetype i = 1; i < shown.lineCount(); ++i) {
            const QString row = shown.line(i);
            // The raw line split at tabs gives the number strings to look for in the laid-out row.
            const QStringList cells = QString::fromUtf8(buildDataText(in)).split('\n')[i].split('\t');
            // The time number must start in the same column as its heading; the potential number
            // is searched for only after the time number, so a repeat of its digits earlier in the
            // row is not found.
            QCOMPARE(row.indexOf(cells[1]), heading.indexOf(QLatin1String("Time [min]")));
            QCOMPARE(row.indexOf(cells[2], row.indexOf(cells[1]) + cells[1].size()),
                     heading.indexOf(QLatin1String("Potential [mV]")));
        }
    }

    void noData()
    {
        QCOMPARE(buildDataText(CurveSnapshot{}), QByteArray("No data"));
    }

    // Numbers too long for the usual line still come out whole.
    void hugeNumbers()
    {
        // 3000 points, all with the largest time and the most negative potential.
        std::vector<DataPoint> points(3000, DataPoint{1e308, 0, -1e308});
        CurveSnapshot in = plainCurve(points);
        in.axes.timeDecimals = 1;
        in.axes.potDecimals = 1;
        const QList<QByteArray> lines = buildDataText(in).split('\n');
        // A heading plus 3000 lines, and no empty line after the last one.
        QCOMPARE(lines.size(), 3001);
        const QByteArray big = QByteArray::fromStdString(numtext::fixedString(1e308, 1));
        // 1e308 written in full is 309 digits, a point and one decimal: 311 characters.
        QCOMPARE(big.size(), 311);
        // The last line is point 3000, with both numbers whole and the minus sign in front of the
        // potential.
        QCOMPARE(lines[3000], "3000\t" + big + "\t-" + big);
    }
};

STEPVANE_TEST(DataTextTest)
#include "datatext_test.moc"
