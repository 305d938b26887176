/*
 * Checks where and with what text gridLabels places the grid values beside the plot. Each test
 * builds an AxisState from the window's text fields through computeAxes and derives the grid lines
 * with gridGeometry. It then passes a GridLabelPlace holding the plot rectangle, the top of the
 * time row, the right edge of the potential column, the allowed area and the rectangles already
 * taken. The returned labels are split into time and potential texts by their top edge. Every
 * label rectangle is checked against the area, the taken rectangles and every other label.
 */
#include "testmain.h"

#include "core/axisscaling.h"
#include "graph/gridlabels.h"

#include <QFont>
#include <QTest>

// The grid values beside the plot, laid out as in the window at its design
// size: the plot at 64,56 and 451 × 273 inside a frame at 8,40, 523 × 313.
class GridLabelsTest : public QObject {
    Q_OBJECT

    static AxisState axes(const QString& potMin, const QString& potMax, int potUnitRow)
    {
        // The time axis is fixed at 0..100 s, so every case expects the same time row. Width and
        // height equal the plot size given to place.plot in values().
        AxisInput in;
        in.timeMinText = QStringLiteral("0");
        in.timeMaxText = QStringLiteral("100");
        in.timeUnitRow = 1; // s
        in.potMinText = potMin;
        in.potMaxText = potMax;
        in.potUnitRow = potUnitRow;
        in.width = 451;
        in.height = 273;
        return computeAxes(AxisState{}, in).state;
    }

    // Labels whose top is 333 form the time row and all others the potential column. This must
    // match the timeRowTop the tests set.
    static QStringList texts(const QList<GridLabel>& labels, bool timeRow)
    {
        QStringList out;
        for (const GridLabel& l : labels)
            if ((l.rect.top() == 333) == timeRow)
                out << l.text;
        return out;
    }

private slots:
    void values_data()
    {
        QTest::addColumn<QString>("potMin");
        QTest::addColumn<QString>("potMax");
        QTest::addColumn<int>("unitRow");
        QTest::addColumn<QStringList>("potentials");
        // One value per line, each line on the row of its value: tenths of
        // the range below the top end, as on paper; across 0 V, tenths of
        // the range from zero, above and below.
        QTest::newRow("0..200 mV") << "0" << "200" << 0
                                   << QStringList{"180", "160", "140", "120", "100", "80", "60", "40", "20"};
        // The range is 50, so the tenths fall every 5 mV below the top end of 50.
        QTest::newRow("0..50 mV") << "0" << "50" << 0
                                  << QStringList{"45", "40", "35", "30", "25", "20", "15", "10", "5"};
        QTest::newRow("1..2 V") << "1" << "2" << 1
                                << QStringList{"1.9", "1.8", "1.7", "1.6", "1.5", "1.4", "1.3", "1.2", "1.1"};
        // Here the top end is 0, so the values grow downwards, from 20 next to the top to 180 next
        // to the bottom.
        QTest::newRow("200..0 mV, upside down") << "200" << "0" << 0
                                                << QStringList{"20", "40", "60", "80", "100", "120", "140", "160", "180"};
        QTest::newRow("-1000..-500 mV") << "-1000" << "-500" << 0
                                        << QStringList{"-550", "-600", "-650", "-700", "-750", "-800", "-850", "-900", "-950"};
        // Across zero the tenths of 2 V are 0.2 apart, counted out from zero. QCOMPARE checks
        // order too, so the list gives the order in which gridLabels emits them: +0.2, −0.2, +0.4
        // and so on.
        QTest::newRow("-1..1 V") << "-1" << "1" << 1
                                 << QStringList{"0.2", "-0.2", "0.4", "-0.4", "0.6", "-0.6", "0.8", "-0.8"};
        // The range of 1000 gives steps of 100 from zero. Only −100 fits below zero before the
        // bottom end of −200, and 100..700 fit above it before the top end of 800.
        QTest::newRow("-200..800 mV") << "-200" << "800" << 0
                                      << QStringList{"100", "-100", "200", "300", "400", "500", "600", "700"};
    }
    void values()
    {
        QFETCH(QString, potMin);
        QFETCH(QString, potMax);
        QFETCH(int, unitRow);
        QFETCH(QStringList, potentials);
        // One QFontMetrics measures both the taken end labels and the grid labels, so their
        // overlap checks use the same text sizes.
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        const AxisState a = axes(potMin, potMax, unitRow);
        GridLabelPlace place;
        place.plot = QRect(64, 56, 451, 273);
        place.timeRowTop = 333;
        place.potentialRight = 60;
        // The frame at 8,40, 523 × 313, shrunk by one pixel on each side.
        place.area = QRect(9, 41, 521, 311);
        // The end labels as the window places them.
        place.taken = {textExtent(QRect(2, 48, 52, 15), potMax, Qt::AlignRight, metrics),
                       textExtent(QRect(2, 321, 52, 15), potMin, Qt::AlignRight, metrics),
                       textExtent(QRect(64, 333, 120, 15), "0", Qt::AlignLeft, metrics),
                       textExtent(QRect(413, 333, 100, 15), "100", Qt::AlignRight, metrics)};
        // gridGeometry is given the plot height, 273, the same height used to compute the axes.
        const QList<GridLabel> labels = gridLabels(a, gridGeometry(a, 273), place, metrics);
        // With 0..100 s, the tenths are 10 s apart whatever the potential range.
        QCOMPARE(texts(labels, true), (QStringList{"10", "20", "30", "40", "50", "60", "70", "80", "90"}));
        QCOMPARE(texts(labels, false), potentials);
        // Each label must lie inside the area and overlap neither an end label nor any later
        // label.
        for (int i = 0; i < labels.size(); ++i) {
            QVERIFY(place.area.contains(labels[i].rect));
            for (const QRect& t : place.taken)
                QVERIFY2(!labels[i].rect.intersects(t), qPrintable(labels[i].text));
            for (int j = i + 1; j < labels.size(); ++j)
                QVERIFY(!labels[i].rect.intersects(labels[j].rect));
        }
    }

    // A narrow plot has no room for every tenth: values that would touch
    // their neighbours are left out, the others keep their places.
    void crowdedValuesAreLeftOut()
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        // The time axis is 0..1000 s and the potential axis 0..200 mV, in a plot only 120 pixels
        // wide. That leaves 12 pixels per tenth for time texts of three digits.
        AxisInput in{"0", "1000", 1, "0", "200", 0, 120, 273};
        const AxisState a = computeAxes(AxisState{}, in).state;
        GridLabelPlace place;
        place.plot = QRect(64, 56, 120, 273);
        place.timeRowTop = 333;
        place.potentialRight = 60;
        // The area is narrowed to match the narrow plot.
        place.area = QRect(9, 41, 200, 311);
        const QList<GridLabel> labels = gridLabels(a, gridGeometry(a, 273), place, metrics);
        const QStringList times = texts(labels, true);
        QVERIFY(!times.isEmpty());
        QVERIFY(times.size() < 9);
        // The leftmost tenth, 100 s, is kept.
        QCOMPARE(times.first(), QStringLiteral("100"));
        for (int i = 0; i < labels.size(); ++i)
            for (int j = i + 1; j < labels.size(); ++j)
                QVERIFY(!labels[i].rect.intersects(labels[j].rect));
    }
};

STEPVANE_TEST(GridLabelsTest)
#include "gridlabels_test.moc"
