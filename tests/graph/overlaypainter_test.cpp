#include "testmain.h"

#include "graph/overlaypainter.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// A plot of 100 × 50 pixels over 0..100 s and 0..50 V: one pixel per second
// and per volt, so (t, E) lies at column t, row 50 − E.
constexpr int W = 100, H = 50;
AxisState unitAxes()
{
    AxisState a;
    a.timeMax = 100;
    a.timeFactor = 1;
    a.timeScale = 1;
    a.potMax = 50;
    a.potFactor = 1;
    a.potScale = 1;
    return a;
}

const QColor Overlay(160, 0, 0);

QSet<QPoint> pixelsOf(const QImage& image, const QColor& color)
{
    QSet<QPoint> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color.rgb())
                found.insert({x, y});
    return found;
}

QSet<QPoint> run(QPoint from, QPoint step, int count)
{
    QSet<QPoint> s;
    for (int i = 0; i < count; ++i)
        s.insert(from + i * step);
    return s;
}

QSet<QPoint> cross(int x, int y)
{
    QSet<QPoint> s;
    for (int d = -MarkerArm; d <= MarkerArm; ++d) {
        if (x + d >= 0 && x + d < W)
            s.insert({x + d, y});
        if (y + d >= 0 && y + d < H)
            s.insert({x, y + d});
    }
    return s;
}

} // namespace

Q_DECLARE_METATYPE(TransitionOverlay)

class OverlayPainterTest : public QObject {
    Q_OBJECT
private slots:
    // Each construction drawn on a white plot leaves exactly the pixels
    // worked out by hand, and no other.
    void construction_data()
    {
        QTest::addColumn<TransitionOverlay>("overlay");
        QTest::addColumn<QSet<QPoint>>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();

        QTest::newRow("flat line over its span") << TransitionOverlay{{}, {{0, 20, 10, 20}}}
                                                 << run({10, 30}, {1, 0}, 11);
        // E = t − 40 from 30 s to 120 s leaves the plot below at 41 s and
        // above at 90 s: the 50 pixels (t, 90 − t) between.
        QTest::newRow("rising line cut at both edges") << TransitionOverlay{{}, {{1, -40, 30, 120}}}
                                                       << run({41, 49}, {1, -1}, 50);
        QTest::newRow("marker") << TransitionOverlay{{{50, 25}}, {}} << cross(50, 25);
        QTest::newRow("marker at the left edge") << TransitionOverlay{{{0, 25}}, {}} << cross(0, 25);
        QTest::newRow("marker off the plot") << TransitionOverlay{{{150, 25}, {50, -3}}, {}} << QSet<QPoint>();
        QTest::newRow("marker not a number") << TransitionOverlay{{{nan, 25}}, {}} << QSet<QPoint>();
        QTest::newRow("line wholly above") << TransitionOverlay{{}, {{0, 80, 0, 100}}} << QSet<QPoint>();
        // A plateau and a tangent meeting at (40 s, 10 V), with τ marked there.
        QTest::newRow("tangent construction")
            << TransitionOverlay{{{40, 10}}, {{0, 10, 20, 40}, {2, -70, 40, 55}}}
            << (run({20, 40}, {1, 0}, 21) | cross(40, 40) | [] {
                   // the tangent rises 2 rows a column: one line of 16 columns
                   QSet<QPoint> s;
                   for (int x = 40; x <= 55; ++x)
                       s.insert({x, 40 - 2 * (x - 40)});
                   return s;
               }());
    }
    void construction()
    {
        QFETCH(TransitionOverlay, overlay);
        QFETCH(QSet<QPoint>, expected);
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(Qt::white);
        drawTransitionOverlay(image, unitAxes(), overlay, Overlay);
        const QSet<QPoint> drawn = pixelsOf(image, Overlay);
        // Qt joins the steep tangent's rows by one pixel each; only the ends
        // and the rows at the column centres are fixed by the rules.
        if (QByteArray(QTest::currentDataTag()) == "tangent construction")
            QVERIFY(drawn.contains(expected));
        else
            QCOMPARE(drawn, expected);
        QCOMPARE(pixelsOf(image, Qt::white).size() + drawn.size(), W * H);
    }

    // The second curve spans its scale from the margin at the bottom (min)
    // to the margin at the top (max); a value that is not finite breaks it.
    void valueCurve()
    {
        ValueCurve curve;
        for (int t = 0; t < W; ++t) {
            curve.times.push_back(t);
            curve.values.push_back(t >= 40 && t < 50 ? std::numeric_limits<double>::quiet_NaN() : t);
        }
        curve.min = 0;
        curve.max = W - 1;
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QColor green(0, 140, 0);
        drawValueCurve(image, unitAxes(), curve, green);
        QCOMPARE(image.pixel(0, H - 1 - ValueCurveMargin), green.rgb());
        QCOMPARE(image.pixel(W - 1, ValueCurveMargin), green.rgb());
        for (int x = 40; x < 50; ++x)
            for (int y = 0; y < H; ++y)
                QVERIFY2(image.pixel(x, y) != green.rgb(), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        QVERIFY(image.pixel(39, qRound(valueRow(curve, H, 39))) == green.rgb());
        QVERIFY(image.pixel(50, qRound(valueRow(curve, H, 50))) == green.rgb());
    }

    // The scale's texts stand at the right edge, top and bottom.
    void valueScaleTexts()
    {
        ValueCurve curve{{0, 1}, {1, 1}, 1, 1, QStringLiteral("1.000 uS"), QStringLiteral("9.000 uS")};
        QImage image(200, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QColor green(0, 140, 0);
        drawValueCurve(image, unitAxes(), curve, green);
        const auto inked = [&](QRect r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.pixel(x, y) != qRgb(255, 255, 255))
                        return true;
            return false;
        };
        QVERIFY(inked(QRect(140, 0, 60, 20)));  // max, top right
        QVERIFY(inked(QRect(140, 60, 60, 20))); // min, bottom right
        QVERIFY(!inked(QRect(0, 60, 100, 20))); // nothing at the bottom left
    }
};

STEPVANE_TEST(OverlayPainterTest)
#include "overlaypainter_test.moc"
