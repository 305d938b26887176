/*
 * Moves the "Page setup" between three holders: the print dialog, the printer wrapper, and the
 * PageSettings and font held here. It also runs the print dialog, prints the report, and exports
 * the graph as PNG or SVG. print fills the dialog from the held settings and lets its preview draw
 * through content. It keeps every choice however the dialog closed, and only on OK prints to the
 * chosen printer, or to a PDF file asked for when no printer name is set. While a dialog exists,
 * the margins and grid live only in it, so pageSetup reads them back from there.
 */
#include "reportcommands.h"

#include "core/filesave.h"
#include "graph/graphpainter.h"
#include "print/graphexport.h"
#include "print/printingwindow.h"
#include "print/reportdialog.h"
#include "print/reportprinter.h"
#include "prompts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QSpinBox>

#include <new>

namespace {

// The print dialog's last printer row: the report as a PDF file.
const QString PdfFileText = QStringLiteral("Print to PDF file");
// Title of every error box raised here.
const QString ErrorTitle = QStringLiteral("Error");

} // namespace

// The one place each way between the "Page setup" settings and what holds
// them: the print dialog's margins and grid, the printer's orientation, the
// font, and the rest as one value.
void ReportCommands::applyPageSetup(const PageSettings& page)
{
    // Without a dialog the margins and grid are held only in page_, and pageSetup returns them
    // from there.
    if (dialog_) {
        ReportStyle style = dialog_->reportStyle();
        style.marginLeft = page.left;
        style.marginTop = page.top;
        style.marginRight = page.right;
        style.marginBottom = page.bottom;
        style.grid = page.printGrid;
        dialog_->setReportStyle(style);
    }
    page_ = page;
    printer_.setLandscape(page.landscape);
    // font_ is handed to the page's applyFont, the counterpart of takeFont in pageSetup.
    page.applyFont(font_);
}

PageSettings ReportCommands::pageSetup() const
{
    // Starts from the held copy, then overwrites each part whose live value is held elsewhere:
    // margins and grid in the dialog, orientation in the printer, the font in font_.
    PageSettings page = page_;
    if (dialog_) {
        const ReportStyle style = dialog_->reportStyle();
        page.left = style.marginLeft;
        page.top = style.marginTop;
        page.right = style.marginRight;
        page.bottom = style.marginBottom;
        page.printGrid = style.grid;
    }
    page.landscape = printer_.isLandscape();
    page.takeFont(font_);
    return page;
}

void ReportCommands::printerSetup()
{
    printer_.refresh(); // a printer installed since the last look
    // When setupTarget gives null, no setup box is shown.
    if (QPrinter* printer = printer_.setupTarget())
        prompts_.printerSetup(*printer);
}

void ReportCommands::fillDialog(const QString& printerName)
{
    // The PDF row's text goes in with the installed printers; printerName picks the row selected
    // at the start.
    dialog_->setPrinterRows(printer_.printers(), PdfFileText, printerName);
    dialog_->setLandscape(printer_.isLandscape());
    ReportStyle style = dialog_->reportStyle();
    style.frameColor = page_.frameColor;
    style.lineColor = page_.lineColor;
    // Only colours, widths and font are set; the dialog's margins and grid stay as applyPageSetup
    // left them.
    style.font = font_;
    style.fontColor = page_.fontColor;
    style.lineWidth = page_.lineWidth;
    style.frameWidth = page_.frameWidth;
    dialog_->setReportStyle(style);
    dialog_->refreshSamples();
}

// Whatever closed the dialog, its choices are kept.
ReportStyle ReportCommands::keepDialogChoices()
{
    // print calls this before checking the result, so a cancelled dialog still keeps the chosen
    // printer, orientation and style. The font colour is not read back; only applyPageSetup sets
    // it.
    printer_.choosePrinter(dialog_->chosenPrinter());
    printer_.setLandscape(dialog_->landscape());
    const ReportStyle style = dialog_->reportStyle();
    page_.frameColor = style.frameColor;
    page_.lineColor = style.lineColor;
    font_ = style.font;
    page_.lineWidth = style.lineWidth;
    page_.frameWidth = style.frameWidth;
    return style;
}

namespace {

// The folder a file of one kind went to last, while it is there; else
// `fallback`.
QString offeredFolder(const QString& last, const QString& fallback)
{
    // An empty or vanished folder falls back: with last "/out/pdf" deleted since, `fallback` is
    // offered.
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : fallback;
}

} // namespace

void ReportCommands::setExportFolders(const QString& graphFolder, const QString& pdfFolder)
{
    // An empty folder stays empty after cleanPath, which offeredFolder treats as none.
    graphFolder_ = QDir::cleanPath(graphFolder);
    pdfFolder_ = QDir::cleanPath(pdfFolder);
}

QString ReportCommands::pdfFileName(const QString& folder)
{
    Prompts::FileRequest request;
    request.caption = QObject::tr("Print to PDF file");
    request.directory = offeredFolder(pdfFolder_, folder);
    request.filters = {QObject::tr("PDF Files (*.pdf)")};
    request.defaultSuffix = QStringLiteral("pdf");
    // An empty path means the box was cancelled; print then stops without printing.
    return prompts_.saveFileName(request);
}

