/*
 * Tests previewGeometry, which turns a PreviewInput (A4 page, four margin texts in cm, an
 * orientation row, a grid flag) into the preview's caption, panel and the pixel rectangles of its
 * shapes and labels. The a4 helper builds the input that each test then alters, with orientation,
 * margin text and grid flag varied one at a time.
 */
#include "testmain.h"

#include "print/previewgeometry.h"
#include "support/imagereportprinter.h"

#include <QTest>

// The print dialog's page preview as plain geometry.
class PreviewGeometryTest : public QObject {
    Q_OBJECT

    static PreviewInput a4(int row, const QString& margin = QStringLiteral("2"))
    {
        // All four margins share one text; in.grid is left at its default, which gridBands expects
        // to be shown.
        PreviewInput in;
        in.page = ImageReportPrinter::a4Portrait();
        in.left = in.top = in.right = in.bottom = margin;
        in.orientationRow = row;
        return in;
    }

private slots:
    void orientation_data()
    {
        QTest::addColumn<bool>("printerLandscape"); // how the printer is set now
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<double>("widthCm");
        // Row 0 gives portrait and row 1 landscape, the panel keeping A4's shape: 114 x 160 or 160
        // x 114.
        QTest::newRow("portrait") << false << 0 << "Page size: 21.0 x 29.7 cm" << QRect(40, 24, 114, 160) << 21.0;
        QTest::newRow("Ladscape chosen: the caption turns") << false << 1 << "Page size: 29.7 x 21.0 cm" << QRect(16, 35, 160, 114) << 29.7;
        QTest::newRow("printer in landscape, Portrait chosen") << true << 0 << "Page size: 21.0 x 29.7 cm" << QRect(40, 24, 114, 160) << 21.0;
        QTest::newRow("printer in landscape, Ladscape chosen") << true << 1 << "Page size: 29.7 x 21.0 cm" << QRect(16, 35, 160, 114) << 29.7;
    }
    void orientation()
    {
        QFETCH(bool, printerLandscape);
        QFETCH(int, row);
        PreviewInput in = a4(row);
        if (printerLandscape) {
            // Swapping the sheet's sides mimics a printer already in landscape; the expected
            // results equal the unswapped rows, so only the chosen row decides orientation.
            std::swap(in.page.paperWidth, in.page.paperHeight);
            std::swap(in.page.pageWidth, in.page.pageHeight);
        }
        const PreviewGeometry g = previewGeometry(in);
        QTEST(g.caption, "caption");
        QTEST(g.panel, "panel");
        QFETCH(double, widthCm);
        QVERIFY(qAbs(g.PageWidthCm - widthCm) < 0.05);
    }

    // Margins 2, 2, 2, 2 cm on A4 portrait, and every part placed from them.
    void partsFromTheMargins()
    {
        const PreviewGeometry g = previewGeometry(a4(0));
        // With 2 cm margins shape1 starts 11 pixels in; shape2 starts 10 rows lower at half its
        // height, 69, and shape3 and shape4 are thirds of shape2 inside it.
        QCOMPARE(g.shape1, QRect(11, 11, 91, 138));
        QCOMPARE(g.shape2, QRect(11, 21, 91, 69));
        QCOMPARE(g.shape3, QRect(11, 21 + 23, 91, 23));
        QCOMPARE(g.shape4, QRect(11 + 30, 21, 30, 69));
        // shape5 and both labels sit 1 pixel in from shape1's sides; label4 starts 2 pixels under
        // shape2's bottom, 21 + 69.
        QCOMPARE(g.shape5, QRect(12, 21 + 34, 89, 4));
        QCOMPARE(g.label3, QRect(12, 12, 89, PreviewLabelHeight));
        QCOMPARE(g.label4, QRect(12, 21 + 69 + 2, 89, PreviewLabelHeight));
        QCOMPARE(g.MarginLeft, 2.0);
    }

    void marginTexts_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("shapeLeft");
        QTest::addColumn<int>("shapeWidth");
        // Only the left margin changes, so left plus width stays 102 in every row: 11 + 91, 19 +
        // 83, -5 + 108, 163 - 61.
        QTest::newRow("decimal") << "3.5" << 19 << 83;
        // Unlike the SVG size, a decimal comma is not read here; the text counts as 0 and shape1
        // starts at the sheet's edge.
        QTest::newRow("not a number counts as 0") << "2,5" << 0 << 102;
        QTest::newRow("empty counts as 0") << "" << 0 << 102;
        QTest::newRow("negative") << "-1" << -5 << 108;
        // Margins wider than the sheet: a negative width, shown as nothing.
        QTest::newRow("beyond the paper") << "30" << 163 << -61;
    }
    void marginTexts()
    {
        QFETCH(QString, left);
        PreviewInput in = a4(0);
        in.left = left;
        const PreviewGeometry g = previewGeometry(in);
        QTEST(g.shape1.left(), "shapeLeft");
        QTEST(g.shape1.width(), "shapeWidth");
    }

    // The grid is shown by default and hidden when in.grid is false.
    void gridBands()
    {
        PreviewInput in = a4(0);
        QVERIFY(previewGeometry(in).gridShown);
        in.grid = false;
        QVERIFY(!previewGeometry(in).gridShown);
    }
};

STEPVANE_TEST(PreviewGeometryTest)
#include "previewgeometry_test.moc"
