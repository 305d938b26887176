/*
 * Tests the export of a curve graph as PNG and SVG: it parses typed pixel and centimetre sizes,
 * picks the format from a file name and checks the rendered output. A shared Graph fixture
 * supplies points, axes and a style with pure frame and curve colours. The PNG test decodes the
 * bytes, counts pixels of exact colours, and counts dark text pixels in regions placed by
 * graphAloneLayout. The SVG tests walk the XML for its physical size, viewBox and font sizes, and
 * draw it back with QSvgRenderer.
 */
#include "testmain.h"

#include "core/bgrcolor.h"
#include "print/graphexport.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <vector>

namespace {

// Pure colours, so exact pixel matches find the frame and the curve; smoothed text never matches
// exactly and is found by darkness instead.
const QRgb FrameRgb = qRgb(0, 0, 200);
const QRgb CurveRgb = qRgb(220, 0, 0);

// A fixed curve and style shared by the tests; each test builds its own copy.
struct Graph {
    std::vector<DataPoint> points;
    CurveSnapshot curve;
    ReportStyle style;

    Graph()
    {
        // 5000 points 0.02 s apart span 0 to 99.98, inside the 0-100 time axis; the third value
        // swings 0.5 ± 0.4 over about three periods, inside the -0.5 to 1.5 potential axis.
        for (int i = 0; i < 5000; ++i)
            points.push_back({i * 0.02, 1e-7, 0.5 + 0.4 * std::sin(i * 0.004)});
        curve.points = points;
        curve.axes.timeMin = 0;
        curve.axes.timeMax = 100;
        curve.axes.timeFactor = 1;
        curve.axes.potMin = -0.5;
        curve.axes.potMax = 1.5;
        // The SVG test expects the label 1500 on this axis: the top, 1.5, over this factor of
        // 0.001.
        curve.axes.potFactor = 0.001;
        curve.timeUnit = QStringLiteral("s");
        curve.potUnit = QStringLiteral("mV");
        // The style takes BGR values, while the images are checked against these RGB constants.
        style.frameColor = bgrFromRgb(FrameRgb);
        style.lineColor = bgrFromRgb(CurveRgb);
        style.font = QFont(QStringLiteral("Arial"), 12);
    }
};

// Dark pixels: text, drawn smoothed.
int dark(const QImage& image)
{
    // Counts pixels with grey level under 100, dark enough to be text, whatever its smoothed edge
    // colours.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

// Exact match, alpha included: callers convert to Format_RGB32 first so pixels are opaque like
// qRgb values.
int count(const QImage& image, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == rgb;
    return n;
}

} // namespace

// The graph alone, exported as PNG and SVG.
class GraphExportTest : public QObject {
    Q_OBJECT

private slots:
    // Pixel sizes: 100 is accepted and 99 refused, 20000 per side is allowed but 20000 x 20000
    // exceeds a total pixel limit, and values past int are refused rather than wrapped.
    void imageSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size"); // invalid: refused
        QTest::newRow("default") << "1600 x 1000" << QSize(1600, 1000);
        QTest::newRow("no blanks") << "800x500" << QSize(800, 500);
        QTest::newRow("times sign, blanks around") << " 3000 × 2000 " << QSize(3000, 2000);
        QTest::newRow("star") << "100*100" << QSize(100, 100);
        QTest::newRow("one number") << "1600" << QSize();
        QTest::newRow("decimal") << "1600.5 x 1000" << QSize();
        QTest::newRow("negative") << "-1600 x 1000" << QSize();
        QTest::newRow("too small") << "99 x 1000" << QSize();
        QTest::newRow("too wide") << "20001 x 1000" << QSize();
        QTest::newRow("too many pixels") << "20000 x 20000" << QSize();
        QTest::newRow("beyond int") << "99999999999 x 1000" << QSize();
        QTest::newRow("empty") << "" << QSize();
    }
    void imageSize()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        // Parsing must fail exactly where the row's size is invalid; values are compared only when
        // it succeeds.
        const std::optional<QSize> parsed = parseGraphExportSize(text);
        QCOMPARE(parsed.has_value(), size.isValid());
        if (parsed)
            QCOMPARE(*parsed, size);
    }

    void formatByName()
    {
        // The extension is matched without regard to case; a name that merely ends in "svg"
        // without the dot falls back to PNG.
        QCOMPARE(graphFormatOf("/tmp/a.svg"), GraphFormat::Svg);
        QCOMPARE(graphFormatOf("/tmp/a.SVG"), GraphFormat::Svg);
        QCOMPARE(graphFormatOf("/tmp/a.png"), GraphFormat::Png);
        QCOMPARE(graphFormatOf("/tmp/svg"), GraphFormat::Png);
    }

    // The PNG has the chosen size and shows the frame, the curve and the
    // texts around the frame at every size.
    void png_data()
    {
        QTest::addColumn<QSize>("size");
        // Sizes include one taller than wide and one narrow, so the layout must keep its texts
        // beside and under the frame in either shape.
        QTest::newRow("default") << DefaultGraphExportSize;
        QTest::newRow("small") << QSize(400, 250);
        QTest::newRow("large, tall") << QSize(2400, 3000);
        QTest::newRow("narrow") << QSize(300, 1000);
    }
    void png()
    {
        QFETCH(QSize, size);
        const Graph g;
        QString error;
        // An empty result means failure, with the reason left in error.
        const QByteArray bytes = graphPng(g.curve, g.style, size, &error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        // Converted so that pixel() returns opaque RGB values comparable with the constants.
        const QImage image = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), size);
        // More frame pixels than the width means at least about one full edge was drawn; the curve
        // must cover half the width.
        QVERIFY(count(image, FrameRgb) > size.width());
        QVERIFY(count(image, CurveRgb) > size.width() / 2);
        // The values and titles in the white room left of and under the frame.
        const GraphLayout layout = graphAloneLayout(size, graphExportDpi(size), g.curve, g.style);
        // The frame must leave room on the left and below, or the strips cut next would be empty.
        QVERIFY(layout.frame.left() > 0 && layout.frame.bottom() < size.height() - 1);
        QCOMPARE(layout.timeTitle.text, QStringLiteral("Time / s"));
        QCOMPARE(layout.potentialTitle.text, QStringLiteral("Potential / mV"));
        QVERIFY(layout.potentialValues.size() >= 2 && layout.timeValues.size() >= 2);
        // The strip stops one column short of the frame, and the one below starts two rows under
        // it, so frame pixels stay out of the dark counts.
        const QImage left = image.copy(0, 0, layout.frame.left() - 1, size.height());
        const QImage below = image.copy(0, layout.frame.bottom() + 2, size.width(),
                                        size.height() - layout.frame.bottom() - 2);
        QVERIFY(dark(left) > 50);
        QVERIFY(dark(below) > 100);
    }

    // The SVG has the physical size asked, and its text the report font's
    // size in points at that size: 8.5 x 5.3 cm for a column, 10 pt text.
    void svgPhysicalSize_data()
    {
        // Centimetre sizes accept a decimal comma, a times sign and a trailing cm; 1 x 5 is
        // refused as too small.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QSizeF>("cm");
        QTest::newRow("column") << "8.5 x 5.3" << QSizeF(8.5, 5.3);
        QTest::newRow("page, cm and a decimal comma") << "17,5 × 11 cm" << QSizeF(17.5, 11);
        QTest::newRow("too small") << "1 x 5" << QSizeF();
        QTest::newRow("not a size") << "wide" << QSizeF();
    }
    void svgPhysicalSize()
    {
        QFETCH(QString, typed);
        QFETCH(QSizeF, cm);
        const std::optional<QSizeF> parsed = parseGraphSvgSize(typed);
        QCOMPARE(parsed.has_value(), cm.isValid());
        if (!parsed)
            return;
        QCOMPARE(*parsed, cm);
        Graph g;
        g.style.font.setPointSizeF(10);
        QString error;
        const QByteArray bytes = graphSvg(g.curve, g.style, *parsed, "cell.pem", &error);
        QXmlStreamReader xml(bytes);
        // The last g element's font-size is remembered, so when the text holding the time title is
        // met, fontSize takes the size of its enclosing group.
        double widthMm = 0, heightMm = 0, viewWidth = 0, fontSize = 0, groupFont = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("svg")) {
                widthMm = a.value("width").toString().remove("mm").toDouble();
                heightMm = a.value("height").toString().remove("mm").toDouble();
                viewWidth = a.value("viewBox").toString().split(' ').value(2).toDouble();
            }
            if (xml.name() == QLatin1String("g") && a.hasAttribute("font-size"))
                groupFont = a.value("font-size").toString().toDouble();
            if (xml.name() == QLatin1String("text") &&
                xml.readElementText(QXmlStreamReader::IncludeChildElements).contains("Time / s"))
                fontSize = groupFont; // the axis title's group
        }
        // The svg width and height are in mm, ten per cm.
        QVERIFY(qAbs(widthMm - cm.width() * 10) < 0.1);
        QVERIFY(qAbs(heightMm - cm.height() * 10) < 0.1);
        QVERIFY(viewWidth > 0 && fontSize > 0);
        // Font size is in viewBox units; scaling by mm per unit gives its height on paper, which
        // must match 10 pt, 10 × 25.4 / 72 ≈ 3.53 mm.
        const double textMm = fontSize * widthMm / viewWidth; // the font's height on paper
        QVERIFY2(qAbs(textMm - 10 * 25.4 / 72) < 0.1, qPrintable(QString::number(textMm)));
    }

    // The SVG is an SVG document of paths that Qt draws back, with the
    // axis titles as text.
    void svg()
    {
        const Graph g;
        QString error;
        const QByteArray bytes = graphSvg(g.curve, g.style, DefaultGraphSvgSizeCm, "cell.pem", &error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        QSvgRenderer renderer(bytes);
        QVERIFY(renderer.isValid());
        // The viewBox is the default pixel size, so the drawing uses the same coordinates as the
        // default PNG.
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), DefaultGraphExportSize));

        QXmlStreamReader xml(bytes);
        QString root;
        int paths = 0, polylines = 0;
        QString text;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Only the first start element is recorded, which must be the root.
            if (root.isEmpty())
                root = xml.name().toString();
            if (xml.name() == QLatin1String("path"))
                ++paths;
            if (xml.name() == QLatin1String("polyline"))
                ++polylines;
            if (xml.name() == QLatin1String("text"))
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements) + "|";
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(root, QStringLiteral("svg"));
        // Frame, ticks and curve are drawn as vector paths or polylines; more than ten shows they
        // are not one image.
        QVERIFY(paths + polylines > 10);
        QVERIFY2(text.contains("Time / s") && text.contains("Potential / mV") && text.contains("1500"),
                 qPrintable(text));

        QImage drawn(DefaultGraphExportSize, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter p(&drawn);
        renderer.render(&p);
        p.end();
        // Reddish pixels, not exact matches, since the renderer smooths the curve's edges.
        int red = 0; // drawn smoothed: red, not exactly the curve's colour
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb c = drawn.pixel(x, y);
                red += qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100;
            }
        QVERIFY(red > 500);
    }
};

STEPVANE_TEST(GraphExportTest)
#include "graphexport_test.moc"
