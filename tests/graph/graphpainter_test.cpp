/*
 * Checks the plot drawing: conversion of colours to and from a BGR integer, the background, frame
 * and grid that drawBackgroundAndGrid paints at the places gridGeometry gives, and the curve drawn
 * by drawCurve, drawCurvePerSegment and drawCurvePoint. Helpers in the anonymous namespace build
 * axis states that fill a box, seeded synthetic curves of several shapes, and bitwise comparisons
 * of CurveState. A failure therefore names the first differing pixel or both differing states. The
 * curve functions carry a CurveState across calls: the filter value, the last pixel position and
 * whether the pen is up. The curve tests set penUp before the first point. The central test
 * requires all three curve paths to leave identical pixels and bit-identical states for the same
 * points.
 */
#include "testmain.h"

#include "core/datapoint.h"
#include "core/axisscaling.h"
#include "graph/graphpainter.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// The grid's grey and the frame's black, as read back from an RGB32 image.
const QRgb Grey = qRgb(128, 128, 128);
const QRgb Black = qRgb(0, 0, 0);
// Background is the colour drawBackgroundAndGrid is asked to fill with; CurveColor, the pen of
// every curve, differs from it, from grey and from black, so curve pixels can be told apart.
const QColor Background(255, 255, 200);
const QColor CurveColor(220, 0, 0);

// Builds an axis state with unit factors and scales that make the ranges exactly fill the box. For
// example, 0..100 s over 451 px gives 4.51 px per s, and -1..1 V over 273 px gives 136.5 px per V.
// A reversed range gives a negative scale.
AxisState axesFor(double timeMin, double timeMax, double potMin, double potMax, int width,
                  int height)
{
    AxisState a;
    a.timeMin = timeMin;
    a.timeMax = timeMax;
    a.timeFactor = 1;
    a.timeScale = width / (timeMax - timeMin);
    a.potMin = potMin;
    a.potMax = potMax;
    a.potFactor = 1;
    a.potScale = height / (potMax - potMin);
    return a;
}

QImage backgroundImage(const AxisState& axes, int width, int height,
                       QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    // The green fill is never a colour the checks accept, so any pixel the background drawing
    // leaves untouched fails them.
    image.fill(Qt::green); // anything the background must cover
    drawBackgroundAndGrid(image, axes, Background);
    return image;
}

// Counts exact colour matches along row y; the grid tests use it to tell full, dotted and crossing
// rows apart.
int countInRow(const QImage& image, int y, QRgb rgb)
{
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, y) == rgb;
    return n;
}

// Keeps only positions inside 0..limit-1, because the grid geometry may list lines that fall
// outside the picture.
QSet<int> visibleSet(const QList<int>& positions, int limit)
{
    QSet<int> s;
    for (int v : positions)
        if (v >= 0 && v < limit)
            s.insert(v);
    return s;
}

// Compares bit patterns, not values: a NaN state then equals the same NaN, where == would call the
// two states different, and 0.0 and -0.0 count as different.
bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameState(const CurveState& a, const CurveState& b)
{
    return sameDouble(a.filterState, b.filterState) && sameDouble(a.lastX, b.lastX)
        && sameDouble(a.lastY, b.lastY) && a.penUp == b.penUp;
}

// Prints 17 significant digits, so two different doubles also print differently in a failure
// message.
QString stateText(const CurveState& s)
{
    return QStringLiteral("f=%1 x=%2 y=%3 up=%4")
        .arg(s.filterState, 0, 'g', 17)
        .arg(s.lastX, 0, 'g', 17)
        .arg(s.lastY, 0, 'g', 17)
        .arg(s.penUp);
}

// Scans row by row for the first pixel where the two images differ and gives both ARGB values in
// hex; b must be at least as large as a.
QString firstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel (%1, %2): %3 vs %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return QStringLiteral("none");
}