void ReportCommands::print(const std::function<ReportContent()>& content, const QString& folder)
{
    // Nothing happens until setWindows has given both windows.
    if (!dialog_ || !progress_)
        return;
    printer_.refresh(); // a printer installed since the last look
    const QString printerName = printer_.printerName();
    fillDialog(printerName);
    // The preview draws the report while the dialog is open, the printer after.
    dialog_->setReportPaint([&content](QPainter& painter, const PageMetrics& page, const ReportStyle& style) {
        paintReport(painter, page, content(), style);
    });
    const int result = prompts_.execDialog(*dialog_);
    // The paint callback refers to `content`, which lives only during this call, so it is removed
    // before anything else can run it.
    dialog_->setReportPaint({});
    const ReportStyle style = keepDialogChoices();
    if (result != QDialog::Accepted)
        return;
    QString pdfPath;
    // An empty printer name after choosePrinter means PDF output: a file is asked for here, and
    // cancelling that box ends the print.
    if (printer_.printerName().isEmpty()) {
        pdfPath = pdfFileName(folder);
        if (pdfPath.isEmpty())
            return;
        printer_.setOutputFileName(pdfPath);
    }
    // content is called again, so the printed report shows the window as it stands now, not as the
    // preview last drew it.
    const ReportContent report = content();
    progress_->status(QString());
    progress_->show();
    // Page metrics are read once; the paint lambda uses them for every page it draws.
    const PageMetrics page = printer_.metrics();
    QString error;
    const bool printed = printer_.print(
        report.title, [&](QPainter& painter) { paintReport(painter, page, report, style, progress_); },
        &error);
    progress_->hide();
    if (!printed)
        prompts_.error(ErrorTitle, error);
    else if (!pdfPath.isEmpty())
        pdfFolder_ = QFileInfo(pdfPath).absolutePath();
}

std::optional<QSize> ReportCommands::askImageSize()
{
    // The default is offered as "W x H" text; an empty answer, from cancelling or clearing the
    // box, gives none without a message.
    const QSize size = DefaultGraphExportSize;
    const QString text =
        prompts_.inputText(QObject::tr("Export graph"), QObject::tr("Image size in pixels (width x height):"),
                           QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QSize> asked = parseGraphExportSize(text);
    // A refused text is reported here, so exportGraph simply stops on none without a second
    // message.
    if (!asked)
        prompts_.error(ErrorTitle,
                       QObject::tr("\"%1\" is not an image size. Give the width and the height in "
                                   "pixels, each from %2 to %3, as in \"1600 x 1000\"; nothing was "
                                   "saved.")
                           .arg(text)
                           .arg(MinGraphExportSide)
                           .arg(MaxGraphExportSide));
    return asked;
}

std::optional<QSizeF> ReportCommands::askPictureSize()
{
    const QSizeF size = DefaultGraphSvgSizeCm;
    const QString text =
        prompts_.inputText(QObject::tr("Export graph"), QObject::tr("Picture size in cm (width x height):"),
                           QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
    if (text.isEmpty())
        return std::nullopt;
    // Same handling as askImageSize, in centimetres and as a QSizeF.
    const std::optional<QSizeF> asked = parseGraphSvgSize(text);
    if (!asked)
        prompts_.error(ErrorTitle,
                       QObject::tr("\"%1\" is not a picture size. Give the width and the height in "
                                   "centimetres, each from %2 to %3, as in \"16 x 10\"; nothing was "
                                   "saved.")
                           .arg(text)
                           .arg(MinGraphSvgSideCm)
                           .arg(MaxGraphSvgSideCm));
    return asked;
}

// The graph as the report draws it (the page setup's colours, widths, font
// and grid), without the page's texts, saved as a PNG or SVG image.
void ReportCommands::exportGraph(const std::function<CurveSnapshot()>& curve, const QString& title,
                                 const QString& folder)
{
    Prompts::FileRequest request;
    request.caption = QObject::tr("Export graph");
    request.directory = offeredFolder(graphFolder_, folder);
    request.filters = {QObject::tr("PNG image (*.png)"), QObject::tr("SVG image (*.svg)")};
    request.defaultSuffix = QStringLiteral("png");
    const QString path = prompts_.saveFileName(request);
    if (path.isEmpty())
        return;
    // The format follows the chosen path: a PNG asks for pixels, any other format for centimetres.
    const GraphFormat format = graphFormatOf(path);
    // Both sizes start at their defaults; only the one the format uses is asked for and then used.
    QSize size = DefaultGraphExportSize;
    QSizeF sizeCm = DefaultGraphSvgSizeCm;
    if (format == GraphFormat::Png) {
        const std::optional<QSize> asked = askImageSize();
        if (!asked)
            return;
        size = *asked;
    } else {
        const std::optional<QSizeF> asked = askPictureSize();
        if (!asked)
            return;
        sizeCm = *asked;
    }
    // pageSetup is read so the grid reflects the dialog when one exists; the fresh style leaves
    // the margins at a default ReportStyle's values.
    const PageSettings page = pageSetup();
    ReportStyle style;
    style.grid = page.printGrid;
    style.frameColor = page.frameColor;
    style.frameWidth = page.frameWidth;
    style.lineColor = page.lineColor;
    style.lineWidth = page.lineWidth;
    style.font = font_;
    style.fontColor = page.fontColor;
    QString error;
    QByteArray bytes;
    // A failed allocation for a large image becomes an error box instead of ending the program.
    try {
        bytes = format == GraphFormat::Svg ? graphSvg(curve(), style, sizeCm, title, &error)
                                           : graphPng(curve(), style, size, &error);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        error = QObject::tr("there is not enough memory to make the image");
    }
    // Empty bytes count as failure with whatever text `error` holds; the graph folder is
    // remembered only after the file is written.
    if (bytes.isEmpty() || !saveBytes(path, bytes, &error))
        prompts_.error(ErrorTitle, QObject::tr("%1 could not be saved: %2").arg(path, error));
    else
        graphFolder_ = QFileInfo(path).absolutePath();
}
