// Printing: the print report dialog, the one-page report on the printer (or
// a PDF file when no printer is installed), the printer setup, the graph
// exported as an image with the report's look, and the "Page setup"
// settings that feed them.
#include "core/filesave.h"
#include "data/programsettings.h"
#include "graph/graphpainter.h"
#include "print/graphexport.h"
#include "print/printbox.h"
#include "print/printwn.h"
#include "print/reportpainter.h"
#include "print/reportprinter.h"
#include "prompts.h"
#include "analysis/analysistext.h"
#include "sdimain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QDateTime>

namespace {

// The print dialog's printer line when the system has no printer.
const QString NoPrinterText = QStringLiteral("none installed, printing to a PDF file");

QStringList memoLines(const QPlainTextEdit* memo)
{
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

// The one place each way between the "Page setup" settings and what holds
// them: the print dialog's margins and grid, the printer's orientation, the
// font, and the rest as one value.
void TSDIAppForm::applyPageSetup(const PageSettings& page)
{
    if (printRep_) {
        printRep_->Edit1->setText(page.left);
        printRep_->Edit2->setText(page.top);
        printRep_->Edit3->setText(page.right);
        printRep_->Edit4->setText(page.bottom);
        printRep_->CheckBox1->setChecked(page.printGrid);
    }
    pageSetup_ = page;
    context_.printer->setLandscape(page.landscape);
    page.applyFont(printFont_);
}

PageSettings TSDIAppForm::pageSetup() const
{
    PageSettings page = pageSetup_;
    if (printRep_) {
        page.left = printRep_->Edit1->text();
        page.top = printRep_->Edit2->text();
        page.right = printRep_->Edit3->text();
        page.bottom = printRep_->Edit4->text();
        page.printGrid = printRep_->CheckBox1->isChecked();
    }
    page.landscape = context_.printer->isLandscape();
    page.takeFont(printFont_);
    return page;
}

void TSDIAppForm::Printersetup1Click()
{
    context_.printer->refresh(); // a printer installed since the last look
    if (QPrinter* printer = context_.printer->setupTarget())
        context_.prompts->printerSetup(*printer);
}

void TSDIAppForm::Print1Click()
{
    if (!printRep_ || !printBox_)
        return;
    ReportPrinter& printer = *context_.printer;
    TPrintRep& dialog = *printRep_;
    printer.refresh(); // a printer installed since the last look

    const QString printerName = printer.printerName();
    dialog.Label2->setText(printerName.isEmpty() ? NoPrinterText : printerName);
    dialog.RadioGroup1->setItemIndex(printer.isLandscape() ? 1 : 0);
    dialog.Shape2->setPenColor(colorFromBgr(pageSetup_.frameColor));
    dialog.Shape5->setPenColor(colorFromBgr(pageSetup_.lineColor));
    dialog.PrintFont = printFont_;
    dialog.PrintFontColor = pageSetup_.fontColor;
    dialog.SpinEdit1->setValue(pageSetup_.lineWidth);
    dialog.SpinEdit2->setValue(pageSetup_.frameWidth);
    dialog.FormActivate();

    // The report as the window stands at the moment it is drawn: the
    // preview draws it while the dialog is open, the printer after.
    auto content = [this] {
        XYFactors(); // the axis ranges as the fields stand now
        ReportContent c;
        c.title = windowTitle();
        c.texts = fieldTexts();
        c.description = memoLines(Memo1);
        if (Edit8->text().isEmpty() && programHasCommands(programLines()))
            c.program = programLines();
        c.curve = curveSnapshot();
        CurveAnalysis analysis = curveAnalysis(c.curve);
        c.secondCurve = std::move(analysis.conductance);
        c.construction = std::move(analysis.construction);
        c.analysis = Panel4->text();
        c.printedAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return c;
    };
    dialog.setReportPaint([&content](QPainter& painter, const PageMetrics& page, const ReportStyle& style) {
        paintReport(painter, page, content(), style);
    });
    const int result = context_.prompts->execDialog(dialog);
    dialog.setReportPaint({});

    // Whatever closed the dialog, its choices are kept.
    printer.setLandscape(dialog.RadioGroup1->itemIndex() == 1);
    const ReportStyle style = dialog.reportStyle();
    pageSetup_.frameColor = style.frameColor;
    pageSetup_.lineColor = style.lineColor;
    printFont_ = dialog.PrintFont;
    pageSetup_.lineWidth = style.lineWidth;
    pageSetup_.frameWidth = style.frameWidth;
    if (result != QDialog::Accepted)
        return;

    if (printerName.isEmpty()) {
        Prompts::FileRequest request;
        request.caption = tr("Print to PDF file");
        request.directory = document().initialDir();
        request.filters = {tr("PDF Files (*.pdf)")};
        request.defaultSuffix = QStringLiteral("pdf");
        const QString path = context_.prompts->saveFileName(request);
        if (path.isEmpty())
            return;
        printer.setOutputFileName(path);
    }

    const ReportContent report = content();
    printBox_->Status->clear();
    printBox_->show();
    const PageMetrics page = printer.metrics();
    QString error;
    const bool printed = printer.print(
        report.title, [&](QPainter& painter) { paintReport(painter, page, report, style, printBox_); },
        &error);
    printBox_->hide();
    if (!printed)
        context_.prompts->error(QStringLiteral("Error"), error);
}

// The graph as the report draws it (the page setup's colours, widths, font
// and grid), without the page's texts, saved as a PNG or SVG image.
void TSDIAppForm::ExportGraph1Click()
{
    Prompts::FileRequest request;
    request.caption = tr("Export graph");
    request.directory = document().initialDir();
    request.filters = {tr("PNG image (*.png)"), tr("SVG image (*.svg)")};
    request.defaultSuffix = QStringLiteral("png");
    const QString path = context_.prompts->saveFileName(request);
    if (path.isEmpty())
        return;
    const GraphFormat format = graphFormatOf(path);
    QSize size = DefaultGraphExportSize;
    if (format == GraphFormat::Png) {
        const QString text =
            context_.prompts->inputText(tr("Export graph"), tr("Image size in pixels (width x height):"),
                                        QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
        if (text.isEmpty())
            return;
        const std::optional<QSize> asked = parseGraphExportSize(text);
        if (!asked) {
            context_.prompts->error(
                QStringLiteral("Error"),
                tr("\"%1\" is not an image size. Give the width and the height in "
                   "pixels, each from %2 to %3, as in \"1600 x 1000\"; nothing was saved.")
                    .arg(text)
                    .arg(MinGraphExportSide)
                    .arg(MaxGraphExportSide));
            return;
        }
        size = *asked;
    }

    XYFactors(); // the axis ranges as the fields stand now
    const PageSettings page = pageSetup();
    ReportStyle style;
    style.grid = page.printGrid;
    style.frameColor = page.frameColor;
    style.frameWidth = page.frameWidth;
    style.lineColor = page.lineColor;
    style.lineWidth = page.lineWidth;
    style.font = printFont_;
    style.fontColor = page.fontColor;

    QString error;
    QByteArray bytes;
    try {
        bytes = format == GraphFormat::Svg ? graphSvg(curveSnapshot(), style, size, windowTitle(), &error)
                                           : graphPng(curveSnapshot(), style, size, &error);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        error = tr("there is not enough memory to make the image");
    }
    if (bytes.isEmpty() || !saveBytes(path, bytes, &error))
        context_.prompts->error(QStringLiteral("Error"), tr("%1 could not be saved: %2").arg(path, error));
}