// A chronopotentiogram: a slow rise, then the transition near 60 s.
double chronopotential(double t)
{
    // At t = 60 s the logistic term is 0.45, so p ≈ 0.1 + 0.05 × ln 61 + 0.45 ≈ 0.756 V.
    return 0.1 + 0.05 * std::log1p(t) + 0.9 / (1 + std::exp(-(t - 60) / 1.5));
}

std::vector<DataPoint> makeCurve(const QString& kind, int n)
{
    // A fixed seed gives the same points every time, so the three drawing paths and every run see
    // one curve.
    std::mt19937 rng(12345);
    std::normal_distribution<double> noise(0, 0.005);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A negative count gives an empty curve instead of a huge size_t.
    std::vector<DataPoint> pts(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // u runs from 0 to 1 across the points; a single point sits at u = 0.5, i.e. 50 s.
        const double u = n > 1 ? double(i) / (n - 1) : 0.5;
        double t = 100 * u;
        double p = chronopotential(t) + noise(rng);
        if (kind == QLatin1String("steps")) {
            // Blocks of n / 20 points alternate between 0.8 and -0.3 V, e.g. blocks of 250 for
            // 5000 points; max(1, …) keeps the division defined below 20 points.
            p = ((i / std::max(1, n / 20)) % 2 ? 0.8 : -0.3) + noise(rng);
        } else if (kind == QLatin1String("sawtooth")) {
            // time runs forwards and backwards over the axis 37 times
            const double phase = std::fmod(u * 37, 1.0);
            // A triangle wave: within each of the 37 cycles t climbs from 0 to 100 over the first
            // half and falls back over the second.
            t = 100 * (phase < 0.5 ? 2 * phase : 2 - 2 * phase);
            p = 0.9 * std::sin(u * 400);
        } else if (kind == QLatin1String("alternating")) {
            t = (i % 2) ? 30.1 : 30.4; // two neighbouring columns, one segment each
            p = 0.3 * std::sin(i * 0.01);
        } else if (kind == QLatin1String("flat")) {
            p = 0.25;
        } else if (kind == QLatin1String("nonfinite")) {
            // The first point is also a multiple of 113, so it gets a NaN time; a multiple of both
            // 113 and 127 takes NaN.
            if (i % 113 == 0)
                t = nan;
            else if (i % 127 == 0)
                t = (i % 2) ? inf : -inf;
            if (u > 0.9) { // a non-finite potential spoils the filter from there on
                if (i % 97 == 0)
                    p = nan;
                else if (i % 89 == 0)
                    p = (i % 2) ? inf : -inf;
            }
        } else if (kind == QLatin1String("outside")) {
            // Times run from -50 to 150 s, past both ends of a 0..100 s axis, and every seventh
            // potential jumps to ±50 V.
            t = -50 + 200 * u;
            if (i % 7 == 0)
                p = (i % 2) ? 50 : -50;
            // Points 3, 1003, 2003 and so on lie at 1e12 s.
            if (i % 1000 == 3)
                t = 1e12;
        }
        pts[size_t(i)] = {t, 0.001, p};
    }
    return pts;
}

// The curve of `points` on `axes` with the damping weights, as the window
// hands it to the drawing code.
CurveSnapshot curveOf(const AxisState& axes, std::span<const DataPoint> points, double damping,
                      double complement)
{
    // The two weights go in as given; the tests pass 0.5 and 0.5 or damping and 1 - damping.
    CurveSnapshot curve;
    curve.points = points;
    curve.axes = axes;
    curve.damping = {damping, complement};
    return curve;
}

} // namespace

// Lets QImage::Format serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(QImage::Format)

class GraphPainterTest : public QObject {
    Q_OBJECT
private slots:
    void colors_data()
    {
        QTest::addColumn<int>("bgr");
        QTest::addColumn<QColor>("color");
        // Each row is checked in both directions. The low byte is red, so 0x123456 holds red 0x56,
        // green 0x34 and blue 0x12.
        QTest::newRow("red is the low byte") << 0x0000FF << QColor(255, 0, 0);
        QTest::newRow("blue is the high byte") << 0xFF0000 << QColor(0, 0, 255);
        QTest::newRow("mixed") << 0x123456 << QColor(0x56, 0x34, 0x12);
        QTest::newRow("white") << 0xFFFFFF << QColor(255, 255, 255);
    }
    void colors()
    {
        QFETCH(int, bgr);
        QFETCH(QColor, color);
        QCOMPARE(colorFromBgr(bgr), color);
        QCOMPARE(bgrFromColor(color), bgr);
    }

