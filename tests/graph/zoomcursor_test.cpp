/*
 * Tests the zoom and cursor helpers. They cover the texts for a dragged zoom frame, the rule for
 * when a drag zooms, the nearest-point search and the point pick with damping. They also cover the
 * cross and the focus frame inverted onto an image. Axes come from computeAxes as the window
 * computes them, and points are spaced evenly in time. The drawing tests compare a patterned image
 * pixel by pixel. They draw each figure twice to show that the second drawing restores the
 * picture.
 */
#include "testmain.h"

#include "core/datapoint.h"
#include "core/axisscaling.h"
#include "graph/zoomcursor.h"

#include <QTest>
#include <vector>

// This lets ZoomFrame be used as a QTest data column.
Q_DECLARE_METATYPE(ZoomFrame)

namespace {

// Axes as the window derives them from its fields (rows: s = 1, V = 1).
AxisState axes(const char* tMin, const char* tMax, int timeRow, const char* pMin,
               const char* pMax, int potRow, int width = 451, int height = 273)
{
    // Width and height default to the 451 × 273 plot.
    AxisInput in;
    in.timeMinText = QString::fromLatin1(tMin);
    in.timeMaxText = QString::fromLatin1(tMax);
    in.timeUnitRow = timeRow;
    in.potMinText = QString::fromLatin1(pMin);
    in.potMaxText = QString::fromLatin1(pMax);
    in.potUnitRow = potRow;
    in.width = width;
    in.height = height;
    return computeAxes(AxisState{}, in).state;
}

// Points as a run stores them: Time = index × period.
std::vector<DataPoint> pointsEvery(double period, int count)
{
    // Point i gets time i × period and potential 0.001 × i.
    std::vector<DataPoint> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        points[std::size_t(i)] = DataPoint{i * period, 1e-7, 0.001 * i};
    return points;
}

// An image whose every pixel differs from its neighbours.
QImage patterned(int w, int h)
{
    // Red steps by 7 per column and green by 13 per row, so any mix-up of pixels when restoring
    // shows as a difference.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    return image;
}

// Pixels where the two images differ.
QList<QPoint> changed(const QImage& a, const QImage& b)
{
    // Both images are assumed to have the same size.
    QList<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                out << QPoint(x, y);
    return out;
}

} // namespace

class ZoomCursorTest : public QObject {
    Q_OBJECT
private slots:
    // 0-100 s and -1-1 V in 451 × 273: decimals 2 and 4, so times get 3.
    void zoomTexts()
    {
        // Time 0..100 s across 451 px gives 100 × 100 / 451 = 22.173 s at x = 100. Potential 1..−1
        // V down 273 px gives 1 − 50 × 2 / 273 = 0.6337 at y = 50 and −0.0989 at y = 150. So the
        // texts run left time, right time, bottom potential, top potential.
        const AxisState a = axes("0", "100", 1, "-1", "1", 1);
        QCOMPARE(a.timeDecimals, 2);
        QCOMPARE(a.potDecimals, 4);
        const auto texts = zoomAxisTexts(a, 273, ZoomFrame{100, 50, 200, 150});
        QCOMPARE(texts[0], QStringLiteral("22.173"));
        QCOMPARE(texts[1], QStringLiteral("44.346"));
        QCOMPARE(texts[2], QStringLiteral("-0.0989"));
        QCOMPARE(texts[3], QStringLiteral("0.6337"));
        // The full width maps to the time maximum and the full height to the potential minimum.
        QCOMPARE(zoomTimeText(a, 451), QStringLiteral("100.000"));
        QCOMPARE(zoomPotentialText(a, 273, 273), QStringLiteral("-1.0000"));
    }

