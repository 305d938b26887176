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
// Heading 14 pt: h = nearest(19.4) = 19; then the potential axis's title,
// a 19 px line of the 12 pt text (h = 17) and a gap of nearest(17 / 4) = 4.
constexpr int Y1 = 54 + 2 * 19 + 19 + 4;      // 115
constexpr int Y2 = Y1 + (1119 - 54 - 54) / 2; // 620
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
                      const std::vector<DataPoint>& points = {})
{
    ReportContent c;
    c.title = QStringLiteral("Stepvane - [cell.pem]");
    c.texts = {"0", "100", "s", "-500", "1500", "mV", "100", "ms", "0", "%", "10", "nA"};
    c.curve.points = points;
    c.curve.axes.timeMin = timeMin;
    c.curve.axes.timeMax = timeMax;
    c.curve.axes.potMin = potMin;
    c.curve.axes.potMax = potMax;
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

std::vector<DataPoint> curve(int n, double period, const std::function<double(int)>& potential)
{
    std::vector<DataPoint> points(n);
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

        // Under the frame the time values and title (a gap of 4 and two
        // 19 px lines), then h = nearest(12 x 100 / 72) = 17 of space; lines
        // nearest(18.7) = 19 apart, nearest(37.4) = 37 after the current.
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
        QCOMPARE(ys, QList<int>({679, 698, 717, 736, 755, 792, 811, 830}));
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
                                     << QList<int>{140, 191, 241, 292, 342, 393, 443, 494, 544, 595} << 494;
        // First line at 0.9 V, the last one a rounding error above 0 V.
        QTest::newRow("0..1 V") << 0.0 << 0.0 << 1.0 << tenths
                                << QList<int>{165, 216, 266, 317, 367, 418, 468, 519, 569, 620} << -1;
        // A zoomed time axis: the tenths before 50 s lie left of the frame.
        QTest::newRow("zoomed 50..100 s") << 50.0 << 0.0 << 1.0
                                          << QList<int>{L, 188, 322, 455, 589, 723}
                                          << QList<int>{165, 216, 266, 317, 367, 418, 468, 519, 569, 620} << -1;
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

    // The settings lines keep their order; the analysis and the time of
    // printing follow them, before the gap and the description.
    void analysisAndPrintingTime()
    {
        ReportContent c = content(0, 100, -0.5, 1.5);
        c.description = QStringList{"Cell 3"};
        c.analysis = QStringLiteral("τ 47.91 s, iτ½ 1.2 mA·s½");
        c.printedAt = QStringLiteral("2026-12-16 14:05");
        const ReportLayout r = reportLayout(Page, c, style());
        QStringList texts;
        QList<int> ys;
        for (const ReportTextLine& line : r.lines) {
            texts << line.text;
            ys << line.origin.y();
        }
        QCOMPARE(texts, QStringList({"Y axis: -500 .. 1500 mV", "X axis: 0 .. 100 s",
                                     "Measurement period: 100 ms", "Signal damping: 0 %",
                                     "Current: 10 nA", "Analysis: τ 47.91 s, iτ½ 1.2 mA·s½",
                                     "Printed: 2026-12-16 14:05", "Cell 3"}));
        QCOMPARE(ys, QList<int>({679, 698, 717, 736, 755, 774, 793, 830}));
    }

    // The conductance graph's curve: in its colour across the frame, from
    // its lowest value at the bottom to its highest at the top, its scale
    // texts inside the frame's right edge; nothing of it without one.
    void secondCurve()
    {
        ReportContent c = content(0, 100, -0.5, 1.5);
        const QRgb green = qRgb(0, 140, 0);
        const ReportLayout r = reportLayout(Page, c, style());
        QCOMPARE(count(paint(c, style()), green, r.frame), 0);
        for (int t = 0; t <= 100; ++t) {
            c.secondCurve.times.push_back(t);
            c.secondCurve.values.push_back(t == 50 ? qQNaN() : t * 1e-6);
        }
        c.secondCurve.min = 0;
        c.secondCurve.max = 100e-6;
        c.secondCurve.minText = QStringLiteral("0.000 S");
        c.secondCurve.maxText = QStringLiteral("100.0 uS");
        const QImage page = paint(c, style());
        QVERIFY(count(page, green, r.frame) > r.frame.width() / 2);
        QCOMPARE(count(page, green, r.frame, false), 0);
        // the lowest value near the bottom left corner, the highest near the top right
        QVERIFY(count(page, green, QRect(r.frame.left(), r.frame.bottom() - 8, 10, 8)) > 0);
        QVERIFY(count(page, green, QRect(r.frame.right() - 10, r.frame.top(), 10, 8)) > 0);
    }

    // The transitions' construction: a line through the frame is cut at
    // its edges, the marker is a cross around τ, both in the overlay's
    // dark red; nothing of it outside the frame.
    void construction()
    {
        ReportContent c = content(0, 100, -0.5, 1.5);
        const QRgb red = qRgb(160, 0, 0);
        const ReportLayout r = reportLayout(Page, c, style());
        // E = 0.6 V level from 10 s to 60 s, and a steep line from -1 V at
        // 60 s to 3 V at 70 s, which leaves the frame at its top.
        c.construction.lines.push_back({{0, 0.6}, 10, 60});
        c.construction.lines.push_back({{0.4, -25}, 60, 70});
        c.construction.markers.push_back({60, 0.6});
        const QImage page = paint(c, style());
        QCOMPARE(count(page, red, r.frame, false), 0);
        const auto column = [&](double t) { return r.frame.left() + int(std::lround(t * r.XS)); };
        const auto row = [&](double e) { return r.frame.top() + int(std::lround((1.5 - e) * r.YS)); };
        // the level from 10 s to 60 s on its row, nothing of it before 10 s
        QVERIFY(count(page, red, QRect(column(10), row(0.6), column(60) - column(10), 1)) >= column(60) - column(10) - 1);
        QCOMPARE(count(page, red, QRect(r.frame.left() + 1, row(0.6), column(10) - r.frame.left() - 2, 1)), 0);
        // the steep line reaches the frame's top row, and not beyond
        QVERIFY(count(page, red, QRect(column(60), r.frame.top(), column(70) - column(60), 2)) > 0);
        // the cross's arms at 45° from τ
        const int arm = ::printerPixels(4, Page.dpiX);
        QCOMPARE(page.pixel(column(60) + arm, row(0.6) + arm), red);
        QCOMPARE(page.pixel(column(60) - arm, row(0.6) + arm), red);
    }

    // A programmed run prints its program under the current, line by line.
    void programUnderTheCurrent()
    {
        ReportContent c = content(0, 100, -0.5, 1.5);
        c.texts.current.clear();
        c.program = QStringList{"Level 100,20", "Level -100,20 ; reverse"};
        c.description = QStringList{"Cell 3"};
        const ReportLayout r = reportLayout(Page, c, style());
        QStringList texts;
        for (const ReportTextLine& line : r.lines)
            texts << line.text;
        QCOMPARE(texts.mid(4), QStringList({"Current: the program below, numbers in nA", "    Level 100,20",
                                            "    Level -100,20 ; reverse", "Cell 3"}));
    }

    // Values at the grid lines (and the axis ends) in the axis unit, with
    // the decimals their spacing needs, and the titles with the units.
    void axisValues_data()
    {
        QTest::addColumn<double>("potFactor");
        QTest::addColumn<QString>("potUnit");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("potentials");
        QTest::addColumn<QString>("potentialTitle");
        const QStringList tenths{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
        QTest::newRow("mV") << 0.001 << "mV" << true << tenths
                            << QStringList{"1500", "1400", "1200", "1000", "800", "600", "400", "200", "0",
                                           "-200", "-400", "-500"}
                            << "Potential / mV";
        QTest::newRow("V") << 1.0 << "V" << true << tenths
                           << QStringList{"1.5", "1.4", "1.2", "1", "0.8", "0.6", "0.4", "0.2", "0", "-0.2",
                                          "-0.4", "-0.5"}
                           << "Potential / V";
        QTest::newRow("no grid: the ends") << 0.001 << "mV" << false << QStringList{"0", "100"}
                                           << QStringList{"1500", "-500"} << "Potential / mV";
    }
    void axisValues()
    {
        QFETCH(double, potFactor);
        QFETCH(QString, potUnit);
        QFETCH(bool, grid);
        ReportContent c = content(0, 100, -0.5, 1.5);
        c.curve.axes.timeFactor = 1;
        c.curve.axes.potFactor = potFactor;
        c.curve.timeUnit = QStringLiteral("s");
        c.curve.potUnit = potUnit;
        ReportStyle s = style();
        s.grid = grid;
        const ReportLayout r = reportLayout(Page, c, s);
        QStringList times, potentials;
        for (const ReportLabel& v : r.timeValues) {
            times << v.text;
            QCOMPARE(v.box.top(), Y2 + 4); // under the frame, centred on their lines
            QList<int> lines = r.gridColumns;
            lines << L << Right;
            QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
                                [&](int x) { return qAbs(v.box.center().x() - x) <= 1; }));
        }
        for (const ReportLabel& v : r.potentialValues) {
            potentials << v.text;
            QCOMPARE(v.box.right(), L - 4 - 1); // before the frame
            QVERIFY(v.box.left() >= 0);
        }
        QTEST(times, "times");
        QTEST(potentials, "potentials");
        QCOMPARE(r.timeTitle.text, QStringLiteral("Time / s"));
        QTEST(r.potentialTitle.text, "potentialTitle");
        QVERIFY(r.timeTitle.box.top() > r.timeValues.constFirst().box.bottom());
        QVERIFY(r.potentialTitle.box.bottom() < Y1 && r.potentialTitle.box.top() > 54 + 19);
    }

    // Values that would overlap the one before, or leave the page, are left out.
    void valuesThatDoNotFit_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<bool>("allTimes");
        QTest::addColumn<bool>("anyPotential");
        QTest::newRow("large font: some") << 40 << "2.0" << false << true;
        QTest::newRow("no left margin: no potentials") << 12 << "0" << false << false;
    }
    void valuesThatDoNotFit()
    {
        QFETCH(int, points);
        QFETCH(QString, margin);
        ReportContent c = content(0, 100, -0.5, 1.5);
        ReportStyle s = style();
        s.font.setPointSize(points);
        s.marginLeft = s.marginRight = margin;
        const ReportLayout r = reportLayout(Page, c, s);
        QFETCH(bool, allTimes);
        QCOMPARE(r.timeValues.size() == 11, allTimes);
        QVERIFY(!r.timeValues.isEmpty());
        QFETCH(bool, anyPotential);
        QCOMPARE(!r.potentialValues.isEmpty(), anyPotential);
        const QRect page(0, 0, Page.pageWidth, Page.pageHeight);
        for (const QList<ReportLabel>* labels : {&r.timeValues, &r.potentialValues}) {
            for (qsizetype i = 0; i < labels->size(); ++i) {
                QVERIFY(page.contains((*labels)[i].box));
                if (i > 0)
                    QVERIFY(!(*labels)[i].box.intersects((*labels)[i - 1].box));
            }
        }
    }

    // Widths are screen pixels (1/96 inch): on paper nearest(w x dpi / 96),
    // at least 1; below 1 they are what they were (the thinnest line).
    void printerPixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("1 at 600 dpi") << 1 << 600 << 6;
        QTest::newRow("2 at 600 dpi: 12.5 to even") << 2 << 600 << 12;
        QTest::newRow("3 at 600 dpi") << 3 << 600 << 19;
        QTest::newRow("1 at 96 dpi") << 1 << 96 << 1;
        QTest::newRow("1 at 72 dpi: at least 1") << 1 << 72 << 1;
        QTest::newRow("0") << 0 << 600 << 0;
        QTest::newRow("negative") << -3 << 600 << -3;
        QTest::newRow("huge: limited") << INT_MAX << 1200 << 100000;
    }
    void printerPixels()
    {
        QFETCH(int, width);
        QFETCH(int, dpi);
        QTEST(::printerPixels(width, dpi), "pixels");
    }

    // A report on a small 600 dpi page: the frame and the curve drawn with
    // the widths turned into printer pixels.
    void widthsOnA600DpiPage_data()
    {
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<int>("lineWidth");
        QTest::addColumn<int>("framePixels");
        QTest::addColumn<int>("linePixels");
        QTest::newRow("1 and 1") << 1 << 1 << 6 << 6;
        QTest::newRow("2 and 3") << 2 << 3 << 12 << 19;
        QTest::newRow("0 and 0: thinnest") << 0 << 0 << 1 << 1;
    }
    void widthsOnA600DpiPage()
    {
        // 6 x 5 cm at 600 dpi, no unprintable border, 0.5 cm margins.
        PageMetrics page;
        page.paperWidth = page.pageWidth = 1417;
        page.paperHeight = page.pageHeight = 1181;
        page.dpiX = page.dpiY = 600;
        ReportStyle s = style();
        s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = QStringLiteral("0.5");
        s.grid = false;
        s.font.setPointSize(4);
        QFETCH(int, frameWidth);
        QFETCH(int, lineWidth);
        s.frameWidth = frameWidth;
        s.lineWidth = lineWidth;
        const std::vector<DataPoint> points = curve(101, 1, [](int) { return 0.5; });
        const ReportContent c = content(0, 100, 0, 1, points);
        const ReportLayout r = reportLayout(page, c, s);
        QImage image = ImageReportPrinter::blankPage(page);
        {
            QPainter p(&image);
            paintReport(p, page, c, s);
        }
        // Across the frame's left edge, and across the flat curve, halfway.
        const int middleX = r.frame.center().x();
        const int quarterY = r.frame.top() + r.frame.height() / 4;
        int frameRun = 0;
        for (int x = r.frame.left() - 20; x <= r.frame.left() + 20; ++x)
            frameRun += image.pixel(x, quarterY) == FrameRgb;
        const int lineRun = [&] {
            int n = 0;
            for (int y = r.frame.top() + 1; y < r.frame.bottom(); ++y)
                n += image.pixel(middleX, y) == CurveRgb;
            return n;
        }();
        QTEST(frameRun, "framePixels");
        QTEST(lineRun, "linePixels");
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
        const std::vector<DataPoint> points = curve(50, 1, [](int i) { return i * 0.01; });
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
            QCOMPARE(page.pixel(x, 494), FrameRgb);
        // A dashed grid column: some pixels, not all, from the top to the bottom of the frame.
        const int dashed = count(page, FrameRgb, QRect(121, Y1 + 1, 1, Y2 - Y1 - 1));
        QVERIFY(dashed > (Y2 - Y1) / 3 && dashed < Y2 - Y1 - 1);
        // The heading and the texts are printed above and below the frame.
        QVERIFY(count(page, qRgb(0, 0, 0), QRect(L, 54, Right - L, 19)) > 20);
        QVERIFY(count(page, qRgb(0, 0, 0), QRect(L, 679, Right - L, 100)) > 100);
        // The potential values left of the frame, its title above it, the
        // time values and title under it.
        QVERIFY(count(page, qRgb(0, 0, 0), QRect(0, Y1, L - 1, Y2 - Y1)) > 100);
        QVERIFY(count(page, qRgb(0, 0, 0), QRect(L, Y1 - 23, 200, 19)) > 20);
        QVERIFY(count(page, qRgb(0, 0, 0), QRect(L, Y2 + 4, Right - L, 38)) > 100);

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
        const std::vector<DataPoint> points{{10, 0, 0.5}, {20, 0, 0.6}, {30, 0, 0.7}};
        const QImage page = paint(content(10, 100, 0.5, 1.5, points), style());
        QCOMPARE(page.pixel(L, Y2), CurveRgb);
        // The third point: nearest(20 s x 669 / 90) = 149, nearest(0.2 V x 505) = 101.
        QCOMPARE(page.pixel(L + 149, Y2 - 101), CurveRgb);
    }

    // A curve beyond the axis ranges stays inside the frame.
    void curveInsideTheFrame()
    {
        const std::vector<DataPoint> points = curve(300, 1, [](int i) { return std::sin(i * 0.05) * 3; });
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
        const std::vector<DataPoint> points{{-50000 / 6.69, 0, 0}, {100, 0, 1}};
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
        const std::vector<DataPoint> data = curve(points, 100.0 / points, [&](int i) {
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
        const std::vector<DataPoint> data = curve(points, 0.1, [](int i) { return i * 1e-3; });
        RecordingProgress progress;
        paint(content(0, 100, 0, 1, data), style(), &progress);
        QCOMPARE(progress.values, expected);
    }
};

STEPVANE_TEST(ReportPainterTest)
#include "reportpainter_test.moc"