    // Every pixel that no grid line claims is the background, and every edge
    // pixel that no grid line claims is the black frame.
    void backgroundAndFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("plot size") << 451 << 273;
        QTest::newRow("small") << 7 << 9;
    }
    void backgroundAndFrame()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const AxisState axes = axesFor(0, 100, -1, 1, width, height);
        // Every grid test uses a box of 451 x 273 or 7 x 9, so lines, frame and background can be
        // checked pixel by pixel.
        const QImage image = backgroundImage(axes, width, height);
        const GridGeometry g = gridGeometry(axes, height);
        QSet<int> rows = visibleSet(g.dottedRows, height);
        // The zero line is not among the dotted rows, so it is added to the rows whose pixels may
        // be grey.
        rows.insert(g.zeroRow);
        const QSet<int> columns = visibleSet(g.columns, width);
        const QRgb bg = Background.rgb();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb px = image.pixel(x, y);
                if (rows.contains(y) || columns.contains(x)) {
                    // A grid pixel may be grey, background in a gap of a dotted line, or black
                    // where the line meets the frame.
                    QVERIFY2(px == Grey || px == bg || px == Black, qPrintable(QString("%1,%2").arg(x).arg(y)));
                    continue;
                }
                // Off the grid lines the outermost rows and columns form the frame.
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                QVERIFY2(px == (edge ? Black : bg), qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
    }

    // Rows of the horizontal grid and of the zero line in a 451 x 273 box.
    void potentialGrid_data()
    {
        QTest::addColumn<double>("potMin");
        QTest::addColumn<double>("potMax");
        QTest::addColumn<bool>("zeroShown");
        QTest::addColumn<int>("zeroRow");
        QTest::addColumn<QList<int>>("dottedRows");
        // Off zero the dotted rows fall at k × 27.3 px, rounded: 54.6 → 55 and 136.5 → 136; the
        // -1..1 V row shows that anchoring at zero shifts them.
        QTest::newRow("-1..1 V, anchored at zero")
            << -1.0 << 1.0 << true << 136 << QList<int>{27, 54, 81, 109, 163, 191, 218, 245, 272};
        // Off zero: each line on the row of its value, a tenth of the range
        // apart from the top end (as the printout has them).
        QTest::newRow("0..1 V, tenths from the top")
            << 0.0 << 1.0 << false << 0 << QList<int>{27, 55, 82, 109, 136, 164, 191, 218, 246};
        // The zero row 218 takes the place of the dotted line that would lie there, so 218 is
        // missing from the dotted rows.
        QTest::newRow("-0.2..0.8 V, zero off centre")
            << -0.2 << 0.8 << true << 218 << QList<int>{27, 54, 82, 109, 136, 163, 191, 245};
        // -0.75 V lies at 136.5, a hair lower after nine tenths are taken off.
        QTest::newRow("-1..-0.5 V, below zero") << -1.0 << -0.5 << false << 0
                                                << QList<int>{27, 55, 82, 109, 137, 164, 191, 218, 246};
    }
    void potentialGrid()
    {
        QFETCH(double, potMin);
        QFETCH(double, potMax);
        QFETCH(bool, zeroShown);
        QFETCH(int, zeroRow);
        QFETCH(QList<int>, dottedRows);
        const int w = 451, h = 273;
        const AxisState axes = axesFor(0, 100, potMin, potMax, w, h);
        QImage image(w, h, QImage::Format_RGB32);
        const GridResult result = drawBackgroundAndGrid(image, axes, Background);
        QCOMPARE(result.zeroLineShown, zeroShown);
        if (zeroShown)
            QCOMPARE(result.zeroRow, zeroRow);

        const QSet<int> expected(dottedRows.begin(), dottedRows.end());
        QCOMPARE(visibleSet(gridGeometry(axes, h).dottedRows, h), expected);
        // Rows without a horizontal line only meet the vertical grid lines.
        const int crossings = int(visibleSet(gridGeometry(axes, h).columns, w).size());
        // Worked widths: the zero row is grey across all but at most the two frame pixels, a
        // dotted row covers more than a fifth of the row but not all of it, and any other row is
        // grey only where vertical lines cross it.
        for (int y = 0; y < h; ++y) {
            const int grey = countInRow(image, y, Grey);
            if (zeroShown && y == zeroRow)
                QVERIFY2(grey >= w - 2, qPrintable(QString("zero row %1: %2").arg(y).arg(grey)));
            else if (expected.contains(y))
                QVERIFY2(grey > w / 5 && grey < w - 2,
                         qPrintable(QString("dotted row %1: %2").arg(y).arg(grey)));
            else
                QVERIFY2(grey <= crossings, qPrintable(QString("row %1: %2").arg(y).arg(grey)));
        }
    }

    void timeGrid_data()
    {
        QTest::addColumn<double>("timeMin");
        QTest::addColumn<double>("timeMax");
        QTest::addColumn<QList<int>>("columns");
        // 0..100 s over 400 px is 4 px per s, so lines every 10 s fall on columns 40, 80 … 360.
        QTest::newRow("0..100 s")
            << 0.0 << 100.0 << QList<int>{40, 80, 120, 160, 200, 240, 280, 320, 360};
        // Steps of 5.5 s from 0 s put 49.5 s in range, at (49.5 - 45) × 40 = 180 px; 44 s lies
        // left of the box and 55 s falls on x = 400, just past the last column.
        QTest::newRow("zoomed to 45..55 s: lines stay at tenths of 55 s from 0 s")
            << 45.0 << 55.0 << QList<int>{180};
        QTest::newRow("backwards 100..0 s: one step to t = 0, off the box")
            << 100.0 << 0.0 << QList<int>{};
    }
    void timeGrid()
    {
        QFETCH(double, timeMin);
        QFETCH(double, timeMax);
        QFETCH(QList<int>, columns);
        const int w = 400, h = 100;
        const AxisState axes = axesFor(timeMin, timeMax, 0, 1, w, h);
        const QImage image = backgroundImage(axes, w, h);
        const QSet<int> expected(columns.begin(), columns.end());
        QCOMPARE(visibleSet(gridGeometry(axes, h).columns, w), expected);
        // The frame columns at both edges are skipped, since they are black from top to bottom.
        for (int x = 1; x < w - 1; ++x) {
            int grey = 0;
            for (int y = 0; y < h; ++y)
                grey += image.pixel(x, y) == Grey;
            // 0..1 V has 10 dotted rows, 9 of them in the box
            if (expected.contains(x))
                QVERIFY2(grey > h / 5 && grey < h, qPrintable(QString::number(x)));
            else
                QVERIFY2(grey <= 9, qPrintable(QString("%1: %2").arg(x).arg(grey)));
        }
    }

    // The grid loops end whatever the axis fields hold.
    void gridLoopsEnd_data()
    {
        QTest::addColumn<double>("timeMax");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // 0..1 V: nine tenths below 1 V and the last one, a hair above 0 V,
        // on the bottom edge.
        QTest::newRow("time max 0") << 0.0 << 273 << 1 << 10;
        // The comment above explains the 10 rows; zero or negative time max still yields a single
        // column.
        QTest::newRow("time max negative") << -5.0 << 273 << 1 << 10;
        // A NaN or infinite time max yields no columns at all.
        QTest::newRow("time max NaN") << nan << 273 << 0 << 10;
        QTest::newRow("time max infinite") << inf << 273 << 0 << 10;
        QTest::newRow("tenth of time max is 0") << 5e-324 << 273 << 1 << 10;
        // Even a box one pixel high, or none, gets all 10 rows.
        QTest::newRow("box of one pixel") << 100.0 << 1 << 10 << 10;
        QTest::newRow("box of no height") << 100.0 << 0 << 10 << 10;
    }
    void gridLoopsEnd()
    {
        QFETCH(double, timeMax);
        QFETCH(int, height);
        QFETCH(int, columns);
        QFETCH(int, rows);
        // axesFor gets at least one pixel, so its potential scale stays finite, while gridGeometry
        // gets the raw height, zero included.
        AxisState axes = axesFor(0, 100, 0, 1, 451, std::max(height, 1));
        axes.timeMax = timeMax;
        const GridGeometry g = gridGeometry(axes, height);
        QCOMPARE(g.columns.size(), columns);
        QCOMPARE(g.dottedRows.size(), rows);
        // A QImage needs at least one row, so the drawing call also gets one pixel at least.
        QImage image(451, std::max(height, 1), QImage::Format_RGB32);
        drawBackgroundAndGrid(image, axes, Background); // must end as well
    }

    // Potentials 0, 1, 1 V with damping 0.5 are drawn at 0, 0.5 and 0.75 V,
    // and a second full redraw draws exactly the same.
    void dampedCurveRows()
    {
        const int w = 451, h = 273;
        // 45.1 px per s and 136.5 px per V.
        const AxisState axes = axesFor(0, 10, -1, 1, w, h);
        const std::vector<DataPoint> pts{{0, 0, 0}, {1, 0, 1}, {2, 0, 1}};

        QImage first = backgroundImage(axes, w, h);
        CurveState state;
        state.penUp = true;
        // Damping 0.5 weighs the filter and the new potential equally: 0, then 0.5 × 0 + 0.5 × 1 =
        // 0.5, then 0.5 × 0.5 + 0.5 × 1 = 0.75.
        drawCurve(first, state, curveOf(axes, pts, 0.5, 0.5), CurveColor);
        QCOMPARE(state.filterState, 0.75);
        QCOMPARE(state.penUp, false);

        // 0 V: 136.5 px up, row 273 - 136; 0.5 V: 204.75 -> row 68; 0.75 V: 238.875 -> row 34
        const QRgb c = CurveColor.rgb();
        // Columns: t = 0 is column 0, t = 1 is 45.1 → 45, t = 2 is 90.2 → 90.
        QCOMPARE(first.pixel(0, 137), c);
        QCOMPARE(first.pixel(45, 68), c);
        QCOMPARE(first.pixel(90, 34), c);
        // The curve stops at the last point's column and is one pixel thick there.
        QVERIFY(first.pixel(91, 34) != c);
        QVERIFY(first.pixel(90, 33) != c && first.pixel(90, 35) != c);

        QImage second = first;
        // The new background covers the first curve. With the pen up again the filter starts over
        // from the first point, which is why it ends at 0.75 again rather than going on from 0.75.
        drawBackgroundAndGrid(second, axes, Background);
        state.penUp = true;
        drawCurve(second, state, curveOf(axes, pts, 0.5, 0.5), CurveColor);
        QCOMPARE(second, first);
        QCOMPARE(state.filterState, 0.75);
    }

    // Pixel positions are rounded to the nearest integer, halves to even.
    void curvePixelsRoundHalvesToEven_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<int>("column");
        QTest::newRow("0.5 to 0") << 0.5 << 0;
        QTest::newRow("1.5 to 2") << 1.5 << 2;
        QTest::newRow("2.5 to 2") << 2.5 << 2;
        QTest::newRow("3.49 to 3") << 3.49 << 3;
        QTest::newRow("6.5 to 6") << 6.5 << 6;
    }
    void curvePixelsRoundHalvesToEven()
    {
        QFETCH(double, time);
        QFETCH(int, column);
        const int w = 10, h = 20;
        const AxisState axes = axesFor(0, 10, 0, 20, w, h); // 1 px per s and per V
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        CurveState state;
        state.penUp = true;
        QPainter p(&image);
        // Damping 0 with weight 1 passes each potential unfiltered, so the two points make a
        // vertical segment in one column from row 18 up to row 14.
        drawCurvePoint(p, h, state, axes, 0, 1, time, 2.5, CurveColor);  // y 2.5 -> 2: row 18
        drawCurvePoint(p, h, state, axes, 0, 1, time, 5.5, CurveColor);  // y 5.5 -> 6: row 14
        p.end();
        // Only the chosen column's rows 14..18 may carry the curve colour.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                QCOMPARE(image.pixel(x, y) == CurveColor.rgb(), x == column && y >= 14 && y <= 18);
    }

    // A point far beyond the axis lands on column 10000; a time that is not a
    // number on column -10000.
    void farPointsAreClamped()
    {
        const int w = 451, h = 273;
        const AxisState axes = axesFor(0, 10, -1, 1, w, h);
        QImage image = backgroundImage(axes, w, h);
        CurveState state;
        state.penUp = true;
        QPainter p(&image);
        // 5 s is 225.5 px, which rounds to 226 (even); 0 V is 136.5 px up, which rounds to 136,
        // i.e. row 137. With the pen up this only sets the start.
        drawCurvePoint(p, h, state, axes, 0, 1, 5, 0, CurveColor);
        // 1e9 s clamps to column 10000. The returned rectangle is clipped to the picture, so it
        // ends at the last column.
        const QRect touched = drawCurvePoint(p, h, state, axes, 0, 1, 1e9, 0, CurveColor);
        p.end();
        QCOMPARE(state.lastX, 10000.0);
        QCOMPARE(touched, QRect(QPoint(226, 137), QPoint(w - 1, 137)));
        for (int x = 226; x < w; ++x)
            QCOMPARE(image.pixel(x, 137), CurveColor.rgb());

        QPainter q(&image);
        // A NaN time clamps to -10000, and a potential of 1e9 clamps to +10000.
        drawCurvePoint(q, h, state, axes, 0, 1, std::numeric_limits<double>::quiet_NaN(), 1e9,
                       CurveColor);
        QCOMPARE(state.lastX, -10000.0);
        QCOMPARE(state.lastY, 10000.0);
    }

    // With no stored points only background and grid are drawn; the first
    // point afterwards draws nothing but starts the curve.
    void emptyStoreThenFirstPoint()
    {
        const int w = 451, h = 273;
        const AxisState axes = axesFor(0, 10, -1, 1, w, h);
        const QImage grid = backgroundImage(axes, w, h);
        QImage image = grid;
        CurveState state;
        state.penUp = true;
        // With no points the picture stays as it was and the pen stays up.
        drawCurve(image, state, curveOf(axes, {}, 0.5, 0.5), CurveColor);
        QCOMPARE(image, grid);
        QVERIFY(state.penUp);

        QPainter p(&image);
        // The first point after the pen is up draws nothing and returns an empty rectangle. Its
        // potential enters the filter unweighted (0.4, not 0.5 × 0.4), and lastX keeps the
        // unrounded 1 × 45.1.
        QVERIFY(drawCurvePoint(p, h, state, axes, 0.5, 0.5, 1, 0.4, CurveColor).isEmpty());
        p.end();
        QCOMPARE(image, grid);
        QVERIFY(!state.penUp);
        QCOMPARE(state.filterState, 0.4);
        QCOMPARE(state.lastX, 45.1);

        p.begin(&image);
        // t = 2 is 90.2 → column 90. 0.4 V is 1.4 × 136.5 = 191.1 px up → row 273 - 191 = 82. The
        // filter stays at 0.4, so the segment is flat from column 45.
        const QRect touched = drawCurvePoint(p, h, state, axes, 0.5, 0.5, 2, 0.4, CurveColor);
        p.end();
        QCOMPARE(touched, QRect(QPoint(45, 82), QPoint(90, 82)));
        QCOMPARE(image.pixel(45, 82), CurveColor.rgb());
        QCOMPARE(image.pixel(90, 82), CurveColor.rgb());
    }

    // Before the plot has a size there is no picture: drawing changes only
    // the curve's state, as it would on a picture.
    void noPictureKeepsTheCurveGoing()
    {
        const AxisState axes = axesFor(0, 100, -1, 1, 451, 273);
        const std::vector<DataPoint> pts = makeCurve("noisy", 500);
        QImage none;
        // Even on a null image the grid result still reports the zero line.
        const GridResult grid = drawBackgroundAndGrid(none, axes, Background);
        QVERIFY(grid.zeroLineShown);
        CurveState onNothing;
        onNothing.penUp = true;
        // A null image stays null, but the state still moves through all 500 points.
        drawCurve(none, onNothing, curveOf(axes, pts, 0.5, 0.5), CurveColor);
        QVERIFY(none.isNull());

        // A picture only 10 px wide leaves nearly the whole curve outside it; the state must still
        // come out bit for bit as on no picture.
        QImage picture(10, 273, QImage::Format_RGB32);
        CurveState onPicture;
        onPicture.penUp = true;
        // The per-segment path serves as the reference here.
        drawCurvePerSegment(picture, onPicture, curveOf(axes, pts, 0.5, 0.5), CurveColor);
        QVERIFY2(sameState(onNothing, onPicture),
                 qPrintable(stateText(onNothing) + " / " + stateText(onPicture)));
    }

    // Every pixel a live point changes lies in the rectangle it returns.
    void touchedRectangleHoldsTheSegment()
    {
        const int w = 120, h = 80;
        const AxisState axes = axesFor(0, 10, -1, 1, w, h);
        QImage image = backgroundImage(axes, w, h);
        CurveState state;
        state.penUp = true;
        const std::vector<DataPoint> pts = makeCurve("sawtooth", 300);
        for (const DataPoint& pt : pts) {
            const QImage before = image;
            QPainter p(&image);
            // time / 10 fits the 0..100 s sawtooth onto the 0..10 s axis; damping is 0.3 with
            // weight 0.7.
            const QRect r = drawCurvePoint(p, h, state, axes, 0.3, 0.7, pt.time / 10, pt.potential,
                                           CurveColor);
            p.end();
            // Any pixel changed by this point must lie in the rectangle the call returned.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (image.pixel(x, y) != before.pixel(x, y))
                        QVERIFY2(r.contains(x, y), qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
    }

    // The full redraw leaves exactly the pixels and the state of drawing the
    // points one by one.
    void fullRedrawMatchesPointByPoint_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("timeMin");
        QTest::addColumn<double>("timeMax");
        QTest::addColumn<double>("potMin");
        QTest::addColumn<double>("potMax");
        QTest::addColumn<bool>("continuing");
        QTest::addColumn<QImage::Format>("format");
        const auto rgb = QImage::Format_RGB32;
        QTest::newRow("dense noisy") << "noisy" << 20000 << 0.0 << 0.0 << 100.0 << -0.5 << 1.5 << false << rgb;
        QTest::newRow("dense noisy, damped") << "noisy" << 20000 << 0.98 << 0.0 << 100.0 << -0.5 << 1.5 << false << rgb;
        QTest::newRow("steps") << "steps" << 5000 << 0.5 << 0.0 << 100.0 << -1.0 << 1.0 << false << rgb;
        QTest::newRow("sawtooth across columns") << "sawtooth" << 30000 << 0.2 << 0.0 << 100.0 << -1.0 << 1.0 << false << rgb;
        QTest::newRow("two columns in turn") << "alternating" << 4000 << 0.0 << 0.0 << 100.0 << -1.0 << 1.0 << false << rgb;
        QTest::newRow("flat, one row") << "flat" << 5000 << 0.5 << 0.0 << 100.0 << 0.0 << 1.0 << false << rgb;
        QTest::newRow("non-finite values") << "nonfinite" << 20000 << 0.5 << 0.0 << 100.0 << -0.5 << 1.5 << false << rgb;
        QTest::newRow("non-finite values, no damping") << "nonfinite" << 20000 << 0.0 << 0.0 << 100.0 << -0.5 << 1.5 << false << rgb;
        QTest::newRow("points outside the box") << "outside" << 20000 << 0.3 << 0.0 << 100.0 << -1.0 << 1.0 << false << rgb;
        QTest::newRow("backwards time axis") << "noisy" << 20000 << 0.5 << 100.0 << 0.0 << -0.5 << 1.5 << false << rgb;
        QTest::newRow("upside-down potential axis") << "noisy" << 20000 << 0.5 << 0.0 << 100.0 << 1.5 << -0.5 << false << rgb;
        QTest::newRow("zoomed into one second") << "noisy" << 50000 << 0.5 << 40.0 << 41.0 << 0.2 << 0.4 << false << rgb;
        QTest::newRow("single point") << "noisy" << 1 << 0.5 << 0.0 << 100.0 << -0.5 << 1.5 << false << rgb;
        QTest::newRow("continuing a drawn curve") << "noisy" << 3000 << 0.5 << 0.0 << 100.0 << -0.5 << 1.5 << true << rgb;
        // 300000 points crowd hundreds into each of the 451 columns.
        QTest::newRow("huge count") << "noisy" << 300000 << 0.9 << 0.0 << 100.0 << -0.5 << 1.5 << false << rgb;
        QTest::newRow("premultiplied image") << "sawtooth" << 20000 << 0.5 << 0.0 << 100.0 << -1.0 << 1.0 << false
                                             << QImage::Format_ARGB32_Premultiplied;
    }
    // The merged full redraw, the per-segment redraw and a loop of drawCurvePoint start from the
    // same background and state. They must leave equal pixels and bit-identical states. The
    // picture changes only when a segment is drawn: with two or more points, or with one point
    // continuing a drawn curve.
    void fullRedrawMatchesPointByPoint()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        QFETCH(double, damping);
        QFETCH(double, timeMin);
        QFETCH(double, timeMax);
        QFETCH(double, potMin);
        QFETCH(double, potMax);
        QFETCH(bool, continuing);
        QFETCH(QImage::Format, format);
        const int w = 451, h = 273;
        const AxisState axes = axesFor(timeMin, timeMax, potMin, potMax, w, h);
        const std::vector<DataPoint> pts = makeCurve(kind, count);
        const double complement = 1 - damping;
        const QImage background = backgroundImage(axes, w, h, format);

        CurveState start;
        start.penUp = true;
        // A state as if a curve had already been drawn, with the pen down, so the first point
        // joins on to it.
        if (continuing)
            start = {0.2, 200.4, 100.5, false};

        QImage merged = background;
        CurveState mergedState = start;
        const CurveSnapshot curve = curveOf(axes, pts, damping, complement);
        drawCurve(merged, mergedState, curve, CurveColor);

        QImage perSegment = background;
        CurveState perSegmentState = start;
        drawCurvePerSegment(perSegment, perSegmentState, curve, CurveColor);

        QImage pointByPoint = background;
        CurveState pointState = start;
        {
            QPainter p(&pointByPoint);
            for (const DataPoint& pt : pts)
                drawCurvePoint(p, h, pointState, axes, damping, complement, pt.time, pt.potential,
                               CurveColor);
        }

        // On failure the message names the first pixel where the images differ.
        QVERIFY2(merged == perSegment, qPrintable(firstDifference(merged, perSegment)));
        QVERIFY2(merged == pointByPoint, qPrintable(firstDifference(merged, pointByPoint)));
        QVERIFY2(sameState(mergedState, perSegmentState),
                 qPrintable(stateText(mergedState) + " / " + stateText(perSegmentState)));
        // Comparing bits makes a NaN filter left by the non-finite rows count as equal.
        QVERIFY2(sameState(mergedState, pointState),
                 qPrintable(stateText(mergedState) + " / " + stateText(pointState)));
        // a curve with a segment must show on the picture
        QCOMPARE(merged != background, count > 1 || continuing);
    }
};

STEPVANE_TEST(GraphPainterTest)
#include "graphpainter_test.moc"
