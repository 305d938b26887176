#include "testmain.h"

#include "graph/graphpainter.h"
#include "print/reportpainter.h"
#include "support/imagereportprinter.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A4 at 100 dpi, a quarter inch unprintable on every side: with margins of
// 2 cm, L = T = R = B = nearest(100 x 2 / 2.54) - 25 = 54.
const PageMetrics Page = ImageReportPrinter::a4Portrait();
constexpr int L = 54;
constexpr int Right = 777 - 54;
constexpr int Y1 = 54 + 2 * 19;               // heading 14 pt: h = nearest(19.4) = 19
constexpr int Y2 = Y1 + (1119 - 54 - 54) / 2; // 597
const QRgb FrameRgb = qRgb(0, 0, 200);
const QRgb CurveRgb = qRgb(220, 0, 0);

ReportStyle style()
{
    ReportStyle s;
    s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = QStringLiteral("2.0");
    s.frameColor = bgrFromColor(QColor::fromRgb(FrameRgb));
    s.lineColor = bgrFromColor(QColor::fromRgb(CurveRgb));
    s.font = QFont(QStringLiteral("Arial"));
    s.font.setPointSize(12);
    return s;
}

ReportContent content(double timeMin, double timeMax, double potMin, double potMax,
                      const std::vector<TDataPoint>& points = {})
{
    ReportContent c;
    c.title = QStringLiteral("Stepvane - [cell.pem]");
    c.texts = {"0", "100", "s", "-500", "1500", "mV", "100", "ms", "0", "%", "10", "nA"};
    c.curve.points = points;
    c.curve.axes.TimeMin = timeMin;
    c.curve.axes.TimeMax = timeMax;
    c.curve.axes.PotMin = potMin;
    c.curve.axes.PotMax = potMax;
    return c;
}

QImage paint(const ReportContent& c, const ReportStyle& s, ReportProgress* progress = nullptr,
             CurveDrawing mode = CurveDrawing::Merged)
{
    QImage page = ImageReportPrinter::blankPage(Page);
    QPainter p(&page);
    paintReport(p, Page, c, s, progress, mode);
    return page;
}

// Pixels of that colour in the rectangle (edges included), or outside it.
int count(const QImage& image, QRgb rgb, const QRect& r, bool inside = true)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (r.contains(x, y) == inside && image.pixel(x, y) == rgb)
                ++n;
    return n;
}

struct RecordingProgress : ReportProgress {
    QStringList stages;
    QList<int> values;
    void status(const QString& stage) override { stages << stage; }
    void progress(int percent) override { values << percent; }
};

std::vector<TDataPoint> curve(int n, double period, const std::function<double(int)>& potential)
{
    std::vector<TDataPoint> points(n);
    for (int i = 0; i < n; ++i)
        points[i] = {i * period, 1e-8, potential(i)};
    return points;
}

} // namespace

// The printed report: positions of everything on an A4 page, and the page
// painted on an image.
class ReportPainterTest : public QObject {
    Q_OBJECT

private slots:
    void pageLayout()
    {
        ReportContent c = content(0, 100, -0.5, 1.5);
        c.texts.current.clear();
        c.description = QStringList{"Cell 3", "Pt electrode", "0.1 M KCl"};
        const ReportLayout r = reportLayout(Page, c, style());
        QCOMPARE(QList<int>({r.L, r.T, r.R, r.B}), QList<int>({L, 54, 54, 54}));
        QCOMPARE(r.headingOrigin, QPoint(L, 54));
        QCOMPARE(r.y1, Y1);
        QCOMPARE(r.y2, Y2);
        QCOMPARE(r.frame, QRect(QPoint(L, Y1), QPoint(Right, Y2)));

        // h = nearest(12 x 100 / 72) = 17; lines nearest(18.7) = 19 apart,
        // nearest(37.4) = 37 after the current.
        QStringList texts;
        QList<int> ys;
        for (const ReportTextLine& line : r.lines) {
            texts << line.text;
            ys << line.origin.y();
            QCOMPARE(line.origin.x(), L);
        }
        QCOMPARE(texts, QStringList({"Y axis: -500 .. 1500 mV", "X axis: 0 .. 100 s",
                                     "Measurement period: 100 ms", "Signal damping: 0 %",
                                     "Current:  nA", "Cell 3", "Pt electrode", "0.1 M KCl"}));
        QCOMPARE(ys, QList<int>({614, 633, 652, 671, 690, 727, 746, 765}));
    }

