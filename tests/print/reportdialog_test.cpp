/*
 * Drives ReportDialog through its widgets, reached via controls(), against an ImageReportPrinter
 * and a ScriptedChoosers that replays queued colour and font answers and records the presets it
 * was shown. init rebuilds the printer, choosers and dialog for each test function, so no test
 * sees another's choices, and cleanup destroys the dialog. The tests check the fixed layout and
 * texts, how margin edits, orientation and the grid box move the page preview, what the preview
 * hands to the report paint callback, and how the colour and font choosers update the samples.
 */
#include "testmain.h"

#include "print/printingwindow.h"
#include "print/reportdialog.h"
#include "support/imagereportprinter.h"
#include "support/windowcontrols.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

namespace {

// Answers the choosers from a script; no answer is a cancelled chooser.
struct ScriptedChoosers : ReportChoosers {
    // Queued answers for chooseColor, taken from the front; an empty queue stands for a cancelled
    // chooser, which returns the initial colour unchanged.
    std::deque<QColor> colors;
    std::deque<QFont> fonts;
    // Every initial colour passed to chooseColor, cancelled or not, so tests can check which
    // colour the dialog preset.
    QList<QColor> colorPresets;
    QList<QFont> fontPresets;
    QColor chooseColor(const QColor& initial) override
    {
        colorPresets << initial;
        if (colors.empty())
            return initial;
        const QColor c = colors.front();
        colors.pop_front();
        return c;
    }
    // The preview paints its page into a PDF file, as Qt's preview would
    // into its own pages.
    QString previewPdf;
    // The orientation of the printer's page layout at each preview, taken before painting.
    QList<QPageLayout::Orientation> previewOrientations;
    void showPreview(QPrinter& printer, const std::function<void(QPrinter*)>& paint) override
    {
        previewOrientations << printer.pageLayout().orientation();
        // Pointing the printer at previewPdf lets a test prove by the file's size that the paint
        // callback drew something.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(previewPdf);
        // The dialog's paint function runs at once, on this printer, for each preview.
        paint(&printer);
    }
    QFont chooseFont(const QFont& initial) override
    {
        fontPresets << initial;
        if (fonts.empty())
            return initial;
        const QFont f = fonts.front();
        fonts.pop_front();
        return f;
    }
};

} // namespace

// The print report dialog through its controls, on an A4 test printer.
class PrintDialogTest : public QObject {
    Q_OBJECT

    ImageReportPrinter printer;
    ScriptedChoosers choosers;
    // d is destroyed in cleanup and rebuilt in init after printer and choosers are reset, so each
    // dialog is built against the fresh objects.
    std::unique_ptr<ReportDialog> d;

private slots:
    void init()
    {
        // Assigning fresh objects clears the scripted answers, recorded presets and printer state
        // left by the previous test.
        printer = ImageReportPrinter();
        choosers = ScriptedChoosers();
        d = std::make_unique<ReportDialog>(printer, choosers);
        d->refreshSamples();
    }
    void cleanup() { d.reset(); }

