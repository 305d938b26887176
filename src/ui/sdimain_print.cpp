// Printing: the print report dialog, the one-page report on the printer (or
// a PDF file when no printer is installed), the printer setup, and the
// "Page setup" settings that feed them.
#include "data/programsettings.h"
#include "graph/graphpainter.h"
#include "print/printbox.h"
#include "print/printwn.h"
#include "print/reportpainter.h"
#include "print/reportprinter.h"
#include "prompts.h"
#include "sdimain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QCheckBox>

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

void TSDIAppForm::applyPageSetup(const PageSettings& page)
{
    if (printRep_) {
        printRep_->Edit1->setText(page.left);
        printRep_->Edit2->setText(page.top);
        printRep_->Edit3->setText(page.right);
        printRep_->Edit4->setText(page.bottom);
        printRep_->CheckBox1->setChecked(page.printGrid);
    }
    FrameColor = page.frameColor;
    FrameWidth = page.frameWidth;
    LineColor = page.lineColor;
    LineWidth = page.lineWidth;
    context_.printer->setLandscape(page.landscape);
    page.applyFont(PrintFont);
    PrintFontColor = page.fontColor;
    PrintCharacterSet = page.characterSet;
}

PageSettings TSDIAppForm::currentPageSetup() const
{
    PageSettings page;
    if (printRep_) {
        page.left = printRep_->Edit1->text();
        page.top = printRep_->Edit2->text();
        page.right = printRep_->Edit3->text();
        page.bottom = printRep_->Edit4->text();
        page.printGrid = printRep_->CheckBox1->isChecked();
    }
    page.frameColor = FrameColor;
    page.frameWidth = FrameWidth;
    page.lineColor = LineColor;
    page.lineWidth = LineWidth;
    page.landscape = context_.printer->isLandscape();
    page.takeFont(PrintFont);
    page.fontColor = PrintFontColor;
    page.characterSet = PrintCharacterSet;
    return page;
}

void TSDIAppForm::Printersetup1Click()
{
    if (QPrinter* printer = context_.printer->setupTarget())
        context_.prompts->printerSetup(*printer);
}

void TSDIAppForm::Print1Click()
{
    if (!printRep_ || !printBox_)
        return;
    ReportPrinter& printer = *context_.printer;
    TPrintRep& dialog = *printRep_;

    const QString printerName = printer.printerName();
    dialog.Label2->setText(printerName.isEmpty() ? NoPrinterText : printerName);
    dialog.RadioGroup1->setItemIndex(printer.isLandscape() ? 1 : 0);
    dialog.Shape2->setPenColor(colorFromBgr(FrameColor));
    dialog.Shape5->setPenColor(colorFromBgr(LineColor));
    dialog.PrintFont = PrintFont;
    dialog.PrintFontColor = PrintFontColor;
    dialog.SpinEdit1->setValue(LineWidth);
    dialog.SpinEdit2->setValue(FrameWidth);
    dialog.FormActivate();

    const int result = context_.prompts->execDialog(dialog);

    // Whatever closed the dialog, its choices are kept.
    printer.setLandscape(dialog.RadioGroup1->itemIndex() == 1);
    FrameColor = bgrFromColor(dialog.Shape2->penColor());
    LineColor = bgrFromColor(dialog.Shape5->penColor());
    PrintFont = dialog.PrintFont;
    LineWidth = dialog.SpinEdit1->value();
    FrameWidth = dialog.SpinEdit2->value();
    if (result != QDialog::Accepted)
        return;

    if (printerName.isEmpty()) {
        Prompts::FileRequest request;
        request.caption = tr("Print to PDF file");
        request.directory = InitialDir;
        request.filters = {tr("PDF Files (*.pdf)")};
        request.defaultSuffix = QStringLiteral("pdf");
        const QString path = context_.prompts->saveFileName(request);
        if (path.isEmpty())
            return;
        printer.setOutputFileName(path);
    }

    XYFactors(); // the axis ranges as the fields stand now
    ReportContent content;
    content.title = windowTitle();
    content.texts = fieldTexts();
    content.description = memoLines(Memo1);
    content.TimeMin = Axes.TimeMin;
    content.TimeMax = Axes.TimeMax;
    content.PotMin = Axes.PotMin;
    content.PotMax = Axes.PotMax;
    content.Damping = Damping;
    content.DampingComplement = DampingComplement;
    content.points = Measurement.Points.data();
    content.pointCount = Measurement.PointCount;

    ReportStyle style;
    style.marginLeft = dialog.Edit1->text();
    style.marginTop = dialog.Edit2->text();
    style.marginRight = dialog.Edit3->text();
    style.marginBottom = dialog.Edit4->text();
    style.grid = dialog.CheckBox1->isChecked();
    style.frameColor = FrameColor;
    style.frameWidth = FrameWidth;
    style.lineColor = LineColor;
    style.lineWidth = LineWidth;
    style.font = PrintFont;
    style.fontColor = PrintFontColor;

    printBox_->Status->clear();
    printBox_->show();
    const PageMetrics page = printer.metrics();
    QString error;
    const bool printed = printer.print(
        content.title,
        [&](QPainter& painter) { paintReport(painter, page, content, style, printBox_); }, &error);
    printBox_->hide();
    if (!printed)
        context_.prompts->error(QStringLiteral("Error"), error);
}