    void frameZooms_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<bool>("zooms");
        // Only a drag to the right and downwards from 100,50 zooms. An equal right or bottom edge
        // gives no zoom.
        QTest::newRow("right and down") << 200 << 150 << true;
        QTest::newRow("left") << 50 << 150 << false;
        QTest::newRow("up") << 200 << 10 << false;
        QTest::newRow("no width") << 100 << 150 << false;
        QTest::newRow("no height") << 200 << 50 << false;
    }
    void frameZooms()
    {
        QFETCH(int, right);
        QFETCH(int, bottom);
        QTEST(zoomFrameZooms(ZoomFrame{100, 50, right, bottom}), "zooms");
    }

    // The halving search and the neighbour look, as the cursor has always
    // made them: near the ends it can settle one point off the nearest.
    void search_data()
    {
        QTest::addColumn<double>("period");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("index");
        QTest::newRow("left of the first") << 1.0 << 100 << -5.0 << 0;
        QTest::newRow("right of the last") << 1.0 << 100 << 500.0 << 99;
        QTest::newRow("on a point") << 1.0 << 100 << 50.0 << 50;
        QTest::newRow("nearer the lower") << 1.0 << 100 << 50.4 << 50;
        QTest::newRow("nearer the upper") << 1.0 << 100 << 50.6 << 51;
        QTest::newRow("no look at k = 1: on point 1 gives 0") << 1.0 << 100 << 1.0 << 0;
        QTest::newRow("lower bound 1 keeps point 1") << 1.0 << 1000 << 0.2 << 1;
        QTest::newRow("no look at the last: 98.2 gives 99") << 1.0 << 100 << 98.2 << 99;
        QTest::newRow("one point") << 1.0 << 1 << 7.0 << 0;
        QTest::newRow("two points, late click") << 1.0 << 2 << 0.9 << 1;
        QTest::newRow("two points, early click") << 1.0 << 2 << -1.0 << 0;
        // 12345.67 / 0.1 = 123456.7, so the nearer point is 123457.
        QTest::newRow("1e6 points") << 0.1 << 1000000 << 12345.67 << 123457;
        QTest::newRow("1e6 points, last") << 0.1 << 1000000 << 99999.9 << 999999;
    }
    void search()
    {
        QFETCH(double, period);
        QFETCH(int, count);
        QFETCH(double, seconds);
        const std::vector<DataPoint> points = pointsEvery(period, count);
        // nearestPointIndex is given a raw pointer and a count.
        QTEST(int(nearestPointIndex(points.data(), count, seconds)), "index");
    }

    // The pick runs the damping over the points up to the one picked and
    // puts the cross on the damped curve.
    void pick()
    {
        const AxisState a = axes("0", "100", 1, "-1", "1", 1);
        // There are 101 points, 1 s apart, all at 0.5 V except the first at 0.
        std::vector<DataPoint> points = pointsEvery(1.0, 101);
        for (DataPoint& p : points)
            p.potential = 0.5;
        points[0].potential = 0.0;
        CurveSnapshot curve;
        curve.points = points;
        curve.axes = a;
        // With both factors at 0.5, each point halves the gap to 0.5: 0, 0.25, 0.375 and so on,
        // reaching 0.484375 at point 5.
        curve.damping = {0.5, 0.5};
        const PointPick p = pickPoint(curve, 273, 23); // 23 px = 5.1 s
        QCOMPARE(p.index, 5);
        QCOMPARE(p.point.time, 5.0);
        QCOMPARE(p.dampedPotential, 0.5 * (1 - 1.0 / 32)); // 0, 0.25, 0.375, ...
        QCOMPARE(p.cursorX, 23);                           // 5 s × 4.51 px/s = 22.55
        QCOMPARE(p.cursorY, 273 - 203);                    // (0.484375 + 1) × 136.5 = 202.6
    }

    // Far off the axes the cross centre stays within the drawing limit.
    void pickFarOutside()
    {
        const AxisState a = axes("0", "1", 1, "-1", "1", 1);
        // A single point at 1e9 V lies far above the −1..1 V axis. The cross row is held at 10000
        // pixels above the bottom instead.
        const std::vector<DataPoint> points{{0.0, 0, 1e9}};
        CurveSnapshot curve;
        curve.points = points;
        curve.axes = a;
        const PointPick p = pickPoint(curve, 273, 0);
        QCOMPARE(p.cursorY, 273 - 10000);
    }

    // The cross: two 11-pixel segments; the centre is inverted twice.
    void cross_data()
    {
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<int>("pixels");
        // Two 11-pixel arms give 22 inversions, and the shared centre is inverted twice, leaving
        // 20 changed pixels. At 0,0 only the right and lower arms lie on the image, giving 10.
        QTest::newRow("inside") << QPoint(20, 20) << 20;
        QTest::newRow("at the corner") << QPoint(0, 0) << 10;
        QTest::newRow("far outside") << QPoint(-10000, 5) << 0;
    }
    void cross()
    {
        QFETCH(QPoint, centre);
        const QImage original = patterned(40, 40);
        QImage image = original;
        invertCross(image, centre.x(), centre.y());
        const QList<QPoint> diff = changed(original, image);
        QTEST(int(diff.size()), "pixels");
        for (const QPoint& p : diff) {
            QVERIFY((p.y() == centre.y() && qAbs(p.x() - centre.x()) <= 5) ||
                    (p.x() == centre.x() && qAbs(p.y() - centre.y()) <= 5));
            // An inverted pixel is the complement of its RGB value, with alpha masked off.
            QCOMPARE(image.pixel(p) & 0xFFFFFF, ~original.pixel(p) & 0xFFFFFF);
        }
        QVERIFY(!diff.contains(centre));
        invertCross(image, centre.x(), centre.y());
        QCOMPARE(image, original);
    }

    // The focus frame: every other outline pixel, the same for either
    // corner order, nothing for an empty frame; twice restores the picture.
    void focusFrame_data()
    {
        QTest::addColumn<ZoomFrame>("frame");
        QTest::addColumn<int>("pixels");
        // The rectangle covers columns 4..13 and rows 2..7, since the right and bottom edges are
        // exclusive. Its outline of 2 × 10 + 2 × 6 − 4 = 28 pixels has 14 with an even x + y.
        QTest::newRow("10 × 6") << ZoomFrame{4, 2, 14, 8} << 14;        // outline 28 pixels
        QTest::newRow("dragged back") << ZoomFrame{14, 8, 4, 2} << 14;
        // A single column x = 5 over rows 2..11 gives 10 pixels, and the 5 odd rows give an even
        // sum.
        QTest::newRow("one column") << ZoomFrame{5, 2, 6, 12} << 5;
        QTest::newRow("empty") << ZoomFrame{5, 5, 5, 9} << 0;
        // Only the top row y = 30 (x 30..39, 5 even) and the left column x = 30 (rows 31..39, 4
        // even) fall on the 40 × 40 image.
        QTest::newRow("past the edge") << ZoomFrame{30, 30, 60, 60} << 9;
    }
    void focusFrame()
    {
        QFETCH(ZoomFrame, frame);
        const QImage original = patterned(40, 40);
        QImage image = original;
        invertFocusFrame(image, frame);
        const QList<QPoint> diff = changed(original, image);
        QTEST(int(diff.size()), "pixels");
        const QRect r(QPoint(qMin(frame.left, frame.right), qMin(frame.top, frame.bottom)),
                      QPoint(qMax(frame.left, frame.right) - 1, qMax(frame.top, frame.bottom) - 1));
        for (const QPoint& p : diff) {
            // Parity is fixed to the image, not to a frame corner, so both corner orders invert
            // the same pixels.
            QCOMPARE((p.x() + p.y()) % 2, 0);
            QVERIFY(p.x() == r.left() || p.x() == r.right() || p.y() == r.top() || p.y() == r.bottom());
        }
        // Inverting again restores the original image.
        invertFocusFrame(image, frame);
        QCOMPARE(image, original);
    }
};

STEPVANE_TEST(ZoomCursorTest)
#include "zoomcursor_test.moc"