    void grid_data()
    {
        QTest::addColumn<double>("timeMin");
        QTest::addColumn<double>("potMin");
        QTest::addColumn<double>("potMax");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("zeroRow"); // -1: none
        // 10, 20, ..., 100 s at 6.69 px/s from the frame's left edge.
        const QList<int> tenths{121, 188, 255, 322, 388, 455, 522, 589, 656, 723};
        // S = 2 V: first line at trunc(7.5) x 0.2 = 1.4 V, then 0.2 V apart down to -0.4 V.
        QTest::newRow("-0.5..1.5 V") << 0.0 << -0.5 << 1.5 << tenths
                                     << QList<int>{117, 168, 218, 269, 319, 370, 420, 471, 521, 572} << 471;
        // First line at 0.9 V, the last one a rounding error above 0 V.
        QTest::newRow("0..1 V") << 0.0 << 0.0 << 1.0 << tenths
                                << QList<int>{142, 193, 243, 294, 344, 395, 445, 496, 546, 597} << -1;
        // A zoomed time axis: the tenths before 50 s lie left of the frame.
        QTest::newRow("zoomed 50..100 s") << 50.0 << 0.0 << 1.0
                                          << QList<int>{L, 188, 322, 455, 589, 723}
                                          << QList<int>{142, 193, 243, 294, 344, 395, 445, 496, 546, 597} << -1;
    }
    void grid()
    {
        QFETCH(double, timeMin);
        QFETCH(double, potMin);
        QFETCH(double, potMax);
        QFETCH(int, zeroRow);
        const ReportLayout r = reportLayout(Page, content(timeMin, 100, potMin, potMax), style());
        QTEST(r.gridColumns, "columns");
        QTEST(r.gridRows, "rows");
        QCOMPARE(r.zeroLineShown, zeroRow >= 0);
        if (zeroRow >= 0)
            QCOMPARE(r.zeroRow, zeroRow);
    }

    // Axes that make the loops go nowhere end them anyway.
    void degenerateAxes_data()
    {
        QTest::addColumn<double>("timeMax");
        QTest::addColumn<double>("potMin");
        QTest::addColumn<double>("potMax");
        QTest::newRow("TimeMax 0") << 0.0 << 0.0 << 1.0;
        QTest::newRow("TimeMax negative") << -10.0 << 0.0 << 1.0;
        QTest::newRow("equal potentials") << 100.0 << 1.0 << 1.0;
        QTest::newRow("range too small for a tenth") << 100.0 << 1e20 << 1e20 + 1e5;
        QTest::newRow("not a number") << qQNaN() << qQNaN() << 1.0;
    }
    void degenerateAxes()
    {
        QFETCH(double, timeMax);
        QFETCH(double, potMin);
        QFETCH(double, potMax);
        const std::vector<TDataPoint> points = curve(50, 1, [](int i) { return i * 0.01; });
        const ReportContent c = content(0, timeMax, potMin, potMax, points);
        const ReportLayout r = reportLayout(Page, c, style());
        QVERIFY(r.gridColumns.size() <= 100 && r.gridRows.size() <= 100);
        const QImage page = paint(c, style());
        QCOMPARE(count(page, CurveRgb, r.frame, false), 0);
    }

    void painted()
    {
        const QImage page = paint(content(0, 100, -0.5, 1.5), style());
        // Frame corners and the solid zero line in the frame colour.
        for (QPoint corner : {QPoint(L, Y1), QPoint(Right, Y1), QPoint(L, Y2), QPoint(Right, Y2)})
            QCOMPARE(page.pixel(corner), FrameRgb);
        for (int x = L; x <= Right; ++x)
            QCOMPARE(page.pixel(x, 471), FrameRgb);
        // A dashed grid column: some pixels, not all, from the top to the bottom of the frame.
        const int dashed = count(page, FrameRgb, QRect(121, Y1 + 1, 1, Y2 - Y1 - 1));
        QVERIFY(dashed > (Y2 - Y1) / 3 && dashed < Y2 - Y1 - 1);
        // The heading and the texts are printed above and below the frame.
        QVERIFY(count(page, qRgb(0, 0, 0), QRect(L, 54, Right - L, 19)) > 20);
        QVERIFY(count(page, qRgb(0, 0, 0), QRect(L, 614, Right - L, 100)) > 100);

        ReportStyle noGrid = style();
        noGrid.grid = false;
        const QImage plain = paint(content(0, 100, 0, 1), noGrid);
        QCOMPARE(count(plain, FrameRgb, QRect(L + 1, Y1 + 1, Right - L - 1, Y2 - Y1 - 1)), 0);
    }

    void zeroPoints()
    {
        RecordingProgress progress;
        const ReportContent c = content(0, 100, 0, 1);
        const QImage page = paint(c, style(), &progress);
        QCOMPARE(progress.stages, QStringList{"signal graph"});
        QVERIFY(progress.values.isEmpty());
        QCOMPARE(count(page, CurveRgb, page.rect()), 0);
        QCOMPARE(page.pixel(L, Y1), FrameRgb);
    }

