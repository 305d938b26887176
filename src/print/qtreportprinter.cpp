/*
 * Wraps a QPrinter that either sends pages to a named print queue or, when the queue name is
 * empty, stays in PDF output mode and writes PDF bytes to outputFile_. usePrinter replaces the
 * whole QPrinter, so choosePrinter and refresh read the orientation first and set it again
 * afterwards. An empty printerName() is the one test for PDF mode, and print() routes on it.
 * chooseQueue is a pure rule for picking among installed queues, fed with the live list by
 * defaultQueue and refresh. Page sizes reach callers as PageMetrics through metricsOf.
 */
#include "qtreportprinter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QBuffer>

#include "core/filesave.h"

// Delegates to usePrinter, so printer_ is set from construction on and the other methods can
// dereference it.
QtReportPrinter::QtReportPrinter(const QString& queue) { usePrinter(queue); }

void QtReportPrinter::usePrinter(const QString& queue)
{
    if (queue.isEmpty()) {
        // PDF mode is an output format, not a queue: printerName() reads PdfFormat as "no
        // printer".
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setOutputFormat(QPrinter::PdfFormat);
    } else {
        // A freshly built QPrinter carries its own default page layout, which is why callers save
        // and restore the orientation around usePrinter.
        printer_ = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(queue), QPrinter::HighResolution);
    }
}

QtReportPrinter::~QtReportPrinter() = default;

QString QtReportPrinter::chooseQueue(const QString& current, const QStringList& installed,
                                     const QString& systemDefault)
{
    // Example: current "A" not installed, installed {"B","C"}, default "C" gives "C"; with default
    // "" it falls through to "B"; with nothing installed, "".
    if (!current.isEmpty() && installed.contains(current))
        return current;
    if (!systemDefault.isEmpty() && installed.contains(systemDefault))
        return systemDefault;
    return installed.isEmpty() ? QString() : installed.constFirst();
}

QString QtReportPrinter::defaultQueue()
{
    return chooseQueue({}, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
}

// The CUPS list is asked anew at every call, so a queue added since the
// start is found here.
void QtReportPrinter::refresh()
{
    // An explicit PDF choice stays in force even when queues appear later.
    if (pdfChosen_)
        return;
    const QString current = printerName();
    const QString queue =
        chooseQueue(current, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
    // Same queue as now: the printer and its whole layout are kept.
    if (queue == current)
        return;
    // Only the orientation survives the swap; other layout settings come from the new printer.
    const bool landscape = isLandscape();
    usePrinter(queue);
    setLandscape(landscape);
}

QStringList QtReportPrinter::printers() const { return QPrinterInfo::availablePrinterNames(); }

void QtReportPrinter::choosePrinter(const QString& queue)
{
    // Recorded before the early return, so picking PDF while already in PDF mode still marks it as
    // chosen for refresh.
    pdfChosen_ = queue.isEmpty();
    // Choosing PDF while in PDF mode compares "" with "" and keeps the current printer.
    if (queue == printerName() && printer_)
        return;
    const bool landscape = isLandscape();
    usePrinter(queue);
    setLandscape(landscape);
}

QString QtReportPrinter::printerName() const
{
    // Any non-native output format (PDF here) reports an empty name.
    return printer_->outputFormat() == QPrinter::NativeFormat ? printer_->printerName() : QString();
}

bool QtReportPrinter::isLandscape() const
{
    return printer_->pageLayout().orientation() == QPageLayout::Landscape;
}

void QtReportPrinter::setLandscape(bool landscape)
{
    printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

PageMetrics QtReportPrinter::metricsOf(const QPageLayout& layout, int resolution)
{
    // The full rect is the whole sheet and the paint rect is the part inside the layout's margins,
    // both in device pixels; a 210 mm wide sheet at 1200 dpi is about 9921 pixels wide.
    const QRect paper = layout.fullRectPixels(resolution);
    const QRect page = layout.paintRectPixels(resolution);
    PageMetrics m;
    m.paperWidth = paper.width();
    m.paperHeight = paper.height();
    m.pageWidth = page.width();
    m.pageHeight = page.height();
    m.dpiX = resolution;
    m.dpiY = resolution;
    return m;
}

PageMetrics QtReportPrinter::metrics() const
{
    return metricsOf(printer_->pageLayout(), printer_->resolution());
}

void QtReportPrinter::setOutputFileName(const QString& path) { outputFile_ = path; }

bool QtReportPrinter::print(const QString& title, const std::function<void(QPainter&)>& paint, QString* error)
{
    // An empty name means PDF mode, so nothing is sent to a queue.
    if (printerName().isEmpty())
        return printToPdfFile(title, paint, error);
    printer_->setDocName(title);
    QPainter painter;
    // Failure to begin leaves the page unpainted and paint is never called.
    if (!painter.begin(printer_.get())) {
        if (error)
            *error =
                QStringLiteral("The printer %1 could not begin the document.").arg(printer_->printerName());
        return false;
    }
    paint(painter);
    // A successful end() can still leave the printer in its Error state, so both are checked.
    if (!painter.end() || printer_->printerState() == QPrinter::Error) {
        if (error)
            *error = QStringLiteral("The printer %1 did not take the document.").arg(printer_->printerName());
        return false;
    }
    return true;
}

// The PDF replaces its file only once it is complete and on the disk, like
// every file the program saves: it is made in memory first.
bool QtReportPrinter::printToPdfFile(const QString& title, const std::function<void(QPainter&)>& paint,
                                     QString* error)
{
    // The inner block destroys the painter and then the writer, which finishes the PDF into `pdf`
    // before it is saved.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Resolution and layout come from printer_, so the PDF pages match what metrics() reported
        // to the painter.
        writer.setResolution(printer_->resolution());
        writer.setPageLayout(printer_->pageLayout());
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Stepvane"));
        QPainter painter(&writer);
        paint(painter);
    }
    // With no output file name, saveBytes is skipped and the error reads "... could not be
    // written: no file name".
    QString reason = QStringLiteral("no file name");
    if (outputFile_.isEmpty() || !saveBytes(outputFile_, pdf, &reason)) {
        if (error)
            *error = QStringLiteral("%1 could not be written: %2").arg(outputFile_, reason);
        return false;
    }
    return true;
}