    // The controls have fixed places: with the desktop's font much larger,
    // every caption still fits its control (the preview's sample texts are
    // drawn to the page's scale and are left out).
    void captionsFitWithALargeDesktopFont()
    {
        const QFont desktop = QApplication::font();
        QFont large = desktop;
        // 1.6 times the desktop's point size, so 9 pt becomes 14.4 pt.
        large.setPointSizeF(desktop.pointSizeF() * 1.6);
        QApplication::setFont(large);
        ReportDialog dialog(printer, choosers);
        PrintingWindow box;
        // The large font is set only while the dialog and PrintingWindow are built; restoring it
        // here keeps it from reaching later tests.
        QApplication::setFont(desktop);
        QStringList clipped;
        for (QWidget* window : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(&box)}) {
            for (QWidget* w : window->findChildren<QWidget*>()) {
                if (w->parentWidget() == controls(dialog).pagePreview || w->parentWidget() == controls(dialog).PrinterBox)
                    continue; // the sample texts; the printer list's parts
                const auto* group = qobject_cast<QGroupBox*>(w);
                // A group box needs its title's advance plus 12 px, and labels and buttons need
                // their size hint's width; other widgets need 0 and so are never counted as
                // clipped.
                const int need = group ? w->fontMetrics().horizontalAdvance(group->title()) + 12
                                       : qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)
                                           ? w->sizeHint().width()
                                           : 0;
                if (need > w->width())
                    clipped << w->objectName();
            }
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(", ")));
    }

    void design()
    {
        QCOMPARE(d->windowTitle(), QStringLiteral("Print report"));
        QCOMPARE(d->size(), QSize(319, 306));
        QCOMPARE(controls(*d).orientationGroup->button(0)->text(), QStringLiteral("Portrait"));
        QCOMPARE(controls(*d).orientationGroup->button(1)->text(), QStringLiteral("Ladscape"));
        QCOMPARE(controls(*d).printButton->text(), QStringLiteral("&Print"));
        QVERIFY(controls(*d).printButton->isDefault());
        QCOMPARE(controls(*d).cancelButton->text(), QStringLiteral("&Cancel"));
        QCOMPARE(controls(*d).signalWidthBox->minimum(), INT_MIN);
        QCOMPARE(controls(*d).frameWidthBox->maximum(), INT_MAX);
        QCOMPARE(controls(*d).headingSample->text(), QStringLiteral("Stepvane"));
        QCOMPARE(controls(*d).descriptionSample->toolTip(), QStringLiteral("Text font and color"));
        QCOMPARE(controls(*d).curveShape->toolTip(), QStringLiteral("Signal line color"));
        // Margins top to bottom: left, right, top, bottom.
        QVERIFY(controls(*d).leftMarginEdit->y() < controls(*d).rightMarginEdit->y() && controls(*d).rightMarginEdit->y() < controls(*d).topMarginEdit->y() &&
                controls(*d).topMarginEdit->y() < controls(*d).bottomMarginEdit->y());
    }

    void previewFollowsTheControls()
    {
        // The title gives the test printer's A4 paper in cm to one decimal.
        QCOMPARE(controls(*d).pageGroup->title(), QStringLiteral("Page size: 21.0 x 29.7 cm"));
        // Portrait preview of 114 x 160 px in its group; the landscape click below swaps it to 160
        // x 114.
        QCOMPARE(controls(*d).pagePreview->geometry(), QRect(40, 24, 114, 160));
        for (QLineEdit* e : {controls(*d).leftMarginEdit, controls(*d).topMarginEdit, controls(*d).rightMarginEdit, controls(*d).bottomMarginEdit})
            e->setText("2");
        // About 5.43 px per cm (114 px for 21 cm), so 2 cm rounds to 11 px of inset on each side.
        QCOMPARE(controls(*d).marginShape->geometry(), QRect(11, 11, 91, 138));

        // Every key press moves the left margin.
        controls(*d).leftMarginEdit->clear();
        QList<int> lefts;
        for (char key : QByteArray("3.5")) {
            QTest::keyClick(controls(*d).leftMarginEdit, key);
            lefts << controls(*d).marginShape->x();
        }
        // "3", "3." and "3.5" give 16, 16 and 19 px: 3 cm rounds to 16 px and 3.5 cm to 19 px, and
        // the incomplete "3." still reads as 3.
        QCOMPARE(lefts, QList<int>({16, 16, 19}));
        // MarginLeft holds the parsed number, not the text.
        QCOMPARE(d->MarginLeft, 3.5);

        controls(*d).orientationGroup->button(1)->click();
        QCOMPARE(controls(*d).pagePreview->size(), QSize(160, 114));
        QCOMPARE(controls(*d).pageGroup->title(), QStringLiteral("Page size: 29.7 x 21.0 cm"));
        QVERIFY(d->PageWidthCm > d->PageHeightCm);

        // The grid starts on, so one click hides both grid shapes and a second click brings them
        // back.
        controls(*d).gridBox->click();
        QVERIFY(controls(*d).horizontalGridShape->isHidden() && controls(*d).verticalGridShape->isHidden());
        controls(*d).gridBox->click();
        QVERIFY(!controls(*d).horizontalGridShape->isHidden() && !controls(*d).verticalGridShape->isHidden());
    }

    // Preview asks the window's painter for the preview's page, with the
    // dialog's choices as they stand; without a painter it is disabled.
    void previewPaintsWithTheDialogsChoices()
    {
        // With no paint callback set, the preview button starts disabled.
        QVERIFY(!controls(*d).previewButton->isEnabled());
        QTemporaryDir dir;
        choosers.previewPdf = dir.filePath("preview.pdf");
        struct Call {
            PageMetrics page;
            ReportStyle style;
        };
        QList<Call> calls;
        // Records each call's page and style, and draws one text so the preview PDF is not empty.
        d->setReportPaint([&](QPainter& p, const PageMetrics& page, const ReportStyle& style) {
            calls.append({page, style});
            p.drawText(100, 100, QStringLiteral("page"));
        });
        QVERIFY(controls(*d).previewButton->isEnabled());
        QCOMPARE(controls(*d).previewButton->text(), QStringLiteral("Pre&view"));
        // Every choice is changed before the click, so the recorded style shows the dialog reads
        // its controls at the moment of previewing.
        controls(*d).orientationGroup->button(1)->click();
        controls(*d).topMarginEdit->setText("3.5");
        controls(*d).gridBox->click();
        controls(*d).signalWidthBox->setValue(4);
        controls(*d).frameWidthBox->setValue(2);
        controls(*d).curveShape->setPenColor(Qt::red);
        controls(*d).previewButton->click();

        QCOMPARE(choosers.previewOrientations, QList<QPageLayout::Orientation>{QPageLayout::Landscape});
        QCOMPARE(calls.size(), 1);
        const Call& call = calls.front();
        QVERIFY(call.page.pageWidth > call.page.pageHeight); // landscape
        QCOMPARE(call.page.dpiX, printer.setupTarget()->resolution()); // the printer's paper
        QCOMPARE(call.style.marginTop, QStringLiteral("3.5"));
        QVERIFY(!call.style.grid);
        QCOMPARE(call.style.lineWidth, 4);
        QCOMPARE(call.style.frameWidth, 2);
        QCOMPARE(call.style.lineColor, 0x0000FF); // 0x00BBGGRR
        QVERIFY(QFileInfo(choosers.previewPdf).size() > 0);
        QCOMPARE(d->result(), 0); // the dialog stays open

        // An empty function removes the callback and disables the button again.
        d->setReportPaint({});
        QVERIFY(!controls(*d).previewButton->isEnabled());
    }

    void frameColorFromAnyPartOfTheFrame_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("cancelled");
        // Shape2, Shape3 and Shape4 are the object names of the frame and the two grid bands, and
        // each of them opens the same colour chooser.
        QTest::newRow("frame") << "Shape2" << false;
        QTest::newRow("horizontal grid band") << "Shape3" << false;
        QTest::newRow("vertical grid band") << "Shape4" << false;
        QTest::newRow("cancelled") << "Shape3" << true;
    }
    void frameColorFromAnyPartOfTheFrame()
    {
        QFETCH(QString, shape);
        QFETCH(bool, cancelled);
        controls(*d).frameShape->setPenColor(Qt::darkGreen);
        // Setting the frame's colour and refreshing first gives the grid bands the same colour,
        // and presets the chooser with dark green.
        d->refreshSamples();
        if (!cancelled)
            choosers.colors.push_back(Qt::magenta);
        // A right-button press alone opens the chooser; no release is sent.
        QTest::mousePress(d->findChild<PreviewShape*>(shape), Qt::RightButton);
        QCOMPARE(choosers.colorPresets, QList<QColor>{QColor(Qt::darkGreen)});
        const QColor expected = cancelled ? QColor(Qt::darkGreen) : QColor(Qt::magenta);
        // Whichever band was pressed, all three shapes end with one colour, the preset one when
        // cancelled.
        for (PreviewShape* s : {controls(*d).frameShape, controls(*d).horizontalGridShape, controls(*d).verticalGridShape})
            QCOMPARE(s->penColor(), expected);
    }

    void curveColor()
    {
        controls(*d).curveShape->setPenColor(Qt::blue);
        d->refreshSamples();
        // refreshSamples fills the curve sample with its pen colour, so brush and pen stay equal.
        QCOMPARE(controls(*d).curveShape->brushColor(), QColor(Qt::blue));
        choosers.colors.push_back(Qt::red);
        // Unlike the frame, the curve sample opens its chooser on a left-button press.
        QTest::mousePress(controls(*d).curveShape, Qt::LeftButton);
        QCOMPARE(choosers.colorPresets, QList<QColor>{QColor(Qt::blue)});
        QCOMPARE(controls(*d).curveShape->penColor(), QColor(Qt::red));
        QCOMPARE(controls(*d).curveShape->brushColor(), QColor(Qt::red));
    }

    void textFont()
    {
        d->PrintFont = QFont("Arial", 12);
        // PrintFontColor is in 0x00BBGGRR order like the style's colours.
        d->PrintFontColor = 0x0000FF; // red
        d->refreshSamples();
        QCOMPARE(controls(*d).descriptionSample->palette().color(QPalette::WindowText), QColor(Qt::red));
        choosers.fonts.push_back(QFont("Courier New", 9));
        // Clicking the description sample opens the font chooser preset with the current font.
        QTest::mouseClick(controls(*d).descriptionSample, Qt::LeftButton);
        QCOMPARE(choosers.fontPresets.size(), 1);
        QCOMPARE(choosers.fontPresets[0].pointSize(), 12);
        QCOMPARE(d->PrintFont.family(), QStringLiteral("Courier New"));
        QTest::mouseClick(controls(*d).descriptionSample, Qt::LeftButton); // cancelled: nothing changes
        // The second chooser had no queued answer, so the 9 pt font chosen before stays.
        QCOMPARE(d->PrintFont.pointSize(), 9);
    }
};

STEPVANE_TEST(PrintDialogTest)
#include "reportdialog_test.moc"