    // With TimeMin 10 s and PotMin 0.5 V the first point (10 s, 0.5 V) is the
    // frame's bottom-left corner.
    void firstPointAtItsPlace()
    {
        const std::vector<TDataPoint> points{{10, 0, 0.5}, {20, 0, 0.6}, {30, 0, 0.7}};
        const QImage page = paint(content(10, 100, 0.5, 1.5, points), style());
        QCOMPARE(page.pixel(L, Y2), CurveRgb);
        // The third point: nearest(20 s x 669 / 90) = 149, nearest(0.2 V x 505) = 101.
        QCOMPARE(page.pixel(L + 149, Y2 - 101), CurveRgb);
    }

    // A curve beyond the axis ranges stays inside the frame.
    void curveInsideTheFrame()
    {
        const std::vector<TDataPoint> points = curve(300, 1, [](int i) { return std::sin(i * 0.05) * 3; });
        const QImage page = paint(content(50, 100, 0, 1, points), style());
        const QRect frame(QPoint(L, Y1), QPoint(Right, Y2));
        QVERIFY(count(page, CurveRgb, frame) > 100);
        QCOMPARE(count(page, CurveRgb, frame, false), 0);
    }

    // A point 50000 px left of the frame lies within the report's coordinate
    // limit, so the segment from it to the top-right corner crosses column 1
    // at its true height, 505 x 50001 / 50669 = 498.3 px (the screen's limit
    // of 10000 px would move that point and the crossing to
    // 505 x 10001 / 10669 = 473.4 px). Qt places a line this long within a
    // row of its true height.
    void farPointKeepsItsPlace()
    {
        const std::vector<TDataPoint> points{{-50000 / 6.69, 0, 0}, {100, 0, 1}};
        const QImage page = paint(content(0, 100, 0, 1, points), style());
        QList<int> heights;
        for (int y = Y1; y <= Y2; ++y)
            if (page.pixel(L + 1, y) == CurveRgb)
                heights << Y2 - y;
        QCOMPARE(heights.size(), 1);
        QVERIFY2(std::abs(heights[0] - 498) <= 1, qPrintable(QString::number(heights[0])));
    }

    void mergedMatchesPerSegment_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("damping");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("shape");
        QTest::newRow("dense noise") << 100000 << 0.0 << 1 << 0;
        QTest::newRow("dense noise, damped") << 100000 << 0.9 << 1 << 0;
        QTest::newRow("dense noise, 3 px pen") << 100000 << 0.0 << 3 << 0;
        QTest::newRow("steps beyond the range") << 20000 << 0.0 << 1 << 1;
        QTest::newRow("sparse, steep") << 40 << 0.0 << 2 << 2;
        QTest::newRow("two points") << 2 << 0.0 << 1 << 2;
        QTest::newRow("zero width") << 5000 << 0.5 << 0 << 0;
    }
    void mergedMatchesPerSegment()
    {
        QFETCH(int, points);
        QFETCH(double, damping);
        QFETCH(int, shape);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 0.05);
        const std::vector<TDataPoint> data = curve(points, 100.0 / points, [&](int i) {
            const double t = i * 100.0 / points;
            switch (shape) {
            case 0: return 0.5 + 0.4 * std::sin(t * 0.2) + noise(random);
            case 1: return (i / 997) % 2 ? 2.5 : -0.7;
            default: return (i % 2) ? 0.95 : 0.05;
            }
        });
        ReportContent c = content(0, 100, 0, 1, data);
        c.curve.damping = DampingWeights::of(damping);
        ReportStyle s = style();
        QFETCH(int, width);
        s.lineWidth = width;
        RecordingProgress merged, perSegment;
        const QImage a = paint(c, s, &merged, CurveDrawing::Merged);
        const QImage b = paint(c, s, &perSegment, CurveDrawing::PerSegment);
        QVERIFY(count(a, CurveRgb, a.rect()) > 0);
        QVERIFY(a == b);
        QCOMPARE(merged.values, perSegment.values);
    }

    // The progress bar moves only when its value changes, from the value of
    // point 1 up to that of the last point.
    void progressOnChangeOnly_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QList<int>>("expected"); // empty: 0..100 each once
        QTest::newRow("1000 points") << 1000 << QList<int>();
        QTest::newRow("3 points") << 3 << QList<int>{33, 67};
        QTest::newRow("1 point") << 1 << QList<int>();
    }
    void progressOnChangeOnly()
    {
        QFETCH(int, points);
        QFETCH(QList<int>, expected);
        if (points == 1000)
            for (int v = 0; v <= 100; ++v)
                expected << v;
        const std::vector<TDataPoint> data = curve(points, 0.1, [](int i) { return i * 1e-3; });
        RecordingProgress progress;
        paint(content(0, 100, 0, 1, data), style(), &progress);
        QCOMPARE(progress.values, expected);
    }
};

STEPVANE_TEST(ReportPainterTest)
#include "reportpainter_test.moc"
